/*
 * Runs the update chain of UpdateClient against a local FTP server, from the version file and the
 * signed manifest through the question to the data files and the new executable. A test fills the
 * server with offer and publish, builds the client with makeClient and lets runCheck turn the
 * event loop until the chain is over. It then reads the results from FakeUi, from
 * FakeProcessLauncher, from the paths the server handed out and from the program folder. Keys and
 * limits are taken over in makeClient, so a test changes them before that call.
 */
#include "velmaro/update/UpdateClient.h"

#include "common/ReleaseManifest.h"
#include "common/Signature.h"
#include "common/UsageStats.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "transfer/Inet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace velmaro::update {
namespace {

using namespace Qt::StringLiterals;
using test_support::FakeProcessLauncher;
using test_support::LocalFtpServer;
using test_support::SignedRelease;
using test_support::TestProgramFolder;

// An offer has to exceed the number in front; the date behind it does not count. A label of plain
// "1.00.31", used in many tests below, therefore offers no new version.
constexpr char kOwnVersion[] = "1.00.31 del 29/06/2013";

// Records what the window would show and answers the question as told.
class FakeUi final : public UpdateUi
{
public:
    // Text and flag are kept together, so a test can tell for a given line whether it was to be
    // painted at once.
    struct Text
    {
        QString text;
        bool paintNow;
    };
    struct Question
    {
        QString title;
        QString text;
    };

    void setDownloadText(const QString& text, bool paintNow) override
    {
        texts.push_back({text, paintNow});
    }
    // Answers without a window. While answerYes is false the question counts as declined, and the
    // chain goes on to the downloads.
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions.push_back({title, text});
        return answerYes;
    }
    // Notes the call and returns, so the test process lives on and can look at what the hand-over
    // left behind.
    void endWithoutShutDown() override { ended = true; }
    // The reference lets the client count in place, and lets a test put a start value into stats
    // before the check.
    common::UsageStats& usageStats() override { return stats; }
    void updateEnded(UpdateOutcome outcome) override { outcomes.push_back(outcome); }

    QStringList textList() const
    {
        QStringList list;
        for (const Text& t : texts) {
            list.append(t.text);
        }
        return list;
    }

    std::vector<Text> texts;
    std::vector<Question> questions;
    // Gets one entry for each reported end, so comparing the whole vector also shows that a chain
    // did not report twice.
    std::vector<UpdateOutcome> outcomes;
    bool answerYes = false;
    bool ended = false;
    common::UsageStats stats;
};

// Stands for a line of the server list as well as a line of the local record. Both have the same
// quoted form, so one vector can feed versionFile and recordOf.
struct Entry
{
    QString name;
    QString stamp;
};

// Holds the server, the signed release and the fakes for one test. No transfer starts before a
// test asks for it, which leaves room to prepare server files, local record and limits.
class UpdateClientTest : public testing::Test
{
protected:
    // The client finds the password in the environment, so it is set before a client exists.
    // TearDown removes it, because the variable belongs to the process and would otherwise still
    // be there for later tests.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        qputenv(common::kUpdatePasswordVariable, server.password().toUtf8());
    }
    void TearDown() override { qunsetenv(common::kUpdatePasswordVariable); }

    // Builds the client from the fixture's present values; a later change to minimumRate,
    // deadlineSlackMs or the release's key does not reach it. Calling it again replaces the
    // client, which gives each case of a table a fresh one.
    void makeClient(bool withKey = true)
    {
        UpdateEnvironment env;
        env.programFolder = folder.programFolder();
        env.workFolder = folder.workFolder();
        env.ownVersion = QString::fromLatin1(kOwnVersion);
        env.server = server.address();
        env.publicKey = withKey ? release.publicKey() : QString();
        // The clock is lent by pointer and belongs to folder, which must outlive the client.
        // Expiry is judged by this clock, so the result does not depend on the day the tests run.
        env.clock = &folder.clock();
        env.minimumRate = minimumRate;
        env.deadlineSlackMs = deadlineSlackMs;
        client = std::make_unique<UpdateClient>(env, ui, launcher);
        for (transfer::Inet* inet : {&client->Inet1(), &client->Inet3(), &client->Inet6()}) {
            inet->setTimeouts({5000, 2000});
        }
    }

    // Puts a file on the server under /Software/Velmaro + name, listed in the signed manifest
    // (or not, with `sign` false).
    void publish(const QString& name, const QByteArray& bytes, bool sign = true)
    {
        // ASSERT_TRUE returns from the function it stands in. A failure here marks the test as
        // failed and leaves this helper, but the test body carries on; the macro also requires the
        // helper to return void.
        ASSERT_TRUE(sign ? release.publish(name, bytes) : release.serveUnlisted(name, bytes));
    }

    // Items are put between quotes without escaping, so a name or stamp that contains a quote
    // cannot be made here. The default description has a comma, which stays part of its item only
    // because of the quotes.
    static QByteArray versionFile(const QString& label,
                                  const std::vector<Entry>& entries = {},
                                  const QString& description = u"correzioni, nuovi dati"_s)
    {
        QString text = u"\""_s + label + u"\",\""_s + description + u"\"\r\n"_s;
        for (const Entry& e : entries) {
            text += u"\""_s + e.name + u"\",\""_s + e.stamp + u"\"\r\n"_s;
        }
        return text.toUtf8();
    }

    // The version file, and the signed manifest announcing `label` as its version.
    void offer(const QString& label, const std::vector<Entry>& entries = {})
    {
        // Signing comes last because changes to the manifest in memory reach the server with it.
        // Edits that a test made before this call are signed along.
        ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, versionFile(label, entries)));
        release.manifest().version = label;
        ASSERT_TRUE(release.sign());
    }

    // Downloads left in the work folder or the program folder.
    QStringList leftovers() const
    {
        return (folder.workEntries() + folder.entries()).filter(u".tmp"_s);
    }

    // Runs a check (or whatever is already running) until every transfer of the chain is over.
    void runCheck(bool start = true)
    {
        // A test that has called ControlliInternet itself passes false and only waits.
        if (start) {
            client->ControlliInternet();
        }
        // The chain passes from one Inet to another, so a single idle one proves nothing, and the
        // live update flag covers the run through the files. The wait turns the event loop,
        // without which no transfer state would arrive, and gives up after 60 seconds.
        const bool ended = QTest::qWaitFor(
            [this] {
                return !client->Inet1().isBusy() && !client->Inet3().isBusy()
                       && !client->Inet6().isBusy() && !client->isLiveUpdateRunning();
            },
            60000);
        ASSERT_TRUE(ended) << "the chain did not end";
    }

    QByteArray record() const { return folder.read(u"liveupdate.txt"_s); }

    // Gives the expected record byte for byte, in the order passed in. Comparing bytes instead of
    // parsed entries also catches changed order or line ends.
    static QByteArray recordOf(const std::vector<Entry>& entries)
    {
        QByteArray text;
        for (const Entry& e : entries) {
            text += "\"" + e.name.toUtf8() + "\",\"" + e.stamp.toUtf8() + "\"\r\n";
        }
        return text;
    }

    // The order of these members matters. Server and release are built from the folder's path, so
    // folder comes first; client comes last and is destroyed first, while the clock, ui and
    // launcher it was given still exist.
    TestProgramFolder folder;
    LocalFtpServer server{folder.serverRoot()};
    SignedRelease release{folder.serverRoot()};
    // These defaults keep the deadline out of the way of tests that slow the server down for
    // another purpose. A test of the deadline itself tightens both.
    qint64 minimumRate = common::Settings::kDefaultMinimumRate;
    qint64 deadlineSlackMs = 60000;
    FakeUi ui;
    FakeProcessLauncher launcher;
    std::unique_ptr<UpdateClient> client;
};

