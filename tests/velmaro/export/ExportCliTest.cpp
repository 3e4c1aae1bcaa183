// velmaro-cli export run as a program on a fixture database built by velmaro-db: the same cells
// as the engine computes for the window, from the same template.
#include "tests/support/workbook/WorkbookReader.h"
#include "tests/tools/ToolFixture.h"
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/export/Workbook.h"

#include <gtest/gtest.h>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using test_support::readSheetCells;
using tools::testing::runProgram;

// Each test gets its own temporary folder with the small data set and a database built from it, so
// tests share no files. Expected values come from the engine running in this process on that
// database, actual ones from the separately run program, and the two are compared through the
// written workbook.
class ExportCliTest : public ::testing::Test
{
public:
    // A fatal failure here keeps the test body from running, so no test exports from a database
    // whose build failed.
    void SetUp() override
    {
        tools::testing::DataFixture::small().writeTo(folder.path());
        const tools::testing::RunResult built = runProgram(
            "velmaro-db", {"build", "--data", folder.path().string(), "--out", database.string()});
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }

    // The subcommand and the database go in front of the caller's arguments. Adding --out is left
    // to the caller, so a test can omit it or point it at an existing file. The vector is taken by
    // value, which leaves a case's own list unchanged.
    tools::testing::RunResult exportWith(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"export", "--database", database.string()});
        return runProgram("velmaro-cli", arguments);
    }

    // What the window's computation gives for these box texts.
    engine::SiteResult computed(const std::string& lat,
                                const std::string& lon,
                                const std::string& region,
                                const std::string& cu,
                                const std::string& limitState)
    {
        // Grid and computer are created anew for each call, so neither carries state from one
        // limit state to the next. Calcola takes longitude before latitude, the reverse of this
        // helper's parameters. The fixed "50" must agree with the nominal life the program uses
        // when no option sets it, which the test below checks in E10.
        const engine::HazardGrid grid = engine::loadHazardGrid(database);
        engine::SiteComputer computer(grid, database);
        return computer.Calcola({lon, lat, region, "50", cu, limitState}).site;
    }

    // Must stay declared before database, whose initializer calls folder.path(): members are
    // initialised in declaration order.
    tools::testing::TempFolder folder;
    fs::path database = folder.path() / "Database.mdb";
};

TEST_F(ExportCliTest, WritesTheCellsTheEngineComputes)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> site;
        std::string lat, lon, region;
    };
    // For a municipality the program has to find coordinates and region from the name alone, while
    // lat, lon and region here go straight to the engine. Typed coordinates carry no region, hence
    // the empty text.
    const Case cases[] = {
        {"municipality on a grid point",
         {"--comune", "L'Aquila (AQ)"},
         "42.354",
         "13.392",
         "Abruzzo"},
        // No grid point within 100 km: the region's fixed values still export.
        {"Sardinia without a grid point",
         {"--comune", "Cagliari (CA)"},
         "39.2238",
         "9.1217",
         "Sardegna"},
        {"typed coordinates", {"--lat", "42.36", "--lon", "13.40"}, "42.36", "13.40", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The export refuses an output that already exists, so each case writes its own file:
        // out0.xlsx, out1.xlsx, out2.xlsx.
        const fs::path out = folder.path() / ("out" + std::to_string(n++) + ".xlsx");
        std::vector<std::string> arguments = c.site;
        arguments.insert(arguments.end(), {"--cu", "I", "--out", out.string()});
        const tools::testing::RunResult run = exportWith(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Standard output holds the path of the written file and a newline, nothing else, so a
        // script can use it directly.
        EXPECT_EQ(run.out, out.string() + "\n");

        const auto cells = readSheetCells(out, "Velmaro");
        ASSERT_TRUE(cells.has_value()) << cells.error().detail;
        EXPECT_EQ(cells->at("E10").value, "50");
        // The cell has no trailing blank, although the engine is given the class as "I ".
        EXPECT_EQ(cells->at("E11").value, "I");
        const engine::SiteResult slv = computed(c.lat, c.lon, c.region, "I ", "SLV");
        // This comparison has no tolerance. The stored text must carry enough digits to give back
        // the same double, and the conversion must widen the float first and then multiply and
        // divide in this order, because another order can round differently in the last bit.
        EXPECT_EQ(testing::storedNumber(cells->at("E5").value),
                  static_cast<double>(slv.SiteLatitude) * 180.0 / 3.14159265358979);
        const char* states[] = {"SLO", "SLD", "SLV", "SLC"};
        const char* columns[] = {"I", "J", "K", "L"};
        // states and columns are parallel arrays: SLO is in column I, SLD in J, SLV in K and SLC
        // in L.
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(states[s]);
            const engine::SiteResult r = computed(c.lat, c.lon, c.region, "I ", states[s]);
            // Guards the comparisons below: if the engine found nothing and left zeros, a workbook
            // full of zeros would otherwise match.
            ASSERT_GT(r.Ag, 0.0F);
            const std::string col = columns[s];
            // Ag is in tenths of g, and row 9 holds m/s2. An Ag of 1.573 is 0.1573 g, or about
            // 1.5426 m/s2.
            EXPECT_EQ(testing::storedNumber(cells->at(col + "9").value),
                      static_cast<double>(r.Ag) / 10.0 * 9.80665);
            // F0 and Tc are floats widened to double for the comparison, so the cell must hold the
            // widened value and not a shortened decimal such as 2.587.
            EXPECT_EQ(testing::storedNumber(cells->at(col + "11").value), r.F0);
            EXPECT_EQ(testing::storedNumber(cells->at(col + "12").value), r.Tc);
        }
    }
}

