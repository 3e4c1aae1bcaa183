// Opens filled copies in LibreOffice (headless) and checks what its formulas compute: the proof
// that the copy opens in a real spreadsheet program and recalculates without cached results.
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/export/SpreadsheetExport.h"
#include "velmaro/export/Workbook.h"
#include "velmaro/spectra/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using testing::FakePanel;
using velmaro::test_support::TempFolder;

// The program on PATH, or nothing.
fs::path findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        std::error_code ec;
        if (!folder.empty() && fs::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return {};
}

std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char ch : text) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

using Grid = std::vector<std::vector<std::string>>;

// A CSV text as rows of fields (fields may be quoted, with "" for a quote).
Grid parseCsv(const std::string& text)
{
    Grid rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (ch == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else if (ch != '\r') {
            field += ch;
        }
    }
    if (!field.empty() || !rows.back().empty()) {
        rows.back().push_back(field);
    } else {
        rows.pop_back();
    }
    return rows;
}

// The value LibreOffice computed for a cell ("K20"), as a number; NaN when it is no number.
double computed(const Grid& grid, const std::string& cell)
{
    const std::optional<CellPosition> at = parseCellName(cell);
    if (!at || at->row > grid.size() || at->column > grid[at->row - 1].size()) {
        return std::nan("");
    }
    return testing::storedNumber(grid[at->row - 1][at->column - 1]);
}

class LibreOfficeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soffice = findOnPath("soffice");
        if (soffice.empty()) {
            GTEST_SKIP()
                << "LibreOffice (soffice) is not installed: install libreoffice-calc-nogui "
                   "to check that the filled workbook recalculates";
        }
        ASSERT_TRUE(fs::is_regular_file(testing::builtTemplate()));
    }

    // Converts the workbook to CSV with the raw values (not as shown), in a private profile so
    // that tests may run side by side.
    Grid computedSheet(const fs::path& workbook)
    {
        const fs::path out = folder / "csv";
        const std::string command =
            shellQuoted(soffice.string()) + " "
            + shellQuoted("-env:UserInstallation=file://" + (folder / "profile").string())
            + " --headless --norestore --convert-to "
            + shellQuoted("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,"
                          "false,false")
            + " --outdir " + shellQuoted(out.string()) + " " + shellQuoted(workbook.string())
            + " > " + shellQuoted((folder / "soffice.log").string()) + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << testing::readBytes(folder / "soffice.log");
        const fs::path csv = out / (workbook.stem().string() + ".csv");
        EXPECT_TRUE(fs::is_regular_file(csv)) << testing::readBytes(folder / "soffice.log");
        return parseCsv(testing::readBytes(csv));
    }

    // The copy of the template filled with the panel's values plus `extra` cells.
    fs::path filledCopy(const std::string& name, const std::vector<CellWrite>& extra)
    {
        const std::optional<ExportValues> values = collectExportValues(panel);
        EXPECT_TRUE(values.has_value());
        std::vector<CellWrite> cells = exportCells(*values);
        cells.insert(cells.end(), extra.begin(), extra.end());
        const fs::path file = folder / (name + ".xlsx");
        const common::Expected<void> done =
            fillWorkbookCopy(testing::builtTemplate(), kSheetName, cells, file);
        EXPECT_TRUE(done.has_value()) << done.error().detail;
        return file;
    }

    fs::path soffice;
    TempFolder folder;
    FakePanel panel;
};

// Row 24 holds T = 0 s, and every row below adds 0.02 s.
int rowOfPeriod(double periodS)
{
    return 24 + static_cast<int>(std::lround(periodS * 50));
}

