// Downloader against a real FTP server on 127.0.0.1, through the real transfer component, on a
// stand-in product that records its starts.
#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/ReleaseManifest.h"
#include "common/UsageStats.h"
#include "downloader/DownloaderWindow.h"
#include "downloader/InetTransfer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProduct.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeDialogs.h"
#include "transfer/Inet.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::common::UsageStats;
using velmaro::test_support::FakeDialogs;
using velmaro::test_support::LocalFtpServer;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProduct;
using velmaro::test_support::TestProgramFolder;

namespace {

// Sets up a program folder with an old product and an FTP server with a signed release, lets
// Downloader work on them, and then checks the files, the usage record and the product's recorded
// start. Installation holds both sides; the first two tests run the real executable through it,
// while the others use InProcessDownloader to answer messages and shorten limits. The offer and
// settings must be in place before InProcessDownloader is built. The bytes here are the starting
// Uso.dat: a recorded download raises its 4 files to 5 and adds to its 1.5 megabytes, and where
// nothing is recorded they must stay identical.
const QByteArray kUsage = "3\r\n1\r\n2\r\n3\r\n0\r\n0\r\n0\r\n4\r\n1.5\r\n";

// An installation of `product` (old version installed) and a server that offers a new one.
class Installation
{
public:
    // Leaves a complete, honest update ready: old program and usage file on disk, new program
    // served and listed with the same bytes, and settings that point at the local server. Tests
    // that need a bad release change it afterwards with offer() or on the server.
    explicit Installation(const QString& productName)
        : product(productName)
        , release(folder.serverRoot(), productName)
        , server(folder.serverRoot())
    {
        oldVersion = TestProduct::bytes("old");
        newVersion = TestProduct::bytes("the new version");
        TestProduct::writeTo(folder.path(product + u".exe"_s), "old");
        folder.write(u"Uso.dat"_s, kUsage);
        offer(newVersion, newVersion);
        // The port is known only from the server object, so the address cannot be a constant.
        folder.setSetting(u"update/url"_s, u"ftp://127.0.0.1:"_s + QString::number(server.port()));
        folder.setSetting(u"update/user"_s, server.user());
        folder.setSetting(u"update/tls"_s, u"off"_s);
        // The manifest is signed with this release's own key, so the program folder has to name
        // the matching public key.
        folder.setSetting(u"update/public_key"_s, release.publicKey());
    }

    // Puts `served` on the server and lists `listedBytes` as the product's program in the signed
    // manifest.
    void offer(const QByteArray& served, const QByteArray& listedBytes)
    {
        release.manifest().version = u"1.00.32"_s;
        release.list(velmaro::common::programEntryName(product), listedBytes,
                     velmaro::common::FileKind::Program);
        // The file is served separately from its manifest entry, so `served` may differ from
        // `listedBytes`; that difference is how a damaged or swapped program is simulated.
        release.serveUnlisted(u"/"_s + product + u".exe"_s, served);
    }

    // Runs the real Downloader.exe from the program folder; false when it did not end in 30 s.
    bool runDownloader()
    {
        // Downloader runs as a copy inside the temporary folder, beside the product it updates. A
        // failed copy also gives false.
        if (!folder.copyIn(QStringLiteral(VELMARO_PROGRAM_DIR "/Downloader.exe"),
                           u"Downloader.exe"_s)) {
            return false;
        }
        QProcess downloader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // The password travels in the child's environment only; this process's own environment is
        // not changed.
        environment.insert(u"VELMARO_UPDATE_PASSWORD"_s, server.password());
        downloader.setProcessEnvironment(environment);
        downloader.start(folder.path(u"Downloader.exe"_s), {product});
        if (!downloader.waitForFinished(30000)) {
            // The second wait lets the killed process end before the QProcess object is destroyed.
            downloader.kill();
            downloader.waitForFinished();
            return false;
        }
        // Only a crash counts as failure here; the exit code is not looked at, and the tests judge
        // the outcome by the files.
        return downloader.exitStatus() == QProcess::NormalExit;
    }