// Labels are compared as text. "1.00.4" is above "1.00.31" at the sixth character, where '4' beats
// '3', while "1.00.30" loses at the seventh in spite of its later date. Without a greater number
// the chain goes straight to the live update.
TEST_F(UpdateClientTest, QuestionOnlyForAGreaterVersionNumber)
{
    struct Case
    {
        QString label;
        bool asked;
        const char* why;
    };
    const Case cases[] = {
        {u"1.00.32 del 01/01/2014"_s, true, "the next release"},
        {u"1.00.31 del 01/01/2014"_s, false, "the same number with another date"},
        {u"1.00.4"_s, true, "six characters, greater as text"},
        {u"1.00.30 del 01/01/2099"_s, false, "an older number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Assigning empties the fake but leaves the object at its address, so a client that was
        // given ui before would still report to the right place.
        ui = FakeUi();
        offer(c.label);
        makeClient();
        runCheck();
        // The size must hold before questions[0] is read below, hence the ASSERT. A declined
        // question leaves -1 in NewVersionDeclined, no question leaves 0.
        ASSERT_EQ(ui.questions.size(), c.asked ? 1U : 0U);
        EXPECT_EQ(client->NewVersionDeclined(), c.asked ? -1 : 0);
        if (c.asked) {
            EXPECT_EQ(ui.questions[0].title, u"Aggiornamento"_s);
            EXPECT_EQ(ui.questions[0].text,
                      u"E' stata rilevata su internet una versione più aggiornata ("_s + c.label
                          + u").\n\rDescrizione aggiornamento: correzioni, nuovi dati\n\r"
                            "Eseguire il download adesso?"_s);
        } else {
            // The live update ran: an empty server list and no declined version.
            EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
        }
        // The accepted version file is kept whether or not a question was asked, and neither path
        // starts another process.
        EXPECT_EQ(folder.read(u"lastupdate.txt"_s), server.read(u"Software/velmaro.txt"_s));
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_TRUE(launcher.starts().empty());
    }
}

// The list also names a pending file that the server could deliver. Since no text appears and the
// file is not requested, Yes must have ended the chain right after the check.
TEST_F(UpdateClientTest, YesHandsOverToDownloaderAndEndsAtOnce)
{
    offer(u"1.00.32 del 01/01/2014"_s, {{u"\\Database.mdb"_s, u"2"_s}});
    publish(u"\\Database.mdb"_s, "db");
    // With old content in place, the comparison at the end proves a replacement and not just a
    // first write.
    ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, "old"));
    ui.answerYes = true;
    makeClient();
    runCheck();

    ASSERT_EQ(launcher.count(), 1);
    EXPECT_EQ(launcher.starts()[0].program,
              QDir::toNativeSeparators(folder.path(u"Downloader.exe"_s)));
    EXPECT_EQ(launcher.starts()[0].arguments, QStringList{u"Velmaro"_s});
    EXPECT_TRUE(ui.ended);
    EXPECT_TRUE(ui.texts.empty()) << "no live update after the hand-over";
    // The order counts too: version file, manifest, signature. The question comes after these
    // three, so it is based on a manifest that was accepted.
    EXPECT_EQ(server.retrieved(),
              (QStringList{u"Software/velmaro.txt"_s, u"Software/velmaro.json"_s,
                           u"Software/velmaro.json.sig"_s}));
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), server.read(u"Software/velmaro.txt"_s));
    EXPECT_EQ(client->lastOutcome(), UpdateOutcome::HandedOver);
}

// When the downloader cannot be started, Yes continues as if it had been No: the program stays
// open, NewVersionDeclined is -1 and the executable is fetched by the client itself.
TEST_F(UpdateClientTest, YesWithoutAStartableDownloaderFetchesTheVersionInTheBackground)
{
    offer(u"1.00.32 del 01/01/2014"_s);
    publish(u"/Velmaro.exe"_s, "MZ new program");
    ui.answerYes = true;
    launcher.setSucceeds(false);
    makeClient();
    runCheck();
    EXPECT_FALSE(ui.ended);
    EXPECT_EQ(client->NewVersionDeclined(), -1);
    EXPECT_EQ(folder.read(u"newversion.exe"_s), "MZ new program");
}