TEST_F(LibreOfficeTest, SpectraOfTheFourLimitStatesMatchTheStandard)
{
    struct Case
    {
        const char* label;
        std::vector<CellWrite> extra;
        spectra::SiteConditions conditions;
    };
    const Case cases[] = {
        {"defaults: soil A, T1, 5 %", {}, {}},
        // SS and CC depend on ag, F0 and Tc*, ST on the category, eta on the damping.
        {"soil C, T2, 10 %",
         {{"E16", std::string("C")}, {"E17", std::string("T2")}, {"E18", 10.0}},
         {spectra::SoilCategory::C, spectra::TopographyCategory::T2, std::nullopt, 10.0}},
    };
    const char columns[] = {'I', 'J', 'K', 'L'};
    const char* states[] = {"SLO", "SLD", "SLV", "SLC"};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Grid grid = computedSheet(filledCopy("copy" + std::to_string(index++), c.extra));
        ASSERT_GE(grid.size(), 224U) << "periods 0 to 4 s in rows 24 to 224";
        // Written values come back as written (the CSV carries 15 significant digits).
        EXPECT_NEAR(computed(grid, "E5"), 45.49999842024074, 1e-12);
        // VN 50, CU "I": VR 35 and the return periods of the standard.
        EXPECT_EQ(computed(grid, "E13"), 35.0);
        const double returnPeriods[] = {30, 35, 332, 682};
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(states[s]);
            const std::string col(1, columns[s]);
            EXPECT_EQ(computed(grid, col + "7"), returnPeriods[s]);
            const engine::SiteResult& r = panel.m_results[states[s]];
            const spectra::HazardParameters hazard{static_cast<double>(r.Ag) / 10.0, r.F0, r.Tc};
            const auto shape =
                spectra::elasticShape(spectra::Component::Horizontal, hazard, c.conditions);
            ASSERT_TRUE(shape.has_value());
            EXPECT_NEAR(computed(grid, col + "10"), hazard.agG, 1e-12);
            EXPECT_NEAR(computed(grid, col + "17"), shape->TB, 1e-9);
            EXPECT_NEAR(computed(grid, col + "18"), shape->TC, 1e-9);
            EXPECT_NEAR(computed(grid, col + "19"), shape->TD, 1e-9);
            // One period on each branch: rising, plateau, 1/T, 1/T^2.
            for (const double period : {0.04, shape->TB + 0.02, 1.0, 3.0}) {
                const double rounded = std::round(period * 50) / 50;
                SCOPED_TRACE(::testing::Message() << "T = " << rounded);
                EXPECT_NEAR(computed(grid, "H" + std::to_string(rowOfPeriod(rounded))), rounded,
                            1e-12);
                EXPECT_NEAR(computed(grid, col + std::to_string(rowOfPeriod(rounded))),
                            spectra::spectralAccelerationG(*shape, rounded), 1e-9);
            }
        }
    }
}

// The spectrum settings of the spectra window reach the formulas: h/H scales ST, and the design
// spectra of SLV and SLC (columns M and N) follow the standard with eta = 1/q and the 0.2 ag floor.
TEST_F(LibreOfficeTest, RelativeHeightAndDesignSpectraMatchTheStandard)
{
    std::optional<ExportValues> values = collectExportValues(panel);
    ASSERT_TRUE(values.has_value());
    values->details.spectrum.soil = QStringLiteral("C");
    values->details.spectrum.topography = QStringLiteral("T2");
    values->details.spectrum.relativeHeight = 0.5;
    values->details.spectrum.q = 3.0;
    const fs::path file = folder / "design.xlsx";
    ASSERT_TRUE(fillWorkbookCopy(testing::builtTemplate(), kSheetName, exportCells(*values), file)
                    .has_value());
    const Grid grid = computedSheet(file);
    ASSERT_GE(grid.size(), 224U);
    const spectra::SiteConditions conditions{spectra::SoilCategory::C,
                                             spectra::TopographyCategory::T2, 0.5, 5.0};
    EXPECT_NEAR(computed(grid, "E20"), 1.1, 1e-12) << "ST halfway between 1.2 and 1";
    const struct
    {
        const char* state;
        char column;
    } designs[] = {{"SLV", 'M'}, {"SLC", 'N'}};
    for (const auto& d : designs) {
        SCOPED_TRACE(d.state);
        const engine::SiteResult& r = panel.m_results[d.state];
        const spectra::HazardParameters hazard{static_cast<double>(r.Ag) / 10.0, r.F0, r.Tc};
        const auto elastic =
            spectra::elasticShape(spectra::Component::Horizontal, hazard, conditions);
        ASSERT_TRUE(elastic.has_value());
        const auto design = spectra::designShape(*elastic, *spectra::limitStateFromText(d.state),
                                                 values->details.spectrum.q);
        ASSERT_TRUE(design.has_value());
        // The rising branch, the plateau, 1/T, and 1/T^2 down on the floor.
        for (const double period : {0.0, 0.04, elastic->TB + 0.02, 1.0, 4.0}) {
            const double rounded = std::round(period * 50) / 50;
            SCOPED_TRACE(::testing::Message() << "T = " << rounded);
            EXPECT_NEAR(
                computed(grid, std::string(1, d.column) + std::to_string(rowOfPeriod(rounded))),
                spectra::spectralAccelerationG(*design, rounded), 1e-9);
        }
    }
}

// Two ordinates worked out by hand from the formulas, independent of any library: soil A, T1,
// 5 % gives S = 1 and eta = 1.
TEST_F(LibreOfficeTest, TwoOrdinatesWorkedOutByHand)
{
    const Grid grid = computedSheet(filledCopy("byhand", {}));
    const engine::SiteResult& slv = panel.m_results["SLV"];
    const double agG = static_cast<double>(slv.Ag) / 10.0;
    const double F0 = slv.F0;
    const double TC = slv.Tc;
    const double TD = 4.0 * agG + 1.6;
    EXPECT_NEAR(computed(grid, "K24"), agG, 1e-12) << "Se(0) = ag S";
    ASSERT_LT(TD, 3.0);
    EXPECT_NEAR(computed(grid, "K" + std::to_string(rowOfPeriod(3.0))), agG * F0 * TC * TD / 9.0,
                1e-12)
        << "Se(3 s) = ag S eta F0 TC TD / T^2";
}

} // namespace
} // namespace velmaro::exporting