    // The starts of the product, waiting up to 10 s for the first.
    std::vector<TestProduct::Start> starts() const
    {
        // The product is a process of its own and may record its start after Downloader has
        // already ended, so the record is polled every 20 ms. When the time runs out the list is
        // empty and the callers' check for one start fails.
        const QDeadlineTimer deadline(10000);
        while (TestProduct::starts(folder.programFolder()).empty() && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        return TestProduct::starts(folder.programFolder());
    }

    // Members are built in the order of declaration: the folder must come before the release and
    // the server, which take its server root, and the product name before the release, which takes
    // it too.
    QString product;
    TestProgramFolder folder;
    SignedRelease release;
    LocalFtpServer server;
    QByteArray oldVersion;
    QByteArray newVersion;
};

// A Downloader window in this process on the real transfer component, its questions answered by
// `dialogs`; the product is started for real.
struct InProcessDownloader
{
    // Settings are read once, here, so a setSetting() made after construction has no effect on
    // this downloader. The slack defaults to a minute, and a test that wants to reach the time
    // limit passes a smaller one.
    explicit InProcessDownloader(Installation& installation, qint64 deadlineSlackMs = 60000)
        : settings(velmaro::common::Settings::load(installation.folder.programFolder()))
        , inet1(settings.updateServer())
        , inet2(settings.updateServer())
        , window(installation.product,
                 velmaro::downloader::DownloaderSetup{installation.folder.programFolder(),
                                                      settings.workFolder(), settings.publicKey(),
                                                      settings.makerWeb(), settings.minimumRate(),
                                                      deadlineSlackMs},
                 velmaro::downloader::DownloaderServices{inet1, inet2, launcher, dialogs, clock,
                                                         [this] {
                                                             // Counts the wait instead of sleeping, so retries
                                                             // take no real time and a test can check how many
                                                             // there were.
                                                             ++waits;
                                                         }})
    {
        const QString password = installation.server.password();
        // Both transfers need the password, since each has its own connection component. The
        // lambda holds a copy of it.
        for (auto* transfer : {&inet1, &inet2}) {
            transfer->inet().setPasswordProvider([password](const QString&) { return password; });
        }
    }

    // Starts the window and waits up to 30 s for the end of the program.
    bool run()
    {
        // The spy is attached before the start, and wait() then runs the event loop until the
        // signal arrives; false means that 30 s passed without it.
        QSignalSpy finished(&window, &velmaro::downloader::DownloaderWindow::finished);
        window.start();
        return finished.wait(30000);
    }

    velmaro::common::Settings settings;
    velmaro::downloader::InetTransfer inet1;
    velmaro::downloader::InetTransfer inet2;
    velmaro::common::SystemProcessLauncher launcher;
    velmaro::common::SystemClock clock;
    FakeDialogs dialogs;
    int waits = 0;
    // Declared last, so the window is built after the transfers, launcher, clock and dialogs it is
    // given and destroyed before them.
    velmaro::downloader::DownloaderWindow window;
};

} // namespace

// The whole path with the real executable: the new program takes the old one's place, the old one
// stays as .bak, no temporary or work files remain, and the new program is started once.
TEST(DownloaderEndToEnd, InstallsRecordsAndRestartsTheProduct)
{
    Installation installation(u"Velmaro"_s);
    ASSERT_TRUE(installation.server.isRunning()) << installation.server.error().toStdString();
    ASSERT_TRUE(installation.runDownloader());

    const auto starts = installation.starts();
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].fileName, u"Velmaro.exe"_s);
    // The recorded size tells which version ran, as the file name is the same for both.
    EXPECT_EQ(starts[0].size, installation.newVersion.size());
    const TestProgramFolder& folder = installation.folder;
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), installation.oldVersion);
    EXPECT_EQ(folder.workEntries(), QStringList());
    EXPECT_EQ(folder.entries().filter(u".tmp"_s), QStringList());
    // The password was taken out of Downloader's environment: the product does not inherit it.
    EXPECT_FALSE(folder.exists(u"inherited.txt"_s));
    const auto usage = UsageStats::read(folder.fsPath(u"Uso.dat"_s));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->Uses, 3);
    EXPECT_EQ(usage->Seconds, 3);
    // The file began with 4 downloads; the one program counts as one more, and the manifest and
    // its signature are not counted.
    EXPECT_EQ(usage->DownloadedFiles, 5);
    // Megabytes are decimal: a program of 250000 bytes would turn 1.5 into 1.75. The cast brings
    // the sum to the precision of a float before the comparison.
    EXPECT_FLOAT_EQ(usage->DownloadedMegabytes,
                    static_cast<float>(1.5 + installation.newVersion.size() / 1000000.0));
    // The order matters as well: manifest, then signature, then the program, with nothing fetched
    // twice.
    EXPECT_EQ(installation.server.retrieved(),
              (QStringList{u"Software/velmaro.json"_s, u"Software/velmaro.json.sig"_s,
                           u"Software/Velmaro/Velmaro.exe"_s}));
}