// After No the data files come first and the executable last. The panel counts the one data file,
// the statistics count both downloads: 12 bytes and 300000 bytes make 0.300012 MB.
TEST_F(UpdateClientTest, NoFetchesTheFilesThenTheNewExecutable)
{
    const QByteArray exe(300000, 'E');
    offer(u"1.00.32 del 01/01/2014"_s, {{u"\\Database.mdb"_s, u"2014-01-01"_s}});
    publish(u"\\Database.mdb"_s, "new database");
    publish(u"/Velmaro.exe"_s, exe);
    makeClient();
    runCheck();

    EXPECT_EQ(client->NewVersionDeclined(), -1);
    EXPECT_EQ(folder.read(u"Database.mdb"_s), "new database");
    EXPECT_EQ(folder.read(u"newversion.exe"_s), exe);
    // The text for the new version is absent, because the panel already shows the file count; it
    // appears when no file is pending, as in NothingToFetchWithADeclinedVersion.
    EXPECT_EQ(ui.textList(), (QStringList{u"rilevato 1 file da aggiornare, inizio download..."_s,
                                          u"download file 1 di 1 completato (\\database.mdb)"_s,
                                          u"download files completato"_s}));
    EXPECT_EQ(ui.stats.DownloadedFiles, 2);
    EXPECT_FLOAT_EQ(ui.stats.DownloadedMegabytes, static_cast<float>(12 + 300000) / 1000000.0F);
    EXPECT_EQ(leftovers(), QStringList());
    // Starter finds the program with the signed list that names it.
    EXPECT_EQ(folder.read(u"newversion.json"_s), server.read(u"Software/velmaro.json"_s));
    EXPECT_EQ(folder.read(u"newversion.json.sig"_s), server.read(u"Software/velmaro.json.sig"_s));
    // The state file keeps the serial of the accepted manifest, here 1, against which the next
    // manifest is measured.
    EXPECT_EQ(folder.read(u"release.state"_s), "1\n");
    EXPECT_EQ(ui.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Done});
}

