#include "velmaro/update/UpdateClient.h"

#include "common/Signature.h"
#include "common/UsageStats.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "transfer/Inet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace velmaro::update {
namespace {

using namespace Qt::StringLiterals;
using test_support::FakeProcessLauncher;
using test_support::LocalFtpServer;
using test_support::TestProgramFolder;

constexpr char kOwnVersion[] = "1.00.31 del 29/06/2013";

// Records what the window would show and answers the question as told.
class FakeUi final : public UpdateUi
{
public:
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
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions.push_back({title, text});
        return answerYes;
    }
    void endWithoutShutDown() override { ended = true; }
    common::UsageStats& usageStats() override { return stats; }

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
    bool answerYes = false;
    bool ended = false;
    common::UsageStats stats;
};

struct Entry
{
    QString name;
    QString stamp;
};

class UpdateClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        qputenv(common::kUpdatePasswordVariable, server.password().toUtf8());
    }
    void TearDown() override { qunsetenv(common::kUpdatePasswordVariable); }

    void makeClient(bool withKey = true)
    {
        UpdateEnvironment env;
        env.programFolder = folder.programFolder();
        env.workFolder = folder.workFolder();
        env.ownVersion = QString::fromLatin1(kOwnVersion);
        env.server = server.address();
        env.publicKey = withKey ? QString::fromLatin1(keys.publicKey.toBase64()) : QString();
        client = std::make_unique<UpdateClient>(env, ui, launcher);
        for (transfer::Inet* inet : {&client->Inet1(), &client->Inet3(), &client->Inet6()}) {
            inet->setTimeouts({5000, 2000});
        }
    }

    // Puts a file on the server under /Software/Velmaro + name, with its signature beside it.
    void publish(const QString& name, const QByteArray& bytes, bool sign = true)
    {
        const QString path = u"Software/Velmaro"_s + QString(name).replace(u'\\', u'/');
        ASSERT_TRUE(server.put(path, bytes));
        if (sign) {
            auto signature = common::signDetached(bytes, keys.secretKey);
            ASSERT_TRUE(signature);
            ASSERT_TRUE(server.put(path + u".sig"_s, *signature));
        }
    }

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

    void offer(const QString& label, const std::vector<Entry>& entries = {})
    {
        ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, versionFile(label, entries)));
    }

    // Runs a check (or whatever is already running) until every transfer of the chain is over.
    void runCheck(bool start = true)
    {
        if (start) {
            client->ControlliInternet();
        }
        const bool ended = QTest::qWaitFor(
            [this] {
                return !client->Inet1().isBusy() && !client->Inet3().isBusy()
                       && !client->Inet6().isBusy() && !client->isLiveUpdateRunning();
            },
            60000);
        ASSERT_TRUE(ended) << "the chain did not end";
    }

    QByteArray record() const { return folder.read(u"liveupdate.txt"_s); }

    static QByteArray recordOf(const std::vector<Entry>& entries)
    {
        QByteArray text;
        for (const Entry& e : entries) {
            text += "\"" + e.name.toUtf8() + "\",\"" + e.stamp.toUtf8() + "\"\r\n";
        }
        return text;
    }

    TestProgramFolder folder;
    LocalFtpServer server{folder.serverRoot()};
    common::SigningKeys keys = common::generateSigningKeys();
    FakeUi ui;
    FakeProcessLauncher launcher;
    std::unique_ptr<UpdateClient> client;
};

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
        ui = FakeUi();
        offer(c.label);
        makeClient();
        runCheck();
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
        EXPECT_EQ(folder.read(u"lastupdate.txt"_s), server.read(u"Software/velmaro.txt"_s));
        EXPECT_FALSE(folder.existsWork(u"velmaro.txt"_s));
        EXPECT_TRUE(launcher.starts().empty());
    }
}

TEST_F(UpdateClientTest, YesHandsOverToDownloaderAndEndsAtOnce)
{
    offer(u"1.00.32 del 01/01/2014"_s, {{u"\\Database.mdb"_s, u"2"_s}});
    publish(u"\\Database.mdb"_s, "db");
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
    EXPECT_EQ(server.retrieved(), QStringList{u"Software/velmaro.txt"_s});
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), server.read(u"Software/velmaro.txt"_s));
}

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
    EXPECT_EQ(ui.textList(), (QStringList{u"rilevato 1 file da aggiornare, inizio download..."_s,
                                          u"download file 1 di 1 completato (\\database.mdb)"_s,
                                          u"download files completato"_s}));
    EXPECT_EQ(ui.stats.DownloadedFiles, 2);
    EXPECT_FLOAT_EQ(ui.stats.DownloadedMegabytes, static_cast<float>(12 + 300000) / 1000000.0F);
    EXPECT_FALSE(folder.existsWork(u"velmaro.tmp"_s));
    EXPECT_FALSE(folder.existsWork(u"velmaro.tmp.sig"_s));
}