// Same installation under the other product name, but here the usage file must stay byte for byte
// as it was, even though the download succeeded.
TEST(DownloaderEndToEnd, NeskarotLeavesItsUsageAlone)
{
    Installation installation(u"Neskarot"_s);
    ASSERT_TRUE(installation.server.isRunning());
    ASSERT_TRUE(installation.runDownloader());

    const auto starts = installation.starts();
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].size, installation.newVersion.size());
    const TestProgramFolder& folder = installation.folder;
    EXPECT_EQ(folder.read(u"Neskarot.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Neskarot.exe.bak"_s), installation.oldVersion);
    EXPECT_EQ(folder.read(u"Uso.dat"_s), kUsage);
}

// Four releases that must be refused, each on a fresh installation. In every case the user sees
// one error message, the old program and usage file are unchanged, and the old program is started.
TEST(DownloaderEndToEnd, InstallsNothingUnchecked)
{
    enum class Served { Truncated, Tampered, Endless, Genuine };
    struct Case
    {
        const char* label;
        Served served;
        // False takes the manifest off the server, leaving a genuine program with nothing to check
        // it against.
        bool listed;
    };
    const Case cases[] = {
        {"truncated on the server", Served::Truncated, true},
        {"tampered, same size", Served::Tampered, true},
        {"endless data", Served::Endless, true},
        {"no manifest on the server", Served::Genuine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Installation installation(u"Velmaro"_s);
        ASSERT_TRUE(installation.server.isRunning());
        QByteArray served = installation.newVersion;
        if (c.served == Served::Truncated) {
            // Drops half the bytes, rounded down: of 11 bytes 5 go and 6 remain.
            served.chop(served.size() / 2);
        } else if (c.served == Served::Tampered) {
            // Only the last byte is replaced and the size still agrees with the manifest, so a
            // comparison of sizes could not find this one.
            served[served.size() - 1] = 'X';
        } else if (c.served == Served::Endless) {
            served = QByteArray(50'000'000, 'E');
        }
        // The manifest keeps listing the true new version whatever is served, so it is the file
        // that disagrees with the signed entry.
        installation.offer(served, installation.newVersion);
        if (!c.listed) {
            installation.server.remove(installation.release.manifestPath());
        }
        InProcessDownloader downloader(installation);
        // The user may end Downloader at the message: no download may wait beside it.
        QStringList leftAtTheMessage;
        // Looks at the folders while the message is open; the checks after run() could not tell
        // whether leftovers were removed before or after the user answered.
        downloader.dialogs.setHandler([&](const FakeDialogs::Message&) {
            leftAtTheMessage =
                installation.folder.entries().filter(u".tmp"_s) + installation.folder.workEntries();
            return velmaro::common::gui::Dialogs::Answer::Ok;
        });
        ASSERT_TRUE(downloader.run());

        // Has to be an assertion that stops the test, because the next line reads the first
        // message. It also gives the leftovers check below its meaning, since that list starts out
        // empty.
        ASSERT_EQ(downloader.dialogs.count(), 1);
        EXPECT_EQ(downloader.dialogs.messages()[0].text,
                  u"Si è verificato un errore durante la procedura di download"_s);
        EXPECT_EQ(leftAtTheMessage, QStringList());
        const TestProgramFolder& folder = installation.folder;
        EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.oldVersion);
        // No backup either: the old program was not even moved aside.
        EXPECT_FALSE(folder.exists(u"Velmaro.exe.bak"_s));
        EXPECT_EQ(folder.read(u"Uso.dat"_s), kUsage);
        EXPECT_EQ(folder.workEntries(), QStringList());
        EXPECT_EQ(folder.entries().filter(u".tmp"_s), QStringList());
        const auto starts = installation.starts();
        ASSERT_EQ(starts.size(), 1U) << "the installed product starts as it was";
        EXPECT_EQ(starts[0].size, installation.oldVersion.size());
    }
}