TEST_F(UpdateClientTest, DownloadedMegabytesAreRoundedToSingleOnce)
{
    // 0.001 MB already counted plus 23 bytes: adding two singles would give 0.00102300011.
    ui.stats.DownloadedMegabytes = 0.001F;
    // The label has the program's own number, so no executable is fetched and the 23 bytes are the
    // whole addition.
    offer(u"1.00.31"_s, {{u"\\a.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, QByteArray(23, 'a'));
    makeClient();
    runCheck();
    ASSERT_EQ(ui.stats.DownloadedFiles, 1);
    // The sum is formed in double and rounded to float once, and the comparison is exact. The last
    // check guards the chosen numbers: if both ways of adding gave the same float, the test could
    // not tell them apart.
    EXPECT_EQ(ui.stats.DownloadedMegabytes,
              static_cast<float>(static_cast<double>(0.001F) + 23.0 / 1000000.0));
    EXPECT_NE(ui.stats.DownloadedMegabytes, 0.001F + static_cast<float>(23.0 / 1000000.0));
}

// An empty list does not end the chain when a version was declined. The new-version text takes the
// place of the file count, the closing text stays the same, and the executable counts as one
// download.
TEST_F(UpdateClientTest, NothingToFetchWithADeclinedVersion)
{
    offer(u"1.00.32 del 01/01/2014"_s);
    publish(u"/Velmaro.exe"_s, "MZ");
    makeClient();
    runCheck();
    EXPECT_EQ(ui.textList(),
              (QStringList{u"download nuova versione..."_s, u"download files completato"_s}));
    EXPECT_EQ(folder.read(u"newversion.exe"_s), "MZ");
    EXPECT_EQ(ui.stats.DownloadedFiles, 1);
}

// Each case offers 1.00.32 and gives one reason to refuse the program. "MZ evil" has 7 bytes just
// like the listed "MZ good", so the size cannot give it away and the content has to; 200000 bytes
// against 7 is the case for the size.
TEST_F(UpdateClientTest, NewExecutableThatIsNotTheListedOneIsNeverWritten)
{
    struct Case
    {
        const char* why;
        bool listed;
        QByteArray served;
        QString listedVersion; // empty: the manifest's
        bool withKey;
    };
    const Case cases[] = {
        {"other bytes on the server", true, "MZ evil", QString(), true},
        {"more bytes than listed", true, QByteArray(200000, 'M'), QString(), true},
        {"not in the manifest", false, "MZ good", QString(), true},
        // A known-vulnerable older build must never come back through a "newer" offer.
        {"an older program under a newer offer", true, "MZ good", u"1.00.30"_s, true},
        {"the running version again", true, "MZ good", u"1.00.31"_s, true},
        {"no key configured", true, "MZ good", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ui = FakeUi();
        // The manifest lives on through the loop. Without clearing it, the entry from an earlier
        // case would still list the program in the case that needs it unlisted.
        release.manifest().files.clear();
        if (c.listed) {
            ASSERT_TRUE(release.list(u"\\Velmaro.exe"_s, "MZ good", common::FileKind::Program));
            // Set between list and offer, so that offer signs the changed entry. The file has a
            // version of its own beside the manifest's: 1.00.30 here is below the running 1.00.31
            // although the manifest announces 1.00.32.
            release.manifest().files.back().version = c.listedVersion;
        }
        ASSERT_TRUE(release.serveUnlisted(u"/Velmaro.exe"_s, c.served));
        offer(u"1.00.32 del 01/01/2014"_s);
        makeClient(c.withKey);
        runCheck();
        // The manifest copy is missing too, since it has a use only beside the program it lists.
        EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
        EXPECT_FALSE(folder.exists(u"newversion.json"_s));
        EXPECT_EQ(ui.stats.DownloadedFiles, 0);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(UpdateClientTest, ProgramListedAsNewerIsFetchedWithItsManifest)
{
    publish(u"/Velmaro.exe"_s, "MZ good");
    // A mark left by an earlier version; the check at the end expects the new download to remove
    // it.
    ASSERT_TRUE(folder.write(u"newversion.failed"_s, "1"));
    offer(u"1.00.32 del 01/01/2014"_s);
    makeClient();
    runCheck();
    EXPECT_EQ(folder.read(u"newversion.exe"_s), "MZ good");
    // The downloaded program has to be startable, so its owner needs the execute permission.
    EXPECT_TRUE(QFile::permissions(folder.path(u"newversion.exe"_s)) & QFileDevice::ExeOwner);
    // A fresh version is a fresh attempt for Starter.
    EXPECT_FALSE(folder.exists(u"newversion.failed"_s));
}

// Also the three-file case whose second file is \Database.mdb.
TEST_F(UpdateClientTest, MissingRecordIsCreatedAndFilledInServerOrder)
{
    const std::vector<Entry> entries{{u"\\Modelli\\Excel\\Velmaro.xls"_s, u"1"_s},
                                     {u"\\Database.mdb"_s, u"3"_s},
                                     {u"\\Leggimi.txt"_s, u"7"_s}};
    offer(u"1.00.31 del 29/06/2013"_s, entries);
    // Published in another order than listed, so the order seen in the record and the texts can
    // only come from the server list.
    publish(u"\\Database.mdb"_s, "A");
    publish(u"\\Modelli\\Excel\\Velmaro.xls"_s, "BB");
    publish(u"\\Leggimi.txt"_s, "CCC");
    ASSERT_TRUE(folder.makeFolder(u"Modelli/Excel"_s));
    makeClient();
    runCheck();

    EXPECT_EQ(record(), recordOf(entries));
    EXPECT_EQ(folder.read(u"Modelli/Excel/Velmaro.xls"_s), "BB");
    EXPECT_EQ(ui.textList(),
              (QStringList{u"rilevati 3 files da aggiornare, inizio download..."_s,
                           u"download file 1 di 3 completato (\\modelli\\excel\\velmaro.xls)"_s,
                           u"download file 2 di 3 completato (\\database.mdb)"_s,
                           u"download file 3 di 3 completato (\\leggimi.txt)"_s,
                           u"download files completato"_s}));
    // Completion texts are painted at once, the others at the next repaint.
    EXPECT_FALSE(ui.texts.front().paintNow);
    EXPECT_TRUE(ui.texts[1].paintNow);
    EXPECT_FALSE(ui.texts.back().paintNow);
    // The contents are 1, 2 and 3 bytes long, which gives the 6 bytes below.
    EXPECT_EQ(ui.stats.DownloadedFiles, 3);
    EXPECT_FLOAT_EQ(ui.stats.DownloadedMegabytes, 6.0F / 1000000.0F);

    // A second check finds everything current.
    ui = FakeUi();
    // The same client checks again, so it has to go by the record that the first run wrote.
    runCheck();
    EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
}

TEST_F(UpdateClientTest, StampsDecideWhatIsFetched)
{
    ASSERT_TRUE(folder.write(u"liveupdate.txt"_s, recordOf({{u"\\Equal.dat"_s, u"5"_s},
                                                            {u"\\Older.dat"_s, u"4"_s},
                                                            {u"\\Newer.dat"_s, u"9"_s},
                                                            {u"\\case.dat"_s, u"5"_s}})));
    offer(u"1.00.31"_s, {{u"\\Equal.dat"_s, u"5"_s},
                         {u"\\Older.dat"_s, u"5"_s},
                         {u"\\Newer.dat"_s, u"5"_s},
                         {u"\\Case.dat"_s, u"5"_s}});
    for (const QString& name :
         {u"\\Equal.dat"_s, u"\\Older.dat"_s, u"\\Newer.dat"_s, u"\\Case.dat"_s}) {
        publish(name, name.toUtf8());
    }
    makeClient();
    runCheck();

    // The full list of retrieved paths shows that current files are not even requested, not merely
    // left uninstalled.
    EXPECT_EQ(server.retrieved(),
              (QStringList{u"Software/velmaro.txt"_s, u"Software/velmaro.json"_s,
                           u"Software/velmaro.json.sig"_s, u"Software/Velmaro/Older.dat"_s,
                           u"Software/Velmaro/Case.dat"_s}));
    // The smaller stamp is raised in its old place; the name differing in case is a new line.
    EXPECT_EQ(record(), recordOf({{u"\\Equal.dat"_s, u"5"_s},
                                  {u"\\Older.dat"_s, u"5"_s},
                                  {u"\\Newer.dat"_s, u"9"_s},
                                  {u"\\case.dat"_s, u"5"_s},
                                  {u"\\Case.dat"_s, u"5"_s}}));
    EXPECT_EQ(ui.textList().front(), u"rilevati 2 files da aggiornare, inizio download..."_s);
}

TEST_F(UpdateClientTest, TwelvePendingFiles)
{
    std::vector<Entry> entries;
    for (int i = 1; i <= 12; ++i) {
        entries.push_back({u"\\Dati\\f"_s + QString::number(i) + u".dat"_s, u"1"_s});
        publish(entries.back().name, QByteArray::number(i));
    }
    ASSERT_TRUE(folder.makeFolder(u"Dati"_s));
    offer(u"1.00.31"_s, entries);
    makeClient();
    runCheck();
    const QStringList texts = ui.textList();
    // One text for the count, twelve for the files and one at the end make 14, so index 12 is the
    // twelfth file. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(texts.size(), 14);
    EXPECT_EQ(texts.front(), u"rilevati 12 files da aggiornare, inizio download..."_s);
    EXPECT_EQ(texts[12], u"download file 12 di 12 completato (\\dati\\f12.dat)"_s);
    EXPECT_EQ(folder.read(u"Dati/f12.dat"_s), "12");
    EXPECT_EQ(record(), recordOf(entries));
}

// A target that cannot be replaced costs that file alone. It still gets its "completato" text, so
// the numbering runs on to 3 of 3, but it gets no record line and is not counted, which leaves it
// due at the next check.
TEST_F(UpdateClientTest, UnreplaceableTargetIsDiscardedAndTheRestGoesOn)
{
    offer(u"1.00.31"_s,
          {{u"\\a.dat"_s, u"1"_s}, {u"\\Database.mdb"_s, u"1"_s}, {u"\\c.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, "a");
    publish(u"\\Database.mdb"_s, "the new database");
    publish(u"\\c.dat"_s, "c");
    ASSERT_TRUE(folder.makeFolder(u"Database.mdb"_s)); // cannot be replaced, like a file held open
    ASSERT_TRUE(folder.write(u"liveupdate.txt"_s, QByteArray()));
    makeClient();
    runCheck();

    const QStringList texts = ui.textList();
    // The six texts are the count, file 1, the discard, file 2, file 3 and the end.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[2], u"file scartato, file aperto..."_s);
    EXPECT_TRUE(ui.texts[2].paintNow);
    EXPECT_EQ(texts[3], u"download file 2 di 3 completato (\\database.mdb)"_s);
    EXPECT_EQ(texts[5], u"download files completato"_s);
    EXPECT_EQ(record(), recordOf({{u"\\a.dat"_s, u"1"_s}, {u"\\c.dat"_s, u"1"_s}}));
    EXPECT_EQ(folder.read(u"c.dat"_s), "c");
    EXPECT_EQ(ui.stats.DownloadedFiles, 2);
    EXPECT_TRUE(QFileInfo(folder.path(u"Database.mdb"_s)).isDir());
}

// Here the discarded file is also the last one, so removing its download cannot be left to the
// handling of a following file.
TEST_F(UpdateClientTest, DiscardedTargetLeavesNoDownloadBehind)
{
    offer(u"1.00.31"_s, {{u"\\Database.mdb"_s, u"1"_s}});
    publish(u"\\Database.mdb"_s, "the new database");
    ASSERT_TRUE(folder.makeFolder(u"Database.mdb"_s));
    makeClient();
    runCheck();
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(record(), QByteArray());
}

// A signed file served under another name, kind or size, or listed for a file the live update
// must never write, is not installed; the rest goes on.
TEST_F(UpdateClientTest, OnlyFilesAsTheManifestListsThemAreInstalled)
{
    // Of these eight entries, unlisted.dat, program.dat, Settings.ini and Starter.exe drop out
    // before any download, by the manifest or by their names. The remaining four make the count in
    // the first text, and three of them are found out by their bytes.
    offer(u"1.00.31"_s, {{u"\\tampered.dat"_s, u"1"_s},
                         {u"\\unlisted.dat"_s, u"1"_s},
                         {u"\\truncated.dat"_s, u"1"_s},
                         {u"\\longer.dat"_s, u"1"_s},
                         {u"\\program.dat"_s, u"1"_s},
                         {u"\\Settings.ini"_s, u"1"_s},
                         {u"\\Starter.exe"_s, u"1"_s},
                         {u"\\good.dat"_s, u"1"_s}});
    publish(u"\\tampered.dat"_s, "original");
    publish(u"\\unlisted.dat"_s, "signed once, served under another name", false);
    // Both contents have 8 bytes and differ in the first character, so only a check of the content
    // notices. The next two cases differ in size instead: 9 bytes for 17 listed, and 500000 for 5.
    ASSERT_TRUE(release.serveUnlisted(u"\\tampered.dat"_s, "0riginal"));
    publish(u"\\truncated.dat"_s, "the whole content");
    ASSERT_TRUE(release.serveUnlisted(u"\\truncated.dat"_s, "the whole"));
    publish(u"\\longer.dat"_s, "short");
    ASSERT_TRUE(release.serveUnlisted(u"\\longer.dat"_s, QByteArray(500000, 'L')));
    ASSERT_TRUE(release.list(u"\\program.dat"_s, "MZ", common::FileKind::Program));
    ASSERT_TRUE(release.serveUnlisted(u"\\program.dat"_s, "MZ"));
    // Even a signed manifest cannot make the live update replace the settings or a program.
    publish(u"\\Settings.ini"_s, "[update]\npublic_key=\n");
    // Listed as data, so its kind would let it pass and the name has to stop it. For program.dat
    // it is the other way round: the name is harmless and the kind is not.
    ASSERT_TRUE(release.list(u"\\Starter.exe"_s, "MZ", common::FileKind::Data));
    ASSERT_TRUE(release.serveUnlisted(u"\\Starter.exe"_s, "MZ"));
    publish(u"\\good.dat"_s, "good");
    // An installed file must survive a refused replacement, so the new bytes have to be checked
    // before the old ones are touched.
    ASSERT_TRUE(folder.write(u"tampered.dat"_s, "installed before"));
    const QByteArray settings = folder.read(u"Settings.ini"_s);
    makeClient();
    runCheck();

    EXPECT_EQ(folder.read(u"tampered.dat"_s), "installed before");
    for (const QString& name : {u"unlisted.dat"_s, u"truncated.dat"_s, u"longer.dat"_s,
                                u"program.dat"_s, u"Starter.exe"_s}) {
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    }
    EXPECT_EQ(folder.read(u"Settings.ini"_s), settings);
    EXPECT_EQ(folder.read(u"good.dat"_s), "good");
    EXPECT_EQ(record(), recordOf({{u"\\good.dat"_s, u"1"_s}}));
    const QStringList texts = ui.textList();
    ASSERT_EQ(texts.size(), 9) << texts.join(u" | "_s).toStdString();
    EXPECT_EQ(texts[0], u"rilevati 4 files da aggiornare, inizio download..."_s);
    // Each discard is followed by the "completato" text of the same file, which puts the discards
    // at 1, 3 and 5, the good file at 7 and the closing text at 8.
    for (int i : {1, 3, 5}) {
        EXPECT_EQ(texts[i], u"file scartato, firma non valida..."_s) << i;
        EXPECT_TRUE(ui.texts[static_cast<std::size_t>(i)].paintNow);
    }
    EXPECT_EQ(texts[7], u"download file 4 di 4 completato (\\good.dat)"_s);
    EXPECT_EQ(ui.stats.DownloadedFiles, 1);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_FALSE(server.retrieved().contains(u"Software/Velmaro/unlisted.dat"_s));
    EXPECT_FALSE(server.retrieved().contains(u"Software/Velmaro/Settings.ini"_s));
}

// Without a key no signature can be confirmed, so a manifest that is otherwise in order is
// rejected. That happens before the question and before any data file is requested.
TEST_F(UpdateClientTest, NothingIsInstalledWithoutAKey)
{
    offer(u"1.00.32"_s, {{u"\\Database.mdb"_s, u"1"_s}});
    publish(u"\\Database.mdb"_s, "db");
    makeClient(false);
    runCheck();
    EXPECT_FALSE(folder.exists(u"Database.mdb"_s));
    EXPECT_EQ(ui.textList(), QStringList{u"aggiornamento rifiutato: firma non valida"_s});
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_FALSE(server.retrieved().contains(u"Software/Velmaro/Database.mdb"_s));
}

// A manifest that is not accepted means no update this time; the panel says why.
TEST_F(UpdateClientTest, RejectedManifestsInstallNothingAndSayWhy)
{
    // Made once outside the table. Its secret key signs a manifest that the client then checks
    // with the public key of the release.
    const common::SigningKeys stranger = common::generateSigningKeys();
    struct Case
    {
        const char* why;
        std::function<void(SignedRelease&, TestProgramFolder&)> setUp;
        QString text;
    };
    const Case cases[] = {
        {"a lower serial than the last accepted",
         [](SignedRelease& r, TestProgramFolder& f) {
             // Serial 4 stands against a stored 5. The state file is written here because the loop
             // removes it before each case.
             r.manifest().serial = 4;
             ASSERT_TRUE(f.write(u"release.state"_s, "5\n"));
             ASSERT_TRUE(r.sign());
         },
         u"aggiornamento rifiutato: elenco dei file più vecchio di quello già installato"_s},
        // The injected clock stands at 2026-06-01T10:00:00Z.
        {"expired an hour ago",
         [](SignedRelease& r, TestProgramFolder&) {
             // This is 09:00:00 UTC on the day of the injected clock, one hour before its time.
             r.manifest().expiresUtcSeconds = 1780304400;
             ASSERT_TRUE(r.sign());
         },
         u"aggiornamento rifiutato: elenco dei file scaduto"_s},
        {"for another product",
         [](SignedRelease& r, TestProgramFolder&) {
             r.manifest().product = u"Kimu"_s;
             ASSERT_TRUE(r.sign());
         },
         u"aggiornamento rifiutato: elenco dei file di un altro prodotto"_s},
        {"signed with another key",
         [&stranger](SignedRelease& r, TestProgramFolder&) {
             ASSERT_TRUE(r.signWith(stranger.secretKey));
         },
         u"aggiornamento rifiutato: firma non valida"_s},
        {"no manifest on the server",
         [this](SignedRelease& r, TestProgramFolder&) {
             // A missing manifest is treated like one with a wrong signature and gives the same
             // text. The lambda needs this to reach the fixture's server.
             ASSERT_TRUE(server.remove(r.manifestPath()));
         },
         u"aggiornamento rifiutato: firma non valida"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, "previous"));
        // The first case stores serial 5. If it stayed, later cases with a lower serial could be
        // rejected for that and not for their own reason.
        QFile::remove(folder.path(u"release.state"_s));
        ui = FakeUi();
        // A new release takes back the changes to serial, expiry and product made by the case
        // before. The client is built further down and so gets the key of this release.
        release = SignedRelease(folder.serverRoot());
        ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s,
                               versionFile(u"1.00.32"_s, {{u"\\Database.mdb"_s, u"1"_s}})));
        publish(u"\\Database.mdb"_s, "db");
        release.manifest().version = u"1.00.32"_s;
        publish(u"/Velmaro.exe"_s, "MZ");
        // Comes after everything is published and signed, so the change made by the case is the
        // one thing that separates it from a valid update.
        c.setUp(release, folder);
        makeClient();
        runCheck();
        EXPECT_EQ(ui.textList(), QStringList{c.text});
        EXPECT_EQ(ui.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Rejected});
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_FALSE(folder.exists(u"Database.mdb"_s));
        EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
        // The downloaded version file replaces the old one only after its manifest was accepted,
        // so a rejected update leaves no trace of the offered version.
        EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// Two ways a transfer could go on too long. The first file sends 20000000 bytes where 10 are
// listed, so the listed size has to stop it; the second keeps to its size but is too slow, so time
// has to stop it.
TEST_F(UpdateClientTest, EndlessDataAndATrickleEndWithinTheirLimits)
{
    offer(u"1.00.31"_s, {{u"\\endless.dat"_s, u"1"_s}, {u"\\slow.dat"_s, u"1"_s}});
    publish(u"\\endless.dat"_s, "ten bytes!");
    ASSERT_TRUE(release.serveUnlisted(u"\\endless.dat"_s, QByteArray(20'000'000, 'E')));
    publish(u"\\slow.dat"_s, QByteArray(200000, 'S'));
    LocalFtpServer::Behaviour trickle;
    trickle.rateBytesPerSecond = 2000;
    // Limits the slow rate to this one path, so that the check and the first file run at full
    // speed. At 2000 bytes a second its 200000 bytes would take 100 seconds, against 0.2 seconds
    // plus 1 second of slack.
    trickle.onlyPath = u"Software/Velmaro/slow.dat"_s;
    server.setBehaviour(trickle);
    minimumRate = 1'000'000; // 200000 bytes may take 0.2 s
    deadlineSlackMs = 1000;
    makeClient();
    runCheck();

    EXPECT_FALSE(folder.exists(u"endless.dat"_s));
    EXPECT_FALSE(folder.exists(u"slow.dat"_s));
    EXPECT_EQ(record(), QByteArray());
    EXPECT_EQ(ui.textList().back(), u"download interrotto"_s);
    EXPECT_EQ(ui.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Interrupted});
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(ui.stats.DownloadedFiles, 0);
}

TEST_F(UpdateClientTest, HostileNamesAreSkippedAndTheRestInstalls)
{
    // Files that a careless client would write outside the program folder.
    const QString outsideName =
        u"evil-"_s + QString::number(QCoreApplication::applicationPid()) + u".txt"_s;
    const QString outside = QDir(folder.root()).filePath(outsideName);
    // The server really holds files at the paths such names lead to. A missing local file
    // therefore proves that the name was refused and not that the download failed.
    ASSERT_TRUE(server.put(u"Software/"_s + outsideName, "evil"));
    ASSERT_TRUE(server.put(u"Software/Velmaro/C:/x"_s, "evil"));
    offer(u"1.00.31"_s, {{u"\\..\\"_s + outsideName, u"1"_s},
                         {u"\\..\\..\\evil.txt"_s, u"1"_s},
                         {u"\\C:\\x"_s, u"1"_s},
                         {u"\\/etc/passwd"_s, u"1"_s},
                         {u"\\good.dat"_s, u"1"_s}});
    publish(u"\\good.dat"_s, "good");
    makeClient();
    runCheck();

    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(folder.read(u"good.dat"_s), "good");
    EXPECT_EQ(record(), recordOf({{u"\\good.dat"_s, u"1"_s}}));
    EXPECT_EQ(server.retrieved(),
              (QStringList{u"Software/velmaro.txt"_s, u"Software/velmaro.json"_s,
                           u"Software/velmaro.json.sig"_s, u"Software/Velmaro/good.dat"_s}));
    EXPECT_EQ(ui.textList().front(), u"rilevato 1 file da aggiornare, inizio download..."_s);
    // A wider check than the one for the single name: no file of any name may lie directly in the
    // root.
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::Files), QStringList());
}

// The second line has a quote in its name and the third in its stamp. Were they installed, their
// record lines would not read back the same and the files would be due at each check, so they are
// left out of the count.
TEST_F(UpdateClientTest, EntriesTheRecordCannotHoldAreSkipped)
{
    // Unquoted items may carry a double quote, which a quoted record line would lose.
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s,
                           "\"1.00.31\",\"d\"\r\n\\a\"b.dat,1\r\n\\c.dat,2\"x\r\n"
                           "\"\\good.dat\",\"1\"\r\n"));
    // Both odd files are listed and served, so the quote is the one reason left for skipping them.
    publish(u"\\a\"b.dat"_s, "a");
    publish(u"\\c.dat"_s, "c");
    publish(u"\\good.dat"_s, "good");
    makeClient();
    runCheck();
    EXPECT_EQ(ui.textList().front(), u"rilevato 1 file da aggiornare, inizio download..."_s);
    EXPECT_EQ(record(), recordOf({{u"\\good.dat"_s, u"1"_s}}));

    // Nothing is fetched again at the next check.
    ui = FakeUi();
    // Only good.dat was recorded, and yet the second run reports everything as current, so skipped
    // entries do not count as pending.
    runCheck();
    EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
    EXPECT_EQ(ui.stats.DownloadedFiles, 0);
}

// A failed transfer ends the chain, unlike a discarded file, which lets it go on. What was
// installed before stays recorded, so the next check has less to do.
TEST_F(UpdateClientTest, FailedTransferEndsTheChainWithItsOutcome)
{
    offer(u"1.00.31"_s,
          {{u"\\a.dat"_s, u"1"_s}, {u"\\missing.dat"_s, u"1"_s}, {u"\\c.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, "a");
    // Listed in the manifest but not put on the server, so the entry counts as pending and its
    // transfer then fails.
    ASSERT_TRUE(release.list(u"\\missing.dat"_s, "m", common::FileKind::Data));
    publish(u"\\c.dat"_s, "c");
    makeClient();
    runCheck();
    // The first file stays installed and recorded; the chain stopped at the missing one.
    EXPECT_EQ(record(), recordOf({{u"\\a.dat"_s, u"1"_s}}));
    EXPECT_FALSE(folder.exists(u"c.dat"_s));
    EXPECT_EQ(ui.textList().back(), u"download interrotto"_s);
    EXPECT_EQ(ui.textList()[1], u"download file 1 di 3 completato (\\a.dat)"_s);
    EXPECT_EQ(leftovers(), QStringList());

    // The next check starts afresh from the records: the rest is pending again.
    publish(u"\\missing.dat"_s, "m");
    ui = FakeUi();
    // The first file is recorded by now, which leaves two of the three. No repair step is needed
    // between the runs.
    runCheck();
    EXPECT_EQ(ui.textList().front(), u"rilevati 2 files da aggiornare, inizio download..."_s);
    EXPECT_EQ(folder.read(u"c.dat"_s), "c");
}

// The server starts without a version file, so the first transfer fails. The same client is then
// used again, which also shows that a failed check does not block the next one.
TEST_F(UpdateClientTest, MissingOrShortVersionFileChangesNothing)
{
    ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, "previous"));
    makeClient();
    runCheck();
    EXPECT_TRUE(ui.texts.empty());
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");
    EXPECT_EQ(client->lastOutcome(), UpdateOutcome::Unreachable);

    // A version file of one item counts as a failed check.
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "\"1.00.32\"\r\n"));
    // The transfer succeeds this time, but a single item lacks the description, and the old
    // lastupdate.txt must stay as it is.
    runCheck();
    EXPECT_TRUE(ui.texts.empty());
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");
    EXPECT_EQ(leftovers(), QStringList());
}

// The new content has to be complete before the old file is touched, so breaking off in the middle
// must leave "old" in place and no record line.
TEST_F(UpdateClientTest, ServerStoppedMidTransferInstallsNothing)
{
    const QByteArray big(3000000, 'D');
    offer(u"1.00.31"_s, {{u"\\Database.mdb"_s, u"2"_s}});
    publish(u"\\Database.mdb"_s, big);
    ASSERT_TRUE(folder.write(u"Database.mdb"_s, "old"));
    LocalFtpServer::Behaviour slow;
    // At this rate the 3000000 bytes take about 5 seconds, long enough to stop the server while
    // they are on their way.
    slow.rateBytesPerSecond = 600000;
    server.setBehaviour(slow);
    makeClient();
    client->ControlliInternet();
    // Waits until part of the file is on disk. Stopping the server earlier would test a failed
    // connection and not a broken transfer.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return client->Inet3().isBusy() && QFileInfo(client->currentDownloadFile()).size() > 0;
        },
        20000));
    server.kill();
    runCheck(false);
    EXPECT_EQ(folder.read(u"Database.mdb"_s), "old");
    EXPECT_EQ(record(), QByteArray());
    EXPECT_EQ(ui.stats.DownloadedFiles, 0);
    EXPECT_EQ(ui.textList(), (QStringList{u"rilevato 1 file da aggiornare, inizio download..."_s,
                                          u"download interrotto"_s}));
    EXPECT_EQ(leftovers(), QStringList());
}

