/*
 * Checks the rules that decide whether a server's version is newer, how its version file is read
 * and decoded, and how the download question is worded. The functions are called directly, with a
 * temporary program folder only for the files to be read.
 */
#include "velmaro/update/VersionCheck.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <gtest/gtest.h>

namespace velmaro::update {
namespace {

using namespace Qt::StringLiterals;

// Labels are compared as text, not as numbers. "1.00.32" beats "1.00.31" at the seventh character,
// and "1.00.4" wins at the sixth although 4 is less than 31.
TEST(VersionCheck, OnlyTheFirstSevenCharactersCountAsText)
{
    struct Case
    {
        std::string_view server;
        bool newer;
        const char* why;
    };
    const Case cases[] = {
        {"1.00.32 del 01/01/2014", true, "the next release"},
        {"1.00.31 del 01/01/2099", false, "same number, another date"},
        {"1.00.31", false, "the number alone, equal"},
        {"1.00.4", true, "six characters: the digit 4 comes after 3"},
        {"1.00.30 del 01/01/2099", false, "an older number"},
        {"1.00.3", false, "a shorter label that is a prefix of ours is smaller"},
        {"1.01", true, "four characters, greater at the fourth"},
        {"", false, "an empty label"},
        {"2", true, "one character"},
        {"1.00.31a", false, "the eighth character is never read"},
        {"1.00.3\xe9", true, "bytes compare unsigned: 0xE9 is above '1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(isNewerVersion(c.server, "1.00.31 del 29/06/2013"), c.newer) << c.server;
    }
}

TEST(VersionCheck, QuestionTextHasLineFeedThenCarriageReturn)
{
    // The exact text is compared, so swapping the two control characters into the usual order
    // fails here.
    EXPECT_EQ(
        downloadQuestionText(u"1.00.32 del 01/01/2014"_s, u"nuove mappe"_s),
        u"E' stata rilevata su internet una versione più aggiornata (1.00.32 del 01/01/2014).\n\r"
        "Descrizione aggiornamento: nuove mappe\n\rEseguire il download adesso?"_s);
    EXPECT_EQ(downloadQuestionTitle(), u"Aggiornamento"_s);
}

TEST(VersionCheck, VersionFileNeedsTwoItems)
{
    test_support::TestProgramFolder folder;
    ASSERT_TRUE(folder.write(
        u"v.txt"_s, "\"1.00.32 del 01/01/2014\",\"correzioni, nuove mappe\"\r\n\"\\a\",\"1\"\r\n"));
    // Only the first two items matter to this reader: the \a line after them does not disturb the
    // result.
    auto read = readVersionFile(folder.fsPath(u"v.txt"_s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->label, "1.00.32 del 01/01/2014");
    EXPECT_EQ(read->description, "correzioni, nuove mappe"); // the quoted comma stays

    // One item is a label without a description, which is reported as bad data instead of an empty
    // description.
    ASSERT_TRUE(folder.write(u"short.txt"_s, "\"1.00.32\"\r\n"));
    auto shortFile = readVersionFile(folder.fsPath(u"short.txt"_s));
    ASSERT_FALSE(shortFile);
    EXPECT_EQ(shortFile.error().code, common::ErrorCode::BadData);
    EXPECT_FALSE(readVersionFile(folder.fsPath(u"missing.txt"_s)));
}

TEST(VersionCheck, ServerBytesKeepEveryCharacter)
{
    // Bytes that form valid UTF-8 are decoded as such. A lone 0xF9 is not valid UTF-8, so it is
    // taken as Latin-1, where it is the same letter.
    EXPECT_EQ(textOfBytes("pi\xc3\xb9"), u"più"_s); // UTF-8
    EXPECT_EQ(textOfBytes("pi\xf9"), u"più"_s);     // Latin-1 from a Windows editor
    EXPECT_EQ(textOfBytes(""), QString());
}

} // namespace
} // namespace velmaro::update
