/*
 * Small database files are built from SQL text in a temporary folder, opened through Database and
 * read back, which pins down errors, row order and conversions. Control runs from Database::open
 * to readTable or readRowsWhere, and the TableReader they give is moved on with next() before a
 * row's fields are read. Failures travel as Expected values with an ErrorCode, while a field that
 * can't be converted is an empty optional and no error. The conversion test needs no file and
 * works on FieldValue alone.
 */
#include "common/Database.h"

#include "tests/support/db/FixtureDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmaro::common {
namespace {

using test_support::runSql;
using test_support::TempFolder;

TEST(Database, OpeningReportsMissingFoldersAndForeignFiles)
{
    TempFolder folder;
    EXPECT_EQ(Database::open(folder.file("none.mdb")).error().code, ErrorCode::NotFound);
    // A folder gives the same code as a missing file, although its path exists.
    EXPECT_EQ(Database::open(folder.path()).error().code, ErrorCode::NotFound);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // open below reads it.
    std::ofstream(folder.file("text.mdb")) << "this is no database, just some text to read\n";
    const Expected<Database> text = Database::open(folder.file("text.mdb"));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().code, ErrorCode::BadData);
    // Opening never creates the file it is asked for.
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.mdb")));
}

TEST(Database, ReadsRowsInTableOrderWithFieldsByName)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    // Column A holds 3, 1, 2 in insertion order, so a reader that sorted by it would fail against
    // the expected rows.
    ASSERT_TRUE(runSql(file, "CREATE TABLE \"T x\" (\"A\" INTEGER, \"B b\" TEXT, C REAL);"
                             "INSERT INTO \"T x\" VALUES (3, 'three', 3.5);"
                             "INSERT INTO \"T x\" VALUES (1, NULL, ' 2.25 ');"
                             "INSERT INTO \"T x\" VALUES (2, 'x\"y', 'abc');")
                    .has_value());
    Expected<Database> db = Database::open(file);
    ASSERT_TRUE(db.has_value()) << db.error().detail;
    EXPECT_TRUE(db->hasTable("T x"));
    // A table name must match whole: "T" is just the beginning of "T x".
    EXPECT_FALSE(db->hasTable("T"));
    EXPECT_EQ(db->readTable("missing").error().code, ErrorCode::NotFound);

    Expected<TableReader> rows = db->readTable("T x");
    ASSERT_TRUE(rows.has_value());
    struct Row
    {
        std::optional<std::int16_t> a;
        std::optional<std::string> b;
        std::optional<float> c;
    };
    const Row expected[] = {
        {3, "three", 3.5F},
        {1, std::nullopt, 2.25F},  // a null has no text; a number text with blanks converts
        {2, "x\"y", std::nullopt}, // a text that is no number has no number
    };
    for (const Row& e : expected) {
        ASSERT_TRUE(*rows->next());
        EXPECT_EQ(rows->field("A")->toInt16(), e.a);
        EXPECT_EQ(rows->field("B b")->toText(), e.b);
        EXPECT_EQ(rows->field("C")->toSingle(), e.c);
        // The direct reads agree with the field values, whatever the stored type.
        for (int position = 0; position < 3; ++position) {
            EXPECT_EQ(rows->single(position), rows->value(position).toSingle()) << position;
            EXPECT_EQ(rows->number(position), rows->value(position).toNumber()) << position;
        }
    }
    // The second call shows that the end is stable: the reader neither starts again nor reports an
    // error.
    EXPECT_FALSE(*rows->next());
    EXPECT_FALSE(*rows->next());
    EXPECT_EQ(rows->single(0), std::nullopt); // no current row at the end
    EXPECT_EQ(rows->field("D").error().code, ErrorCode::NotFound);
}

TEST(Database, ConvertsFieldValuesAsTheReadersNeed)
{
    // Rounding half up would give 3 here, so this line tells the two rules apart; 3.5 gives 4
    // under both.
    EXPECT_EQ(FieldValue::real(2.5).toInt16(), std::int16_t{2}); // half to even
    EXPECT_EQ(FieldValue::real(3.5).toInt16(), std::int16_t{4});
    // The 16-bit maximum is 32767; wrapping would turn 40000 into -25536, so no value is given
    // instead.
    EXPECT_EQ(FieldValue::integer(40000).toInt16(), std::nullopt); // beyond 16 bits
    EXPECT_EQ(FieldValue::text("12").toInt32(), 12);
    EXPECT_EQ(FieldValue::text("1,5").toSingle(), std::nullopt); // no comma decimal mark
    EXPECT_EQ(FieldValue::text("inf").toSingle(), std::nullopt);
    EXPECT_EQ(FieldValue::real(1e300).toSingle(), std::nullopt); // beyond single range
    EXPECT_EQ(FieldValue::real(45.3671).toText(), "45.3671");
    EXPECT_EQ(FieldValue::real(7.0).toText(), "7");
    EXPECT_EQ(FieldValue::integer(13).toText(), "13");
    EXPECT_EQ(FieldValue::blob("ab").toText(), std::nullopt);
    EXPECT_EQ(FieldValue::null().toNumber(), std::nullopt);
}

TEST(Database, SelectedRowsComeInTableOrder)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    // The keys run 5, 4, 5, so the row between the two matches must be skipped without changing
    // their order, with an index on k present.
    ASSERT_TRUE(runSql(file, "CREATE TABLE t (k INTEGER, v TEXT); CREATE INDEX ik ON t (k);"
                             "INSERT INTO t VALUES (5, 'first'); INSERT INTO t VALUES (4, 'x');"
                             "INSERT INTO t VALUES (5, 'second');")
                    .has_value());
    Expected<Database> db = Database::open(file);
    ASSERT_TRUE(db.has_value());
    Expected<TableReader> rows = db->readRowsWhere("t", "k", 5);
    ASSERT_TRUE(rows.has_value());
    ASSERT_TRUE(*rows->next());
    EXPECT_EQ(rows->field("v")->toText(), "first");
    ASSERT_TRUE(*rows->next());
    EXPECT_EQ(rows->field("v")->toText(), "second");
    EXPECT_FALSE(*rows->next());
    EXPECT_EQ(db->readRowsWhere("t", "nope", 5).error().code, ErrorCode::NotFound);
}

} // namespace
} // namespace velmaro::common