// A second check during the downloads would fetch the version file again and could start files
// twice. Both extra calls must leave the running chain alone, and the chain must still finish with
// both files.
TEST_F(UpdateClientTest, CheckDuringALiveUpdateIsDropped)
{
    offer(u"1.00.31"_s, {{u"\\a.dat"_s, u"1"_s}, {u"\\b.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, QByteArray(400000, 'a'));
    publish(u"\\b.dat"_s, "b");
    LocalFtpServer::Behaviour slow;
    // About one second for the first file, so the two calls below fall into its transfer.
    slow.rateBytesPerSecond = 400000;
    server.setBehaviour(slow);
    makeClient();
    client->ControlliInternet();
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->isLiveUpdateRunning(); }, 20000));
    client->ControlliInternet(); // from the menu, while the first file is on its way
    client->ControlliInternet();
    runCheck(false);
    // One request each for the version file and the first file shows that the extra calls were
    // dropped and not queued for later.
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 1);
    EXPECT_EQ(server.retrieved().count(u"Software/Velmaro/a.dat"_s), 1);
    EXPECT_EQ(record(), recordOf({{u"\\a.dat"_s, u"1"_s}, {u"\\b.dat"_s, u"1"_s}}));
    EXPECT_EQ(ui.textList().back(), u"download files completato"_s);
}