TEST_F(UpdateClientTest, DownloadedMegabytesAreRoundedToSingleOnce)
{
    // 0.001 MB already counted plus 23 bytes: adding two singles would give 0.00102300011.
    ui.stats.DownloadedMegabytes = 0.001F;
    offer(u"1.00.31"_s, {{u"\\a.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, QByteArray(23, 'a'));
    makeClient();
    runCheck();
    ASSERT_EQ(ui.stats.DownloadedFiles, 1);
    EXPECT_EQ(ui.stats.DownloadedMegabytes,
              static_cast<float>(static_cast<double>(0.001F) + 23.0 / 1000000.0));
    EXPECT_NE(ui.stats.DownloadedMegabytes, 0.001F + static_cast<float>(23.0 / 1000000.0));
}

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

TEST_F(UpdateClientTest, NewExecutableThatFailsItsCheckIsNeverWritten)
{
    struct Case
    {
        const char* why;
        bool sign;
        bool tamper;
        bool withKey;
    };
    const Case cases[] = {
        {"tampered on the server", true, true, true},
        {"no signature on the server", false, false, true},
        {"no key configured", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ui = FakeUi();
        server.remove(u"Software/Velmaro/Velmaro.exe.sig"_s);
        offer(u"1.00.32 del 01/01/2014"_s);
        publish(u"/Velmaro.exe"_s, "MZ good", c.sign);
        if (c.tamper) {
            ASSERT_TRUE(server.put(u"Software/Velmaro/Velmaro.exe"_s, "MZ evil"));
        }
        makeClient(c.withKey);
        runCheck();
        EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
        EXPECT_EQ(ui.stats.DownloadedFiles, 0);
        EXPECT_FALSE(folder.existsWork(u"velmaro.tmp"_s));
    }
}

// Also the three-file case whose second file is \Database.mdb.
TEST_F(UpdateClientTest, MissingRecordIsCreatedAndFilledInServerOrder)
{
    const std::vector<Entry> entries{{u"\\Modelli\\Excel\\Velmaro.xls"_s, u"1"_s},
                                     {u"\\Database.mdb"_s, u"3"_s},
                                     {u"\\Leggimi.txt"_s, u"7"_s}};
    offer(u"1.00.31 del 29/06/2013"_s, entries);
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
    EXPECT_EQ(ui.stats.DownloadedFiles, 3);
    EXPECT_FLOAT_EQ(ui.stats.DownloadedMegabytes, 6.0F / 1000000.0F);

    // A second check finds everything current.
    ui = FakeUi();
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

    EXPECT_EQ(server.retrieved(),
              (QStringList{u"Software/velmaro.txt"_s, u"Software/Velmaro/Older.dat"_s,
                           u"Software/Velmaro/Older.dat.sig"_s, u"Software/Velmaro/Case.dat"_s,
                           u"Software/Velmaro/Case.dat.sig"_s}));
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
    ASSERT_EQ(texts.size(), 14);
    EXPECT_EQ(texts.front(), u"rilevati 12 files da aggiornare, inizio download..."_s);
    EXPECT_EQ(texts[12], u"download file 12 di 12 completato (\\dati\\f12.dat)"_s);
    EXPECT_EQ(folder.read(u"Dati/f12.dat"_s), "12");
    EXPECT_EQ(record(), recordOf(entries));
}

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

TEST_F(UpdateClientTest, DiscardedTargetLeavesTheTemporaryFileForTheNextFetch)
{
    offer(u"1.00.31"_s, {{u"\\Database.mdb"_s, u"1"_s}});
    publish(u"\\Database.mdb"_s, "the new database");
    ASSERT_TRUE(folder.makeFolder(u"Database.mdb"_s));
    makeClient();
    runCheck();
    EXPECT_EQ(folder.readWork(u"velmaro.tmp"_s), "the new database");
    EXPECT_EQ(record(), QByteArray());
}

TEST_F(UpdateClientTest, FilesThatFailTheirSignatureAreNotInstalled)
{
    offer(u"1.00.31"_s, {{u"\\tampered.dat"_s, u"1"_s},
                         {u"\\unsigned.dat"_s, u"1"_s},
                         {u"\\truncated.dat"_s, u"1"_s},
                         {u"\\badsig.dat"_s, u"1"_s},
                         {u"\\good.dat"_s, u"1"_s}});
    publish(u"\\tampered.dat"_s, "original");
    ASSERT_TRUE(server.put(u"Software/Velmaro/tampered.dat"_s, "0riginal"));
    publish(u"\\unsigned.dat"_s, "no signature", false);
    publish(u"\\truncated.dat"_s, "the whole content");
    ASSERT_TRUE(server.put(u"Software/Velmaro/truncated.dat"_s, "the whole"));
    publish(u"\\badsig.dat"_s, "x");
    ASSERT_TRUE(server.put(u"Software/Velmaro/badsig.dat.sig"_s, "short"));
    publish(u"\\good.dat"_s, "good");
    ASSERT_TRUE(folder.write(u"tampered.dat"_s, "installed before"));
    makeClient();
    runCheck();

    EXPECT_EQ(folder.read(u"tampered.dat"_s), "installed before");
    for (const QString& name : {u"unsigned.dat"_s, u"truncated.dat"_s, u"badsig.dat"_s}) {
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    }
    EXPECT_EQ(folder.read(u"good.dat"_s), "good");
    EXPECT_EQ(record(), recordOf({{u"\\good.dat"_s, u"1"_s}}));
    const QStringList texts = ui.textList();
    ASSERT_EQ(texts.size(), 11);
    for (int i : {1, 3, 5, 7}) {
        EXPECT_EQ(texts[i], u"file scartato, firma non valida..."_s) << i;
        EXPECT_TRUE(ui.texts[static_cast<std::size_t>(i)].paintNow);
    }
    EXPECT_EQ(texts[9], u"download file 5 di 5 completato (\\good.dat)"_s);
    EXPECT_EQ(ui.stats.DownloadedFiles, 1);
    EXPECT_FALSE(folder.existsWork(u"velmaro.tmp"_s));
}

TEST_F(UpdateClientTest, NothingIsInstalledWithoutAKey)
{
    offer(u"1.00.31"_s, {{u"\\Database.mdb"_s, u"1"_s}});
    publish(u"\\Database.mdb"_s, "db");
    makeClient(false);
    runCheck();
    EXPECT_FALSE(folder.exists(u"Database.mdb"_s));
    EXPECT_EQ(record(), QByteArray());
    EXPECT_EQ(ui.textList()[1], u"file scartato, firma non valida..."_s);
    EXPECT_FALSE(server.retrieved().contains(u"Software/Velmaro/Database.mdb.sig"_s));
}

TEST_F(UpdateClientTest, HostileNamesAreSkippedAndTheRestInstalls)
{
    // Files that a careless client would write outside the program folder.
    const QString outsideName =
        u"evil-"_s + QString::number(QCoreApplication::applicationPid()) + u".txt"_s;
    const QString outside = QDir(folder.root()).filePath(outsideName);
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
              (QStringList{u"Software/velmaro.txt"_s, u"Software/Velmaro/good.dat"_s,
                           u"Software/Velmaro/good.dat.sig"_s}));
    EXPECT_EQ(ui.textList().front(), u"rilevato 1 file da aggiornare, inizio download..."_s);
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::Files), QStringList());
}

TEST_F(UpdateClientTest, EntriesTheRecordCannotHoldAreSkipped)
{
    // Unquoted items may carry a double quote, which a quoted record line would lose.
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s,
                           "\"1.00.31\",\"d\"\r\n\\a\"b.dat,1\r\n\\c.dat,2\"x\r\n"
                           "\"\\good.dat\",\"1\"\r\n"));
    publish(u"\\a\"b.dat"_s, "a");
    publish(u"\\c.dat"_s, "c");
    publish(u"\\good.dat"_s, "good");
    makeClient();
    runCheck();
    EXPECT_EQ(ui.textList().front(), u"rilevato 1 file da aggiornare, inizio download..."_s);
    EXPECT_EQ(record(), recordOf({{u"\\good.dat"_s, u"1"_s}}));

    // Nothing is fetched again at the next check.
    ui = FakeUi();
    runCheck();
    EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
    EXPECT_EQ(ui.stats.DownloadedFiles, 0);
}

