// The template the build generates: reproducible, and laid out as the export expects.
#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/export/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using test_support::listWorkbookParts;
using test_support::readSheetCells;

int runMakeTemplate(const fs::path& out)
{
    const std::string command =
        std::string("\"") + VELMARO_MAKE_TEMPLATE + "\" \"" + out.string() + "\"";
    return std::system(command.c_str());
}

TEST(Template, IsTheSameByteForByteAtEveryRun)
{
    testing::ScratchFolder folder;
    ASSERT_EQ(runMakeTemplate(folder / "a.xlsx"), 0);
    ASSERT_EQ(runMakeTemplate(folder / "b.xlsx"), 0);
    const std::string a = testing::readBytes(folder / "a.xlsx");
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
         {"E5", "E6", "E10", "E11", "I9", "J9", "K9", "L9", "I11", "L11", "I12", "L12"}) {
        SCOPED_TRACE(cell);
        ASSERT_EQ(cells->count(cell), 1U);
        EXPECT_TRUE(cells->at(cell).formula.empty());
        EXPECT_FALSE(cells->at(cell).hasValue);
    }
    struct Case
    {
        const char* cell;
        const char* value;
    };
    const Case labels[] = {
        {"E16", "A"},  {"E17", "T1"},      {"E18", "5"}, // the user's settings and their defaults
        {"I5", "SLO"}, {"J5", "SLD"},      {"K5", "SLV"}, {"L5", "SLC"},       {"I6", "81"},
        {"J6", "63"},  {"K6", "10"},       {"L6", "5"},   {"H9", "ag [m/s²]"}, {"H10", "ag/g"},
        {"H11", "F0"}, {"H12", "Tc* [s]"}, {"H24", "0"},  {"H25", "0.02"},     {"H224", "4"},
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.cell);
        ASSERT_EQ(cells->count(c.cell), 1U);
        EXPECT_EQ(cells->at(c.cell).value, c.value);
    }
    for (const char* cell : {"I7", "L10", "K20", "I24", "L224"}) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(cells->at(cell).formula.empty());
    }
    const auto parts = listWorkbookParts(testing::builtTemplate());
    ASSERT_TRUE(parts.has_value());
    EXPECT_NE(std::find(parts->begin(), parts->end(), "xl/charts/chart1.xml"), parts->end());
}

} // namespace
} // namespace velmaro::exporting
