/*
 * Grid tables written with SQL are loaded through loadHazardGrid, and the resulting columns are
 * compared whole. The grid keeps parallel vectors whose element 0 is a filler, so rows run from 1
 * to count and one index reads the same row in each vector. Loading returns a grid rather than an
 * error, so callers recognise a missing source by a count of 0.
 */
#include "velmaro/engine/HazardGrid.h"

#include "tests/support/db/FixtureDatabase.h"

#include <gtest/gtest.h>

namespace velmaro::engine {
namespace {

using test_support::gridRowSql;
using test_support::gridTableSql;
using test_support::runSql;
using test_support::TempFolder;

std::array<std::string, 27> ones()
{
    std::array<std::string, 27> v;
    v.fill("1");
    return v;
}

TEST(HazardGrid, LoadsRowsInOrderKeepingDuplicatesAndZeroingBadValues)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    // The arguments are SQL literals: NULL without inner quotes is a null, while '9.75' is stored
    // as text and still loads as 9.75. A bad value becomes 0 and its row stays, so later rows
    // don't shift.
    const std::string sql = gridTableSql() + gridRowSql("1", "500", "45.5", "9.25", ones())
                            + gridRowSql("2", "500", "45.75", "9.5", ones())   // same code kept
                            + gridRowSql("3", "501", "NULL", "'9.75'", ones()) // null latitude
                            + gridRowSql("4", "'x'", "'abc'", "10", ones())    // not numbers
                            + gridRowSql("5", "502", "44", "8", ones());
    ASSERT_TRUE(runSql(file, sql).has_value());
    const HazardGrid grid = loadHazardGrid(file);
    ASSERT_EQ(grid.count, 5);
    ASSERT_EQ(grid.Codice.size(), 6U);
    EXPECT_EQ(grid.Codice, (std::vector<std::int32_t>{0, 500, 500, 501, 0, 502}));
    EXPECT_EQ(grid.ID, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grid.Latitudine, (std::vector<float>{0.0F, 45.5F, 45.75F, 0.0F, 0.0F, 44.0F}));
    EXPECT_EQ(grid.Longitudine, (std::vector<float>{0.0F, 9.25F, 9.5F, 9.75F, 10.0F, 8.0F}));
}

TEST(HazardGrid, MissingFileOrTableGivesAnEmptyGrid)
{
    TempFolder folder;
    EXPECT_EQ(loadHazardGrid(folder.file("Database.mdb")).count, 0);
    ASSERT_TRUE(runSql(folder.file("other.mdb"), "CREATE TABLE t (a);").has_value());
    const HazardGrid grid = loadHazardGrid(folder.file("other.mdb"));
    EXPECT_EQ(grid.count, 0);
    EXPECT_EQ(grid.Codice.size(), 1U); // element 0 is always there
    ASSERT_TRUE(runSql(folder.file("empty.mdb"), gridTableSql()).has_value());
    EXPECT_EQ(loadHazardGrid(folder.file("empty.mdb")).count, 0);
}

TEST(HazardGrid, StopsAtTheSixteenBitCount)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    // This table has just four columns, and its rows still load without the period values.
    ASSERT_TRUE(runSql(file, "CREATE TABLE \"Tabella mappatura sismica\" (ID, Codice, Latitudine, "
                             "Longitudine);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 32800) INSERT INTO \"Tabella mappatura sismica\" "
                             "SELECT i, i, 45, 9 FROM n;")
                    .has_value());
    // Of the 32800 rows the last 33 are dropped, since 32767 is the largest 16-bit count. Codice
    // equals the row number here, so the last code shows that the first rows are the ones kept.
    const HazardGrid grid = loadHazardGrid(file);
    EXPECT_EQ(grid.count, 32767);
    EXPECT_EQ(grid.Codice.back(), 32767);
}

} // namespace
} // namespace velmaro::engine
