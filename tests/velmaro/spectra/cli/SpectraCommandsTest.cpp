/*
 * Runs the command-line program in this process and checks its exit status, output and error text.
 * The fixture builds a small database in a temporary folder, cli() passes the arguments with that
 * database to runCli and captures both streams, and hazardOfProva() asks the engine for the same
 * site directly. Expected spectra come from the library, so these tests show that the commands
 * pass settings on correctly, not that the formulas are right. The last test covers the formulas:
 * it builds a database from the real grid and compares single ordinates with hand-computed
 * numbers.
 */
#include "tests/support/spectra/SpectraCsvReader.h"
#include "tests/velmaro/spectra/GridFixture.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/spectra/SpectrumTable.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>

#include "tools/cli/Commands.h"
#include "tools/dbbuild/DatabaseBuilder.h"

using namespace velmaro::spectra;
using velmaro::test_support::readSpectraCsv;
using velmaro::test_support::SpectrumColumns;
using namespace Qt::StringLiterals;

namespace {

// What one run leaves behind. The status starts at -1, so a run that was never made can't pass for
// the 0 of a success.
struct CliRun
{
    int status = -1;
    std::string out, err;
};

class SpectraCommands : public testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on the
    // database being there.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto built = fixture::buildFixtureDatabase(folder());
        ASSERT_TRUE(built.has_value()) << built.error().detail;
    }

    std::filesystem::path folder() const { return m_dir.path().toStdString(); }
    std::filesystem::path database() const { return folder() / "Database.mdb"; }

    // velmaro-cli with `arguments` and --database of the fixture, in this process.
    CliRun cli(std::vector<std::string> arguments, bool withDatabase = true) const
    {
        // Pass false when a test gives its own --database or asks for help, which must work
        // without one. The vector is a copy, so the caller's arguments stay as they were.
        if (withDatabase) {
            arguments.push_back("--database");
            arguments.push_back(database().string());
        }
        // Empty input: a command that reads from it meets the end at once instead of waiting for
        // the terminal.
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        CliRun run;
        run.status = velmaro::cli::runCli(arguments, in, out, err, folder());
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // The four limit states at the fixture's municipality, as the window computes them.
    std::array<HazardParameters, 4> hazardOfProva() const
    {
        const auto grid = velmaro::engine::loadHazardGrid(database());
        velmaro::engine::SiteComputer computer(grid, database());
        std::array<HazardParameters, 4> hazard{};
        for (std::size_t i = 0; i < 4; ++i) {
            // The input takes longitude before latitude. Both are strings, so swapping them would
            // still compile and would compute another site.
            const auto out = computer.Calcola({"13.03", "42.02", "Abruzzo", "50", "II",
                                               std::string(limitStateText(kLimitStates[i]))});
            // The engine gives Ag in tenths of g, while the spectra take a fraction of g: 2.5
            // becomes 0.25.
            hazard[i] = {static_cast<double>(out.site.Ag) / 10.0, static_cast<double>(out.site.F0),
                         static_cast<double>(out.site.Tc)};
        }
        return hazard;
    }

    // Deletes the folder and the files in it when the fixture object goes. GoogleTest makes a new
    // object for each test, so no test sees another's files.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SpectraCommands, CsvIsTheTableOfTheSitesFourLimitStates)
{
    const CliRun run = cli(
        {"spectrum", "--comune", "Prova (AQ)", "--soil", "C", "--topography", "T2", "--q", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    SiteConditions conditions;
    conditions.soil = SoilCategory::C;
    conditions.topography = TopographyCategory::T2;
    // The command line sets --q alone, so the 1.5 here also pins the vertical factor used when
    // --q-vertical is left out. The period range pins the defaults in the same way: 4 s in steps
    // of 0.01 s.
    auto expected = computeSpectra(hazardOfProva(), conditions, {3.0, 1.5}, periodRange(4.0, 0.01));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(run.out, spectraCsv(*expected));
    auto columns = readSpectraCsv(run.out);
    ASSERT_TRUE(columns.has_value()) << columns.error().detail;
    // From 0 to 4 s in steps of 0.01 s, both ends included: 400 steps and 401 periods.
    EXPECT_EQ(columns->periods.size(), 401u);
    // Exact equality of doubles: the text must carry enough digits for the numbers to read back
    // unchanged. Index 2 is SLV in the order SLO, SLD, SLV, SLC.
    EXPECT_EQ(columns->states[2].Sd, expected->states[2].Sd);

    // The same site typed as coordinates gives the same text.
    const CliRun typed = cli({"spectrum", "--lat", "42.02", "--lon", "13.03", "--region", "Abruzzo",
                              "--soil", "C", "--topography", "T2", "--q", "3"});
    EXPECT_EQ(typed.out, run.out);

    // For an Italian spreadsheet: "," and ";" instead of "." and ",", every digit kept.
    const CliRun comma = cli({"spectrum", "--comune", "Prova (AQ)", "--soil", "C", "--topography",
                              "T2", "--q", "3", "--decimal-comma"});
    ASSERT_EQ(comma.status, 0) << comma.err;
    std::string back = comma.out;
    // Turns the text back in a single pass, so a comma made from a semicolon isn't then turned
    // into a point: "0,5;1" becomes "0.5,1". Two replacements one after the other would have to
    // run in the right order.
    for (char& ch : back) {
        ch = ch == ',' ? '.' : ch == ';' ? ',' : ch;
    }
    EXPECT_EQ(back, run.out);
    // Not one point may remain, in the headings either.
    EXPECT_EQ(comma.out.find('.'), std::string::npos);
    const CliRun json =
        cli({"spectrum", "--comune", "Prova (AQ)", "--format", "json", "--decimal-comma"});
    // JSON has a fixed decimal mark, so the two options together are refused rather than one being
    // ignored.
    EXPECT_EQ(json.status, velmaro::cli::kExitBadArguments);
}

TEST_F(SpectraCommands, JsonCarriesEverySetting)
{
    // The values differ from those of the CSV test, so a setting that is dropped on the way shows
    // up as a wrong number below.
    const CliRun run =
        cli({"spectrum",     "--lat",     "42.02",        "--lon", "13.03",
             "--soil",       "D",         "--topography", "T4",    "--relative-height",
             "0.5",          "--damping", "10",           "--q",   "2.5",
             "--q-vertical", "1",         "--t-max",      "2",     "--step",
             "0.5",          "--format",  "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    // The parser also reports text after the closing brace, so this proves that the output holds
    // the document and nothing else.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root[u"soil"_s].toString(), u"D"_s);
    EXPECT_EQ(root[u"topography"_s].toString(), u"T4"_s);
    EXPECT_EQ(root[u"relativeHeight"_s].toDouble(), 0.5);
    EXPECT_EQ(root[u"damping"_s].toDouble(), 10.0);
    EXPECT_EQ(root[u"q"_s].toDouble(), 2.5);
    EXPECT_EQ(root[u"qVertical"_s].toDouble(), 1.0);
    const QJsonArray periods = root[u"periods"_s].toArray();
    // 0, 0.5, 1, 1.5 and 2 s. The size is asserted because the reads below would give 0 or an
    // empty string for a missing entry, which is harder to trace.
    ASSERT_EQ(periods.size(), 5);
    EXPECT_EQ(periods.last().toDouble(), 2.0);
    const QJsonArray states = root[u"limitStates"_s].toArray();
    ASSERT_EQ(states.size(), 4);
    const QJsonObject slc = states[3].toObject();
    EXPECT_EQ(slc[u"name"_s].toString(), u"SLC"_s);
    // T4 amplifies by 1.4 at the top of the relief and the excess grows with height: 1 + 0.4 * 0.5
    // = 1.2.
    EXPECT_NEAR(slc[u"horizontal"_s].toObject()[u"ST"_s].toDouble(), 1.2, 1e-12) << "T4 at h/H 0.5";
    // The design spectrum takes 1 / q = 1 / 2.5 = 0.4. The 10 % damping would give sqrt(10 / 15) =
    // 0.816, so this also shows that damping leaves the design spectrum alone.
    EXPECT_NEAR(slc[u"horizontalDesign"_s].toObject()[u"eta"_s].toDouble(), 0.4, 1e-12);
    EXPECT_EQ(slc[u"Se"_s].toArray().size(), 5);
}

TEST_F(SpectraCommands, BadSettingsAreRefusedWithTheirOption)
{
    // Options added to a valid command, and the text that the error must contain.
    struct Case
    {
        std::vector<std::string> extra;
        const char* mention;
    };
    // Most rows break one option. The row with --t-max breaks a combined limit: 100 s in steps of
    // 0.0001 s makes 1,000,001 periods, although that step is the lowest one allowed.
    // --limit-state is refused because the table holds all four states.
    const Case cases[] = {
        {{"--soil", "F"}, "--soil"},
        {{"--soil", "c"}, "--soil"}, // letter case counts
        {{"--topography", "T5"}, "--topography"},
        {{"--q", "0.5"}, "--q"},
        {{"--q", "3,5"}, "--q"}, // "." is the only decimal mark
        {{"--damping", "-1"}, "--damping"},
        {{"--relative-height", "1.5"}, "--relative-height"},
        {{"--step", "0"}, "--step"},
        {{"--step", "0.00001"}, "from 0.0001 to 100"}, // the range in plain decimals
        {{"--t-max", "100", "--step", "0.0001"}, "more than 100000 periods"},
        {{"--limit-state", "SLV"}, "four limit states"},
        {{"--format", "xml"}, "--format"},
    };
    for (const Case& c : cases) {
        // This start is complete and valid by itself, so a refusal can come from the added options
        // alone.
        std::vector<std::string> arguments{"spectrum", "--lat", "42.02", "--lon", "13.03"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.extra.front() + " " + c.extra.back());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.status, velmaro::cli::kExitBadArguments);
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
        // Nothing may reach the output on a refusal, or a redirected file would hold half a
        // result.
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(SpectraCommands, SiteWithoutValuesOrDatabaseFails)
{
    const CliRun far = cli({"spectrum", "--lat", "40.5", "--lon", "11.5"});
    // A failure and not a bad argument: the options are well formed, but no grid point is near
    // enough to give values.
    EXPECT_EQ(far.status, velmaro::cli::kExitFailure);
    EXPECT_NE(far.err.find("within 100 km"), std::string::npos) << far.err;
    EXPECT_TRUE(far.out.empty());

    // Sardegna's fixed values hold anywhere.
    const CliRun island =
        cli({"spectrum", "--lat", "40.5", "--lon", "11.5", "--region", "Sardegna"});
    EXPECT_EQ(island.status, 0) << island.err;

    // The command names its own database, so cli() must not append the fixture's.
    const CliRun missing = cli({"spectrum", "--lat", "42.02", "--lon", "13.03", "--database",
                                (folder() / "none.mdb").string()},
                               false);
    EXPECT_EQ(missing.status, velmaro::cli::kExitFailure);
    EXPECT_NE(missing.err.find("none.mdb"), std::string::npos) << missing.err;
}

TEST_F(SpectraCommands, ReportWritesThePdf)
{
    const std::filesystem::path pdf = folder() / "Relazione.pdf";
    // The unusual project texts are searched for in the PDF below, so each option has to reach the
    // page.
    const CliRun run =
        cli({"report", "--comune", "Prova (AQ)", "--soil", "B", "--q", "2", "--component",
             "vertical", "--project-client", "Ente Prova", "--project-work", "Ponte sul Rio",
             "--project-designer", "Ing. Neri", "--project-notes", "Km 12", "--out", pdf.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    ASSERT_TRUE(fixture::readText(pdf).starts_with("%PDF-"));

    QProcess tool;
    // The "-" sends the text to standard output instead of a file beside the PDF.
    tool.start(u"pdftotext"_s, {QString::fromStdString(pdf.string()), u"-"_s});
    // waitForFinished also returns false when the program can't be started, so a missing tool
    // skips the rest. The checks above have already counted by then.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    const std::string text = tool.readAllStandardOutput().toStdString();
    // "Sve [g]" and "componente verticale" prove that --component took effect. The page total is
    // left open, as the length of the report isn't fixed here.
    for (const char* part : {"Relazione", "Prova (AQ)", "L'Aquila", "Abruzzo", "20001",
                             "componente verticale", "Sve [g]", "1.00.31 del 29/06/2013",
                             "Ente Prova", "Ponte sul Rio", "Ing. Neri", "Km 12", "Pagina 1 di "}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST_F(SpectraCommands, ReportNeedsAPlaceToWrite)
{
    // Without --out the command line itself is incomplete, hence the bad-arguments status and not
    // the failure of the cases below.
    const CliRun noOut = cli({"report", "--lat", "42.02", "--lon", "13.03"});
    EXPECT_EQ(noOut.status, velmaro::cli::kExitBadArguments);
    EXPECT_NE(noOut.err.find("--out"), std::string::npos);

    // A folder with the target's name makes the write fail on any platform, without changing
    // permissions.
    std::filesystem::create_directories(folder() / "taken.pdf");
    const CliRun taken = cli(
        {"report", "--lat", "42.02", "--lon", "13.03", "--out", (folder() / "taken.pdf").string()});
    EXPECT_EQ(taken.status, velmaro::cli::kExitFailure);
    EXPECT_NE(taken.err.find("taken.pdf"), std::string::npos) << taken.err;

    const CliRun far =
        cli({"report", "--lat", "40.5", "--lon", "11.5", "--out", (folder() / "far.pdf").string()});
    EXPECT_EQ(far.status, velmaro::cli::kExitFailure);
    // A site without values must not leave an empty or partial PDF behind.
    EXPECT_FALSE(std::filesystem::exists(folder() / "far.pdf"));
}

TEST_F(SpectraCommands, HelpListsTheCommands)
{
    const CliRun overview = cli({"--help"}, false);
    EXPECT_NE(overview.out.find("spectrum"), std::string::npos);
    EXPECT_NE(overview.out.find("report"), std::string::npos);
    const CliRun help = cli({"spectrum", "--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--q-vertical"), std::string::npos);

    // Each command's help lists the options it takes and none that it refuses.
    struct Case
    {
        const char* command;
        std::vector<std::string> listed, unlisted;
    };
    const Case cases[] = {
        {"spectrum", {"--datum", "--soil", "--format"}, {"--limit-state", "--component", "--out"}},
        {"report", {"--datum", "--soil", "--component", "--out"}, {"--limit-state", "--format"}},
        {"site", {"--datum", "--limit-state", "--format"}, {"--soil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun run = cli({c.command, "--help"}, false);
        EXPECT_EQ(run.status, 0);
        for (const std::string& option : c.listed) {
            // The spaces around the name match an entry of the option list, not a longer option
            // that starts the same way: "  --q " doesn't match "--q-vertical".
            EXPECT_NE(run.out.find("  " + option + " "), std::string::npos) << option;
        }
        for (const std::string& option : c.unlisted) {
            // Searched without the spaces, so even a passing mention of a refused option in the
            // text fails.
            EXPECT_EQ(run.out.find(option), std::string::npos) << option;
        }
    }
}

// L'Aquila on the real grid, SLV (TR 475), soil C, T2, q 3: the ordinates worked out by hand from
// the four nodes' published values (26528, 26527, 26306, 26305, weighted by 1/d) and the
// standard's formulas: ag 0.2607098 g, F0 2.363469, Tc* 0.3464622 s; SS 1.330292, S 1.596351,
// TB 0.1720432 s, TC 0.5161295 s, TD 2.642839 s, plateau ag S F0 = 0.9836387 g.
TEST(SpectraCommandsRealData, LAquilaMatchesTheHandComputation)
{
    // The folder is set at build time. The grid may be absent there, in which case the test is
    // skipped and not failed.
    const std::filesystem::path data = VELMARO_TEST_DATA_DIR;
    if (!std::filesystem::exists(data / "grid.csv")) {
        GTEST_SKIP() << "no real data in " << VELMARO_TEST_DATA_DIR;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path database = dir.path().toStdString() + "/Database.mdb";
    auto built = velmaro::tools::buildDatabase(data, database);
    ASSERT_TRUE(built.has_value()) << built.error().detail;

    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> arguments{
        "spectrum", "--comune", "L'Aquila (AQ)", "--soil", "C",          "--topography",   "T2",
        "--q",      "3",        "--step",        "0.1",    "--database", database.string()};
    const int status = velmaro::cli::runCli(arguments, in, out, err, dir.path().toStdString());
    ASSERT_EQ(status, 0) << err.str();
    auto columns = readSpectraCsv(out.str());
    ASSERT_TRUE(columns.has_value()) << columns.error().detail;
    // 4 s in steps of 0.1 s gives 41 rows, so row 10 is T = 1 s. The rows of the table below
    // depend on this step.
    ASSERT_EQ(columns->periods.size(), 41u);
    const SpectrumColumns::Ordinates& slv = columns->states[2];
    struct Case
    {
        const char* why;
        std::size_t row; // T = row / 10 s
        const std::vector<double>* column;
        double value;
    };
    // One ordinate for each branch. At 4 s the reduced curve gives 0.9836 / 3 * 0.5161 * 2.6428 /
    // 16 = 0.02795 g, below the floor 0.2 * 0.26071 = 0.05214 g, so the floor holds. SDe at 2 s
    // needs g in m/s2: 0.253842 * 9.80665 * 0.101321 = 0.252223; with 9.81 it would miss the
    // tolerance.
    const Case cases[] = {
        {"Se(0) = ag S", 0, &slv.Se, 0.4161843307},
        {"Se on the plateau", 3, &slv.Se, 0.9836386654},
        {"Se at 1 s: plateau TC / T", 10, &slv.Se, 0.5076849366},
        {"Se at 3 s: plateau TC TD / T^2", 30, &slv.Se, 0.1490810797},
        {"Sd on the plateau: plateau / q", 3, &slv.Sd, 0.3278795551},
        {"Sd at 4 s raised to 0.2 ag", 40, &slv.Sd, 0.0521419665},
        {"Sve on its plateau: ag ST Fv, Fv 1.629155", 1, &slv.Sve, 0.5096839962},
        {"SDe at 2 s: Se (T / 2 pi)^2 in metres", 20, &slv.SDe, 0.2522233050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The engine carries single precision: agreement to about 1e-7 is all there is.
        EXPECT_NEAR((*c.column)[c.row], c.value, c.value * 1e-6);
    }
}
