#include "common/ItemFile.h"

#include "tests/support/folders/TestProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using velmaro::common::ErrorCode;
using velmaro::common::parseItems;
using velmaro::common::quotedPairLine;
using velmaro::common::readItemFile;
using velmaro::common::writeFileAtomically;

TEST(ItemFile, SplitsAtCommasAndEveryKindOfLineEnd)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        // the file form "Uso.dat" is written in
        {"CRLF lines", "1\r\n2\r\n3\r\n", {"1", "2", "3"}},
        {"LF lines", "1\n2\n3", {"1", "2", "3"}},
        {"CR lines", "1\r2\r3\r", {"1", "2", "3"}},
        // a comma separates values on one line just like a line end
        {"commas", "1,2\r\n3", {"1", "2", "3"}},
        // blanks before a value are skipped, after an unquoted one dropped
        {"blanks", "  1 ,\t2  \r\n 3", {"1", "2", "3"}},
        // quotes keep commas and blanks and are taken off
        {"quoted", "\"a, b \",\"c\"\r\n", {"a, b ", "c"}},
        // what follows a closing quote before the separator is not part of the item
        {"after quote", "\"a\"xyz,b", {"a", "b"}},
        // the version file: label, description, then pairs
        {"version file",
         "\"1.00.32 del 01/01/2014\",\"Nuovi dati, più "
         "comuni\"\r\n\"Database.mdb\",\"20140101\"\r\n",
         {"1.00.32 del 01/01/2014", "Nuovi dati, più comuni", "Database.mdb", "20140101"}},
        // empty lines hold no value
        {"blank lines", "1\r\n\r\n\n2\r\n\r\n", {"1", "2"}},
        // two commas hold an empty value between them, as does a comma before a line end
        {"empty values", "1,,2,\r\n3", {"1", "", "2", "", "3"}},
        {"quoted empty", "\"\",x", {"", "x"}},
        // a quote never closed runs to the end
        {"open quote", "\"abc,def", {"abc,def"}},
        {"empty text", "", {}},
        // a byte-order mark is no part of the first item, so a quoted label still loses its quotes
        {"byte-order mark", "\xEF\xBB\xBF\"1.00.32\",\"x\"", {"1.00.32", "x"}},
        {"only blanks", "  \r\n\t", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parseItems(c.text), c.items);
    }
}

TEST(ItemFile, QuotedPairsReadBackWhole)
{
    const std::string text = quotedPairLine("Comuni, 2014.dat", "1 gen") + quotedPairLine("b", "");
    EXPECT_EQ(text, "\"Comuni, 2014.dat\",\"1 gen\"\r\n\"b\",\"\"\r\n");
    EXPECT_EQ(parseItems(text), (std::vector<std::string>{"Comuni, 2014.dat", "1 gen", "b", ""}));
}

TEST(ItemFile, ReadsFilesAndReportsMissingOnes)
{
    velmaro::test_support::TestProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, "\"1.00.31 x\",\"d\"\r\n"));

    const auto items = readItemFile(folder.fsPath(u"lastupdate.txt"_s));
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (std::vector<std::string>{"1.00.31 x", "d"}));

    const auto missing = readItemFile(folder.fsPath(u"none.txt"_s));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);

    ASSERT_TRUE(folder.makeFolder(u"adir"_s));
    const auto dir = readItemFile(folder.fsPath(u"adir"_s));
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().code, ErrorCode::ReadFailed);
}

TEST(ItemFile, FailedAtomicWriteLeavesOldFileAndNoStrays)
{
    velmaro::test_support::TestProgramFolder folder;
    ASSERT_TRUE(folder.write(u"liveupdate.txt"_s, "old"));
    ASSERT_TRUE(writeFileAtomically(folder.fsPath(u"liveupdate.txt"_s), "new").has_value());
    EXPECT_EQ(folder.read(u"liveupdate.txt"_s), "new");

    // a path under a regular file can never be created
    const auto underFile = writeFileAtomically(folder.fsPath(u"liveupdate.txt/x"_s), "y");
    ASSERT_FALSE(underFile.has_value());
    EXPECT_EQ(underFile.error().code, ErrorCode::WriteFailed);
    EXPECT_EQ(folder.read(u"liveupdate.txt"_s), "new");
    EXPECT_EQ(folder.entries(), (QStringList{u"Settings.ini"_s, u"liveupdate.txt"_s}));
}
