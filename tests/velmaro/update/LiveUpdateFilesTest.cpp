/*
 * Checks the functions that the live update is built on, without a server or a client. Stamps are
 * compared with a record held in memory, the record goes through update, text and file and is read
 * back, and names from a server list become paths inside a program folder or are refused. Each
 * test builds its own data, so their order does not matter.
 */
#include "velmaro/update/LiveUpdateFiles.h"

#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace velmaro::update {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

// isCurrent needs an exact name match and a local stamp that is equal or greater, compared as text
// from the left. For "2013-06-29" against "2013-06-30" the ninth character decides: '2' is below
// '3', so the entry is not current. Stamps with the year first thus sort by date without being
// parsed.
TEST(LiveUpdateFiles, ServerEntryIsCurrentOnlyWithSameNameAndNoSmallerStamp)
{
    const std::vector<FileStamp> record{{"\\Database.mdb", "2013-06-29"},
                                        {"\\Modelli\\Excel\\Velmaro.xls", "b"}};
    struct Case
    {
        FileStamp server;
        bool current;
        const char* why;
    };
    const Case cases[] = {
        {{"\\Database.mdb", "2013-06-29"}, true, "equal stamp"},
        {{"\\Database.mdb", "2013-06-28"}, true, "local stamp greater"},
        {{"\\Database.mdb", "2013-06-30"}, false, "server stamp greater"},
        {{"\\database.mdb", "2013-06-29"}, false, "letter case counts in names"},
        {{"\\Modelli\\Excel\\Velmaro.xls", "ba"},
         false,
         "a longer stamp with our stamp as prefix is greater"},
        {{"\\Modelli\\Excel\\Velmaro.xls", "B"}, true, "'B' is below 'b' by character code"},
        {{"\\Nuovo.dat", "1"}, false, "not in the record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(isCurrent(record, c.server), c.current);
    }
}

// A known name gets its new stamp in its old place, a new name goes to the end. Here \a goes from
// 1 to 2 and stays first, while \A matches neither entry and becomes the third.
TEST(LiveUpdateFiles, RecordKeepsOrderAndAppendsNewNames)
{
    std::vector<FileStamp> record{{"\\a", "1"}, {"\\b", "1"}};
    recordInstalled(record, {"\\a", "2"});
    recordInstalled(record, {"\\A", "1"});
    EXPECT_EQ(record, (std::vector<FileStamp>{{"\\a", "2"}, {"\\b", "1"}, {"\\A", "1"}}));
    EXPECT_EQ(localRecordText(record), "\"\\a\",\"2\"\r\n\"\\b\",\"1\"\r\n\"\\A\",\"1\"\r\n");

    // The record must come back equal from a file, because it is the file that carries it from one
    // check to the next. An absent file gives no value rather than an empty vector.
    TestProgramFolder folder;
    ASSERT_TRUE(
        folder.write(u"liveupdate.txt"_s, QByteArray::fromStdString(localRecordText(record))));
    EXPECT_EQ(readLocalRecord(folder.fsPath(u"liveupdate.txt"_s)), record);
    EXPECT_FALSE(readLocalRecord(folder.fsPath(u"missing.txt"_s)).has_value());

    // The first line holds the version and its description and is not returned, although it has
    // two items like a file entry. The last line has one item and is dropped, which leaves \x
    // alone.
    ASSERT_TRUE(
        folder.write(u"lastupdate.txt"_s, "\"1.00.31\",\"d\"\r\n\"\\x\",\"1\"\r\n\"\\odd\"\r\n"));
    EXPECT_EQ(readServerList(folder.fsPath(u"lastupdate.txt"_s)),
              (std::vector<FileStamp>{{"\\x", "1"}}));
}

// A name from the server list decides where bytes are written, so confinedTarget gives a path for
// a name that stays below the program folder and no value otherwise. The Windows rules are
// expected on whatever system the test runs.
TEST(LiveUpdateFiles, NamesAreConfinedToTheProgramFolder)
{
    TestProgramFolder folder;
    const QString program = folder.programFolder();
    // The link must be on disk before the cases run: \outside\evil.txt reads like a plain
    // subfolder name and can be refused only by looking at what is there.
    ASSERT_TRUE(QFile::link(QDir::tempPath(), folder.path(u"outside"_s))); // a link leading out

    struct Case
    {
        std::string_view name;
        QString target; // empty: refused
        const char* why;
    };
    const Case cases[] = {
        {"\\Database.mdb", u"Database.mdb"_s, "a plain name"},
        {"\\Modelli\\Excel\\Velmaro.xls", u"Modelli/Excel/Velmaro.xls"_s, "a name in subfolders"},
        {"/Modelli/Excel/Velmaro.xls", u"Modelli/Excel/Velmaro.xls"_s, "forward slashes"},
        {"\\..\\..\\evil.txt", QString(), "climbing out"},
        {"\\Modelli\\..\\..\\evil.txt", QString(), "climbing out from a subfolder"},
        {"\\C:\\x", QString(), "a drive letter"},
        {"\\/etc/passwd", QString(), "a second root"},
        {"\\\\server\\share\\x", QString(), "a network path"},
        {"Database.mdb", QString(), "no leading separator"},
        {"\\", QString(), "the folder itself"},
        {"\\.\\Database.mdb", QString(), "a dot part"},
        {"\\x.. ", QString(), "trailing dots and blanks that Windows drops"},
        {"\\Database.mdb:stream", QString(), "an alternate data stream"},
        {"\\a\nb", QString(), "a control character"},
        {"\\outside\\evil.txt", QString(), "through a symbolic link to outside"},
        {"\\Modelli\\", QString(), "a trailing separator"},
        {"\\Modelli\\nul.txt", QString(), "a device on Windows, whatever the extension"},
        {"\\CON", QString(), "the console, in capitals"},
        {"\\lpt1 .dat", QString(), "a printer port, blanks before the extension"},
        {"\\com\xc2\xb9.txt", QString(), "a serial port with a superscript digit"},
        {"\\console.txt", u"console.txt"_s, "only the whole base name is a device"},
        {"\\com10.dat", u"com10.dat"_s, "two digits name no port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto target = confinedTarget(program, c.name);
        if (c.target.isEmpty()) {
            EXPECT_FALSE(target.has_value()) << target.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(target.has_value());
            EXPECT_EQ(*target, QDir(program).filePath(c.target));
        }
    }
}

// The server path keeps its capitals while the panel shows the name in lower case, and a count of
// 1 takes the singular form.
TEST(LiveUpdateFiles, ServerPathAndPanelTexts)
{
    EXPECT_EQ(serverPathOfName("\\Modelli\\Excel\\Velmaro.xls"),
              u"/Software/Velmaro/Modelli/Excel/Velmaro.xls"_s);
    EXPECT_EQ(filesFoundText(1), u"rilevato 1 file da aggiornare, inizio download..."_s);
    EXPECT_EQ(filesFoundText(12), u"rilevati 12 files da aggiornare, inizio download..."_s);
    EXPECT_EQ(fileDoneText(2, 3, "\\Database.mdb"),
              u"download file 2 di 3 completato (\\database.mdb)"_s);
    EXPECT_EQ(allCurrentText(), u"tutti i files sono aggiornati"_s);
    EXPECT_EQ(newVersionDownloadText(), u"download nuova versione..."_s);
    EXPECT_EQ(discardedOpenText(), u"file scartato, file aperto..."_s);
    EXPECT_EQ(discardedSignatureText(), u"file scartato, firma non valida..."_s);
    EXPECT_EQ(allDoneText(), u"download files completato"_s);
    EXPECT_EQ(interruptedText(), u"download interrotto"_s);
    EXPECT_EQ(rejectedText(common::ManifestVerdict::Expired),
              u"aggiornamento rifiutato: elenco dei file scaduto"_s);
    EXPECT_EQ(rejectedText(common::ManifestVerdict::BadSignature),
              u"aggiornamento rifiutato: firma non valida"_s);
}

} // namespace
} // namespace velmaro::update