TEST_F(UpdateClientTest, FailedTransfersStopTheChainSilently)
{
    offer(u"1.00.31"_s,
          {{u"\\a.dat"_s, u"1"_s}, {u"\\missing.dat"_s, u"1"_s}, {u"\\c.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, "a");
    publish(u"\\c.dat"_s, "c");
    makeClient();
    runCheck();
    // The first file stays installed and recorded; the chain stopped at the missing one.
    EXPECT_EQ(record(), recordOf({{u"\\a.dat"_s, u"1"_s}}));
    EXPECT_FALSE(folder.exists(u"c.dat"_s));
    EXPECT_EQ(ui.textList().back(), u"download file 1 di 3 completato (\\a.dat)"_s);

    // The next check starts afresh from the records: the rest is pending again.
    publish(u"\\missing.dat"_s, "m");
    ui = FakeUi();
    runCheck();
    EXPECT_EQ(ui.textList().front(), u"rilevati 2 files da aggiornare, inizio download..."_s);
    EXPECT_EQ(folder.read(u"c.dat"_s), "c");
}

TEST_F(UpdateClientTest, WrongPasswordOrMissingVersionFileChangesNothing)
{
    ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, "previous"));
    offer(u"1.00.32"_s);
    qputenv(common::kUpdatePasswordVariable, "wrong");
    makeClient();
    runCheck();
    EXPECT_TRUE(ui.texts.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");

    qputenv(common::kUpdatePasswordVariable, server.password().toUtf8());
    ASSERT_TRUE(server.remove(u"Software/velmaro.txt"_s));
    runCheck();
    EXPECT_TRUE(ui.texts.empty());
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");

    // A version file of one item counts as a failed check.
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "\"1.00.32\"\r\n"));
    runCheck();
    EXPECT_TRUE(ui.texts.empty());
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), "previous");
    EXPECT_FALSE(folder.existsWork(u"velmaro.txt"_s));
}