// The same rule at an earlier stage, when the live update has not begun and only the first
// transfer can hold off a second check.
TEST_F(UpdateClientTest, CheckWhileTheVersionFileIsOnItsWayIsDropped)
{
    offer(u"1.00.31"_s);
    makeClient();
    client->ControlliInternet();
    // No event loop runs between the two calls, so the end of the transfer cannot be noticed in
    // between and the second call is sure to meet a busy Inet1.
    EXPECT_TRUE(client->Inet1().isBusy());
    client->ControlliInternet(); // refused by the busy component, silently
    runCheck(false);
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 1);
    EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
}

// Two installations sharing one work folder each install only their own server's files.
TEST(UpdateClientShared, TwoLiveUpdatesInOneWorkFolderKeepTheirFilesApart)
{
    // Holds a complete set of folder, server, release and fakes, since two clients have to run
    // side by side. As in the fixture, folder is declared first because the others need its path,
    // and client last so that it goes first.
    struct Installation
    {
        explicit Installation(const QByteArray& content)
            : release(folder.serverRoot())
        {
            // EXPECT instead of ASSERT, because ASSERT returns from its function and cannot be
            // used in a constructor.
            EXPECT_TRUE(server.isRunning());
            EXPECT_TRUE(server.put(u"Software/velmaro.txt"_s,
                                   "\"1.00.31\",\"d\"\r\n\"\\x.txt\",\"1\"\r\n"));
            EXPECT_TRUE(release.publish(u"\\x.txt"_s, content));
            LocalFtpServer::Behaviour slow;
            // At this rate 150000 bytes take about 1.5 seconds, so the two downloads overlap in
            // the shared folder.
            slow.rateBytesPerSecond = 100000;
            server.setBehaviour(slow);
        }
        TestProgramFolder folder;
        LocalFtpServer server{folder.serverRoot()};
        SignedRelease release;
        FakeUi ui;
        FakeProcessLauncher launcher;
        std::unique_ptr<UpdateClient> client;
    };
    // Same name and size on both servers but another letter throughout, so one wrong byte would
    // show that the downloads got mixed up.
    Installation a(QByteArray(150000, 'A'));
    Installation b(QByteArray(150000, 'B'));
    // No keychain look-ups from two transfer threads at once.
    qputenv(common::kUpdatePasswordVariable, a.server.password().toUtf8());
    for (Installation* i : {&a, &b}) {
        UpdateEnvironment env;
        env.programFolder = i->folder.programFolder();
        // Both clients put their downloads into the work folder of the first installation, so the
        // names of those downloads must not collide.
        env.workFolder = a.folder.workFolder(); // shared
        env.ownVersion = QString::fromLatin1(kOwnVersion);
        env.server = i->server.address();
        env.publicKey = i->release.publicKey();
        i->client = std::make_unique<UpdateClient>(env, i->ui, i->launcher);
    }
    a.client->ControlliInternet();
    b.client->ControlliInternet();
    // Both chains run in the same event loop. An outcome other than None means that a chain has
    // ended, so the contents are compared only after both are through.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return a.client->lastOutcome() != UpdateOutcome::None
                   && b.client->lastOutcome() != UpdateOutcome::None;
        },
        60000));
    EXPECT_EQ(a.folder.read(u"x.txt"_s), QByteArray(150000, 'A'));
    EXPECT_EQ(b.folder.read(u"x.txt"_s), QByteArray(150000, 'B'));
    // Looks at the one folder that both clients used; each must have removed its own download.
    EXPECT_EQ(a.folder.workEntries(), QStringList());
    qunsetenv(common::kUpdatePasswordVariable);
}

} // namespace
} // namespace velmaro::update