// A cut transfer and a trickle that would never end: both end within their limits with nothing
// installed and the product started as it was.
TEST(DownloaderEndToEnd, ACutOrTricklingTransferInstallsNothing)
{
    struct Case
    {
        const char* label;
        LocalFtpServer::Behaviour behaviour;
    };
    LocalFtpServer::Behaviour cut;
    // No path is set for the cut, whereas the trickle below is limited to the program file so that
    // the manifest and signature arrive at normal speed.
    cut.dropAfterBytes = 1000;
    LocalFtpServer::Behaviour trickle;
    trickle.rateBytesPerSecond = 2000;
    trickle.onlyPath = u"Software/Velmaro/Velmaro.exe"_s;
    const Case cases[] = {{"cut after 1000 bytes", cut}, {"a trickle of 2 kB/s", trickle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Installation installation(u"Velmaro"_s);
        ASSERT_TRUE(installation.server.isRunning());
        // A big program, so the trickle outlasts its first burst.
        installation.newVersion += QByteArray(300000, 'p');
        // Offered again because the program has grown; the manifest must list the longer bytes, or
        // the file would be refused for not matching instead of for the transfer.
        installation.offer(installation.newVersion, installation.newVersion);
        installation.server.setBehaviour(c.behaviour);
        // Set before the downloader is built, which reads it. Together with the slack of 1000 ms
        // it keeps the time limit short: at 2000 bytes per second the 300000 added bytes alone
        // would take 150 s, far beyond the 30 s that run() waits.
        installation.folder.setSetting(u"update/min_rate"_s, 1000000);
        InProcessDownloader downloader(installation, 1000);
        ASSERT_TRUE(downloader.run());
        EXPECT_EQ(downloader.dialogs.count(), 1);
        EXPECT_EQ(installation.folder.read(u"Velmaro.exe"_s), installation.oldVersion);
        EXPECT_EQ(installation.folder.read(u"Uso.dat"_s), kUsage);
        EXPECT_EQ(installation.folder.entries().filter(u".tmp"_s), QStringList());
        EXPECT_EQ(installation.folder.workEntries(), QStringList());
        const auto starts = installation.starts();
        ASSERT_EQ(starts.size(), 1U);
        EXPECT_EQ(starts[0].size, installation.oldVersion.size());
    }
}

// Replacing the program fails until the question is answered; the handler then frees the place,
// and the same run must finish the installation without a second message.
TEST(DownloaderEndToEnd, RetriesAnUnwritableTargetUntilTheUserFreesIt)
{
    // A folder in the executable's place stands for a product that still runs and locks its file.
    Installation installation(u"Velmaro"_s);
    ASSERT_TRUE(installation.server.isRunning());
    TestProgramFolder& folder = installation.folder;
    // The file has to go first, since a folder of the same name cannot stand beside it; writing a
    // file inside then creates that folder and keeps it from being empty.
    QFile::remove(folder.path(u"Velmaro.exe"_s));
    ASSERT_TRUE(folder.write(u"Velmaro.exe/running"_s, "x"));
    InProcessDownloader downloader(installation);
    downloader.dialogs.setHandler([&](const FakeDialogs::Message& message) {
        // The yes/no question is the moment when the user would close the product. The old program
        // is written back in place of the folder, so the retry has a real file to keep as .bak.
        if (message.buttons == velmaro::common::gui::Dialogs::Buttons::YesNo) {
            QDir(folder.path(u"Velmaro.exe"_s)).removeRecursively();
            TestProduct::writeTo(folder.path(u"Velmaro.exe"_s), "old");
        }
        return velmaro::common::gui::Dialogs::Answer::Yes;
    });
    ASSERT_TRUE(downloader.run());

    // The total over the whole run, before and after the question; a change to the number of
    // retries shows up here.
    EXPECT_EQ(downloader.waits, 6);
    EXPECT_EQ(downloader.dialogs.count(), 1);
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), installation.oldVersion);
    const auto starts = installation.starts();
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].size, installation.newVersion.size());
}
