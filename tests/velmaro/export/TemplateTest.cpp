// The template the build generates: reproducible, and laid out as the export expects.
#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/export/Workbook.h"
#include "velmaro/spectra/ChartStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using test_support::listWorkbookParts;
using test_support::readCellAlignment;
using test_support::readSheetCells;

// Runs the template generator as a separate process and returns the status of std::system, where 0
// means success.
int runMakeTemplate(const fs::path& out)
{
    // Both paths are put in double quotes because a blank in either would split it into two
    // arguments.
    const std::string command =
        std::string("\"") + VELMARO_MAKE_TEMPLATE + "\" \"" + out.string() + "\"";
    return std::system(command.c_str());
}

TEST(Template, IsTheSameByteForByteAtEveryRun)
{
    test_support::TempFolder folder;
    ASSERT_EQ(runMakeTemplate(folder / "a.xlsx"), 0);
    ASSERT_EQ(runMakeTemplate(folder / "b.xlsx"), 0);
    const std::string a = testing::readBytes(folder / "a.xlsx");
    // Two empty files would also compare equal, so the content is checked first.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, testing::readBytes(folder / "b.xlsx"));
    EXPECT_EQ(a, testing::readBytes(testing::builtTemplate())) << "the build installs this file";
}

TEST(Template, HoldsTheWrittenCellsTheDefaultsAndThePeriods)
{
    const auto cells = readSheetCells(testing::builtTemplate(), "Velmaro");
    ASSERT_TRUE(cells.has_value()) << cells.error().detail;
    // The cells the export writes exist (styled, empty) and hold no formula to lose.
    for (const char* cell :
         {"E5",  "E6",  "E10", "E11", "I9",  "J9",  "K9",  "L9",  "I11", "L11", "I12", "L12",
          "E21", "E27", "E28", "E29", "E30", "E31", "E34", "E35", "E36", "E37", "E38"}) {
        SCOPED_TRACE(cell);
        // The cell has to be present even without a value: the styled cell in the template is what
        // gives the exported number its look.
        ASSERT_EQ(cells->count(cell), 1U);
        EXPECT_TRUE(cells->at(cell).formula.empty());
        EXPECT_FALSE(cells->at(cell).hasValue);
    }
    struct Case
    {
        const char* cell;
        const char* value;
    };
    // Values are compared as stored text. The periods start at row 24 with 0 and grow by 0.02 a
    // row, so row 224, two hundred steps further down, holds 4.
    const Case labels[] = {
        {"E16", "A"},        {"E17", "T1"},
        {"E18", "5"}, // the user's settings and their defaults
        {"E22", "1"},        {"D27", "Committente"},
        {"D34", "Comune"},   {"D38", "Origine dei valori"},
        {"I5", "SLO"},       {"J5", "SLD"},
        {"K5", "SLV"},       {"L5", "SLC"},
        {"I6", "81"},        {"J6", "63"},
        {"K6", "10"},        {"L6", "5"},
        {"H9", "ag [m/s²]"}, {"H10", "ag/g"},
        {"H11", "F0"},       {"H12", "Tc* [s]"},
        {"H24", "0"},        {"H25", "0.02"},
        {"H224", "4"},
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.cell);
        ASSERT_EQ(cells->count(c.cell), 1U);
        EXPECT_EQ(cells->at(c.cell).value, c.value);
    }
    // These cells must compute. A plain value here would stay fixed when the exported parameters
    // or the user's settings change.
    for (const char* cell : {"I7", "L10", "K20", "I24", "L224", "M24", "N224", "M23"}) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(cells->at(cell).formula.empty());
    }
    // Each column's caption sits centred over its numbers, not beside them.
    for (const char* cell : {"H23", "I23", "J23", "K23", "L23", "M23", "N23"}) {
        SCOPED_TRACE(cell);
        // A cell carries only the index of its style, so the alignment has to be looked up in the
        // workbook's styles.
        const auto alignment = readCellAlignment(testing::builtTemplate(), cells->at(cell).style);
        ASSERT_TRUE(alignment.has_value()) << alignment.error().detail;
        EXPECT_EQ(*alignment, "center");
    }
    const auto parts = listWorkbookParts(testing::builtTemplate());
    ASSERT_TRUE(parts.has_value());
    EXPECT_NE(std::find(parts->begin(), parts->end(), "xl/charts/chart1.xml"), parts->end());

    // The chart's curves in the colours and line styles of the spectra window and the report.
    const auto chart =
        test_support::readWorkbookPart(testing::builtTemplate(), "xl/charts/chart1.xml");
    ASSERT_TRUE(chart.has_value());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(chart->c_str()));
    using spectra::LimitState;
    // One entry for each curve in the order of the chart, with the flag telling whether the line
    // is dashed: four solid curves first, then SLV and SLC again, dashed.
    const std::pair<LimitState, bool> expected[] = {
        {LimitState::SLO, false}, {LimitState::SLD, false}, {LimitState::SLV, false},
        {LimitState::SLC, false}, {LimitState::SLV, true},  {LimitState::SLC, true}};
    // pugixml does not resolve namespaces, so local-name() finds the elements whatever prefix the
    // chart part uses.
    const pugi::xpath_node_set series = doc.select_nodes("//*[local-name()='ser']");
    // Has to stop the test on a mismatch, because the loop indexes expected with the position of
    // the series.
    ASSERT_EQ(series.size(), std::size(expected));
    for (std::size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        // The first ln in document order is taken as the outline of the curve.
        const pugi::xml_node line = series[i].node().select_node(".//*[local-name()='ln']").node();
        char rgb[8];
        // Padded to six digits, so a colour with a low red part keeps its leading zeros: 0x0000FF
        // gives 0000FF.
        std::snprintf(rgb, sizeof rgb, "%06X",
                      static_cast<unsigned>(spectra::limitStateRgb(expected[i].first)));
        // Hex digits may be written in either case, so the comparison ignores it.
        EXPECT_STRCASEEQ(
            line.select_node(".//*[local-name()='srgbClr']").node().attribute("val").value(), rgb);
        const std::string dash =
            line.select_node(".//*[local-name()='prstDash']").node().attribute("val").value();
        // A line without a prstDash element gives an empty string here and counts as solid, as
        // does any preset other than dash.
        EXPECT_EQ(dash == "dash", expected[i].second) << dash;
    }
}

} // namespace
} // namespace velmaro::exporting