// Covers the cells that come from the command line and the place rather than from the hazard
// computation: first with the options given, then with defaults, then with another datum.
TEST_F(ExportCliTest, WritesTheProjectThePlaceAndTheSpectrumOptions)
{
    const fs::path out = folder.path() / "project.xlsx";
    const tools::testing::RunResult run = exportWith({"--comune",
                                                      "L'Aquila (AQ)",
                                                      "--soil",
                                                      "C",
                                                      "--topography",
                                                      "T4",
                                                      "--relative-height",
                                                      "0.25",
                                                      "--damping",
                                                      "8",
                                                      "--q",
                                                      "3.5",
                                                      "--project-client",
                                                      "Ente Prova",
                                                      "--project-work",
                                                      "Ponte sul Rio",
                                                      "--project-designer",
                                                      "Ing. Neri",
                                                      "--project-notes",
                                                      "Km 12",
                                                      "--out",
                                                      out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto cells = readSheetCells(out, "Velmaro");
    ASSERT_TRUE(cells.has_value()) << cells.error().detail;
    struct Case
    {
        const char* cell;
        const char* value;
    };
    // Values are compared as stored text, so a damping of 8 must be written as "8" and not "8.0".
    // E34 keeps the province code, while E35 has the bare name. E37 shows the datum used when
    // --datum is not given.
    const Case cases[] = {
        {"E16", "C"},
        {"E17", "T4"},
        {"E21", "0.25"},
        {"E18", "8"},
        {"E22", "3.5"},
        {"E27", "Ente Prova"},
        {"E28", "Ponte sul Rio"},
        {"E29", "Ing. Neri"},
        {"E30", "Km 12"},
        {"E34", "L'Aquila (AQ)"},
        {"E35", "L'Aquila"},
        {"E36", "Abruzzo"},
        {"E37", "ED50 (reticolo)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // Stops with the cell's name in the trace when the sheet lacks it, before at() is called
        // on a missing key.
        ASSERT_EQ(cells->count(c.cell), 1U);
        EXPECT_EQ(cells->at(c.cell).value, c.value);
    }

    // Typed coordinates name no municipality; without options the spectrum cells keep A, T1.
    const fs::path typed = folder.path() / "typed.xlsx";
    ASSERT_EQ(exportWith({"--lat", "42.36", "--lon", "13.40", "--out", typed.string()}).exitCode,
              0);
    const auto typedCells = readSheetCells(typed, "Velmaro");
    ASSERT_TRUE(typedCells.has_value());
    EXPECT_EQ(typedCells->at("E34").value, "coordinate digitate");
    EXPECT_EQ(typedCells->at("E16").value, "A");
    EXPECT_EQ(typedCells->at("E17").value, "T1");
    // E21 must still be present in the sheet, just without a value; a written 0 would mean the
    // foot of the relief instead of the top.
    EXPECT_FALSE(typedCells->at("E21").hasValue) << "no h/H: the top of the relief";

    // GPS coordinates: the workbook says so and where they were looked up in the grid's datum.
    const fs::path gps = folder.path() / "gps.xlsx";
    const tools::testing::RunResult wgs =
        exportWith({"--lat", "42.36", "--lon", "13.40", "--datum", "WGS84", "--out", gps.string()});
    ASSERT_EQ(wgs.exitCode, 0) << wgs.err;
    const auto gpsCells = readSheetCells(gps, "Velmaro");
    ASSERT_TRUE(gpsCells.has_value());
    // rfind with position 0 matches only at the start of the text, so this is a prefix check.
    // Digits after 42.36 and the longitude are left open, since they depend on the datum
    // conversion.
    EXPECT_EQ(gpsCells->at("E37").value.rfind("WGS84 (GPS, mappe web), in ED50: 42.36", 0), 0U)
        << gpsCells->at("E37").value;
}

// On an island the workbook and the report say where the values come from, and the report
// lists the group's tabulated values instead of grid nodes.
TEST(ExportCliIslandTest, TheIslandAndItsGroupAreNamedInTheWorkbookAndTheReport)
{
    // Needs the data set with islands, so it builds its own folder and database instead of using
    // the fixture above.
    tools::testing::TempFolder folder;
    tools::testing::DataFixture::withIslands().writeTo(folder.path());
    const fs::path database = folder.path() / "Database.mdb";
    ASSERT_EQ(runProgram("velmaro-db",
                         {"build", "--data", folder.path().string(), "--out", database.string()})
                  .exitCode,
              0);
    const fs::path out = folder.path() / "tonda.xlsx";
    const tools::testing::RunResult exported =
        runProgram("velmaro-cli", {"export", "--database", database.string(), "--lat", "42.35",
                                   "--lon", "13.65", "--out", out.string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto cells = readSheetCells(out, "Velmaro");
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(cells->at("E38").value,
              "Valori costanti per l'isola (NTC 2008, Allegato B, Tabella 2): Tonda, gruppo D");

    const fs::path pdf = folder.path() / "tonda.pdf";
    const tools::testing::RunResult reported =
        runProgram("velmaro-cli", {"report", "--database", database.string(), "--lat", "42.35",
                                   "--lon", "13.65", "--out", pdf.string()});
    ASSERT_EQ(reported.exitCode, 0) << reported.err;
    const tools::testing::RunResult text =
        tools::testing::runExecutable("/usr/bin/pdftotext", {pdf.string(), "-"});
    // The workbook checks and the report's exit code have been handled by this point, so a skip
    // leaves out just the checks on the PDF text.
    if (text.exitCode != 0) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    // On the first page, in the site's lines.
    const std::string firstPage = text.out.substr(0, text.out.find('\f'));
    // pdftotext ends a page with a form feed, so the cut keeps the first page. Without one, find
    // returns npos and substr keeps the whole text.
    EXPECT_NE(firstPage.find("Isola"), std::string::npos);
    // These parts are searched in the whole report, as they may fall on a later page.
    for (const char* part : {"Valori costanti per l'isola", "Tonda, gruppo D",
                             "Valori tabulati del gruppo D", "475"}) {
        EXPECT_NE(text.out.find(part), std::string::npos) << "missing: " << part;
    }
    EXPECT_EQ(text.out.find("Nodi del reticolo"), std::string::npos) << "no grid node is used";
}

TEST_F(ExportCliTest, RefusesWithoutWritingAnything)
{
    const fs::path existing = folder.path() / "kept.xlsx";
    tools::testing::writeFile(existing, "earlier work");
    struct Case
    {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorPart;
    };
    // One path serves all the cases because none of them may create it.
    const std::string out = (folder.path() / "new.xlsx").string();
    // Exit code 1 stands for a well-formed request that cannot be carried out, 2 for arguments
    // that are missing, not accepted or unknown. The first case contrasts with Cagliari above,
    // which also has no grid point near but exports with its region's fixed values.
    const Case cases[] = {
        {"no grid point near, not Sardinia",
         {"--lat", "46.0", "--lon", "5.0", "--out", out},
         1,
         "Impossibile esportare in Excel, nessun punto del reticolo vicino al sito indicato."},
        {"existing output",
         {"--comune", "L'Aquila (AQ)", "--out", existing.string()},
         1,
         "kept.xlsx"},
        {"no --out", {"--comune", "L'Aquila (AQ)"}, 2, "--out"},
        {"one limit state",
         {"--comune", "L'Aquila (AQ)", "--limit-state", "SLV", "--out", out},
         2,
         "four limit states"},
        {"unknown municipality", {"--comune", "Atlantide (XX)", "--out", out}, 2, "Atlantide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const tools::testing::RunResult run = exportWith(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
        // Both files are checked after each case, including those that do not name them, so a
        // stray write is reported under the label of the case that made it.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(tools::testing::readFile(existing), "earlier work");
    }
}

} // namespace
} // namespace velmaro::exporting