TEST_F(UpdateClientTest, ServerStoppedMidTransferInstallsNothing)
{
    const QByteArray big(3000000, 'D');
    offer(u"1.00.31"_s, {{u"\\Database.mdb"_s, u"2"_s}});
    publish(u"\\Database.mdb"_s, big);
    ASSERT_TRUE(folder.write(u"Database.mdb"_s, "old"));
    LocalFtpServer::Behaviour slow;
    slow.rateBytesPerSecond = 600000;
    server.setBehaviour(slow);
    makeClient();
    client->ControlliInternet();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return QFileInfo(client->tempFile()).size() > 0; }, 20000));
    server.kill();
    runCheck(false);
    EXPECT_EQ(folder.read(u"Database.mdb"_s), "old");
    EXPECT_EQ(record(), QByteArray());
    EXPECT_EQ(ui.stats.DownloadedFiles, 0);
    EXPECT_EQ(ui.textList(), QStringList{u"rilevato 1 file da aggiornare, inizio download..."_s});
}

TEST_F(UpdateClientTest, CheckDuringALiveUpdateIsDropped)
{
    offer(u"1.00.31"_s, {{u"\\a.dat"_s, u"1"_s}, {u"\\b.dat"_s, u"1"_s}});
    publish(u"\\a.dat"_s, QByteArray(400000, 'a'));
    publish(u"\\b.dat"_s, "b");
    LocalFtpServer::Behaviour slow;
    slow.rateBytesPerSecond = 400000;
    server.setBehaviour(slow);
    makeClient();
    client->ControlliInternet();
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->isLiveUpdateRunning(); }, 20000));
    client->ControlliInternet(); // from the menu, while the first file is on its way
    client->ControlliInternet();
    runCheck(false);
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 1);
    EXPECT_EQ(server.retrieved().count(u"Software/Velmaro/a.dat"_s), 1);
    EXPECT_EQ(record(), recordOf({{u"\\a.dat"_s, u"1"_s}, {u"\\b.dat"_s, u"1"_s}}));
    EXPECT_EQ(ui.textList().back(), u"download files completato"_s);
}

TEST_F(UpdateClientTest, CheckWhileTheVersionFileIsOnItsWayIsDropped)
{
    offer(u"1.00.31"_s);
    makeClient();
    client->ControlliInternet();
    EXPECT_TRUE(client->Inet1().isBusy());
    client->ControlliInternet(); // refused by the busy component, silently
    runCheck(false);
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 1);
    EXPECT_EQ(ui.textList(), QStringList{u"tutti i files sono aggiornati"_s});
}

} // namespace
} // namespace velmaro::update
