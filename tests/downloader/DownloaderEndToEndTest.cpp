// Downloader against a real FTP server on 127.0.0.1, through the real transfer component, on a
// stand-in product that records its starts.
#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/Signature.h"
#include "common/UsageStats.h"
#include "downloader/DownloaderWindow.h"
#include "downloader/InetTransfer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProduct.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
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
using velmaro::test_support::TestProduct;
using velmaro::test_support::TestProgramFolder;

namespace {

const QByteArray kUsage = "3\r\n1\r\n2\r\n3\r\n0\r\n0\r\n0\r\n4\r\n1.5\r\n";

// An installation of `product` (old version installed) and a server that offers a new one.
class Installation
{
public:
    explicit Installation(const QString& productName)
        : product(productName)
        , keys(velmaro::common::generateSigningKeys())
        , server(folder.serverRoot())
    {
        oldVersion = TestProduct::bytes("old");
        newVersion = TestProduct::bytes("the new version");
        TestProduct::writeTo(folder.path(product + u".exe"_s), "old");
        folder.write(u"Uso.dat"_s, kUsage);
        offer(newVersion, newVersion);
        folder.setSetting(u"update/url"_s, u"ftp://127.0.0.1:"_s + QString::number(server.port()));
        folder.setSetting(u"update/user"_s, server.user());
        folder.setSetting(u"update/tls"_s, u"off"_s);
        folder.setSetting(u"update/public_key"_s, QString::fromLatin1(keys.publicKey.toBase64()));
    }

    // Puts `served` on the server with the signature of `signedBytes`.
    void offer(const QByteArray& served, const QByteArray& signedBytes)
    {
        const QString path = u"Software/"_s + product + u"/"_s + product + u".exe"_s;
        server.put(path, served);
        server.put(path + u".sig"_s, *velmaro::common::signDetached(signedBytes, keys.secretKey));
    }

    // Runs the real Downloader.exe from the program folder; false when it did not end in 30 s.
    bool runDownloader()
    {
        if (!folder.copyIn(QStringLiteral(VELMARO_PROGRAM_DIR "/Downloader.exe"),
                           u"Downloader.exe"_s)) {
            return false;
        }
        QProcess downloader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"VELMARO_UPDATE_PASSWORD"_s, server.password());
        downloader.setProcessEnvironment(environment);
        downloader.start(folder.path(u"Downloader.exe"_s), {product});
        if (!downloader.waitForFinished(30000)) {
            downloader.kill();
            downloader.waitForFinished();
            return false;
        }
        return downloader.exitStatus() == QProcess::NormalExit;
    }

    // The starts of the product, waiting up to 10 s for the first.
    std::vector<TestProduct::Start> starts() const
    {
        const QDeadlineTimer deadline(10000);
        while (TestProduct::starts(folder.programFolder()).empty() && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        return TestProduct::starts(folder.programFolder());
    }

    QString product;
    TestProgramFolder folder;
    velmaro::common::SigningKeys keys;
    LocalFtpServer server;
    QByteArray oldVersion;
    QByteArray newVersion;
};

// A Downloader window in this process on the real transfer component, its questions answered by
// `dialogs`; the product is started for real.
struct InProcessDownloader
{
    explicit InProcessDownloader(Installation& installation)
        : settings(velmaro::common::Settings::load(installation.folder.programFolder()))
        , inet1(settings.updateServer())
        , inet2(settings.updateServer())
        , window(installation.product,
                 velmaro::downloader::DownloaderSetup{installation.folder.programFolder(),
                                                      settings.workFolder(), settings.publicKey(),
                                                      settings.makerWeb()},
                 velmaro::downloader::DownloaderServices{inet1, inet2, launcher, dialogs, clock,
                                                         [this] {
                                                             ++waits;
                                                         }})
    {
        const QString password = installation.server.password();
        for (auto* transfer : {&inet1, &inet2}) {
            transfer->inet().setPasswordProvider([password](const QString&) { return password; });
        }
    }

    // Starts the window and waits up to 30 s for the end of the program.
    bool run()
    {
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
    velmaro::downloader::DownloaderWindow window;
};

} // namespace

TEST(DownloaderEndToEnd, InstallsRecordsAndRestartsTheProduct)
{
    Installation installation(u"Velmaro"_s);
    ASSERT_TRUE(installation.server.isRunning()) << installation.server.error().toStdString();
    ASSERT_TRUE(installation.runDownloader());

    const auto starts = installation.starts();
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].fileName, u"Velmaro.exe"_s);
    EXPECT_EQ(starts[0].size, installation.newVersion.size());
    const TestProgramFolder& folder = installation.folder;
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), installation.oldVersion);
    EXPECT_FALSE(folder.existsWork(u"Velmaro.exe"_s));
    EXPECT_FALSE(folder.existsWork(u"Velmaro.exe.sig"_s));
    const auto usage = UsageStats::read(folder.fsPath(u"Uso.dat"_s));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->Uses, 3);
    EXPECT_EQ(usage->Seconds, 3);
    EXPECT_EQ(usage->DownloadedFiles, 5);
    EXPECT_FLOAT_EQ(usage->DownloadedMegabytes,
                    static_cast<float>(1.5 + installation.newVersion.size() / 1000000.0));
    EXPECT_EQ(
        installation.server.retrieved(),
        (QStringList{u"Software/Velmaro/Velmaro.exe"_s, u"Software/Velmaro/Velmaro.exe.sig"_s}));
}

TEST(DownloaderEndToEnd, NeskarotLeavesItsTemporaryFileAndUsageAlone)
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
    EXPECT_EQ(folder.readWork(u"Neskarot.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Uso.dat"_s), kUsage);
}

TEST(DownloaderEndToEnd, InstallsNothingUnchecked)
{
    enum class Served { Truncated, Tampered, Genuine };
    struct Case
    {
        const char* label;
        Served served;
        bool signature;
    };
    const Case cases[] = {
        {"truncated on the server", Served::Truncated, true},
        {"tampered, same size", Served::Tampered, true},
        {"no signature on the server", Served::Genuine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Installation installation(u"Velmaro"_s);
        ASSERT_TRUE(installation.server.isRunning());
        QByteArray served = installation.newVersion;
        if (c.served == Served::Truncated) {
            served.chop(served.size() / 2);
        } else if (c.served == Served::Tampered) {
            served[served.size() - 1] = 'X';
        }
        installation.offer(served, installation.newVersion);
        if (!c.signature) {
            installation.server.remove(u"Software/Velmaro/Velmaro.exe.sig"_s);
        }
        InProcessDownloader downloader(installation);
        ASSERT_TRUE(downloader.run());

        ASSERT_EQ(downloader.dialogs.count(), 1);
        EXPECT_EQ(downloader.dialogs.messages()[0].text,
                  u"Si è verificato un errore durante la procedura di download"_s);
        const TestProgramFolder& folder = installation.folder;
        EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.oldVersion);
        EXPECT_FALSE(folder.exists(u"Velmaro.exe.bak"_s));
        EXPECT_EQ(folder.read(u"Uso.dat"_s), kUsage);
        EXPECT_FALSE(folder.existsWork(u"Velmaro.exe"_s));
        const auto starts = installation.starts();
        ASSERT_EQ(starts.size(), 1U) << "the installed product starts as it was";
        EXPECT_EQ(starts[0].size, installation.oldVersion.size());
    }
}

TEST(DownloaderEndToEnd, ACutTransferInstallsNothingAndWaitsForTheUser)
{
    Installation installation(u"Velmaro"_s);
    ASSERT_TRUE(installation.server.isRunning());
    LocalFtpServer::Behaviour cut;
    cut.dropAfterBytes = 1000;
    installation.server.setBehaviour(cut);
    InProcessDownloader downloader(installation);
    QSignalSpy states(&downloader.inet2, &velmaro::downloader::Transfer::stateChanged);
    QSignalSpy finished(&downloader.window, &velmaro::downloader::DownloaderWindow::finished);
    downloader.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(states.contains(QVariantList{11}), 30000);

    EXPECT_EQ(finished.count(), 0) << "the window stays until it is closed";
    EXPECT_EQ(downloader.dialogs.count(), 0);
    downloader.window.close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(installation.folder.read(u"Velmaro.exe"_s), installation.oldVersion);
    EXPECT_EQ(installation.folder.read(u"Uso.dat"_s), kUsage);
    EXPECT_TRUE(TestProduct::starts(installation.folder.programFolder()).empty());
}

TEST(DownloaderEndToEnd, RetriesAnUnwritableTargetUntilTheUserFreesIt)
{
    // A folder in the executable's place stands for a product that still runs and locks its file.
    Installation installation(u"Velmaro"_s);
    ASSERT_TRUE(installation.server.isRunning());
    TestProgramFolder& folder = installation.folder;
    QFile::remove(folder.path(u"Velmaro.exe"_s));
    ASSERT_TRUE(folder.write(u"Velmaro.exe/running"_s, "x"));
    InProcessDownloader downloader(installation);
    downloader.dialogs.setHandler([&](const FakeDialogs::Message& message) {
        if (message.buttons == velmaro::common::gui::Dialogs::Buttons::YesNo) {
            QDir(folder.path(u"Velmaro.exe"_s)).removeRecursively();
            TestProduct::writeTo(folder.path(u"Velmaro.exe"_s), "old");
        }
        return velmaro::common::gui::Dialogs::Answer::Yes;
    });
    ASSERT_TRUE(downloader.run());

    EXPECT_EQ(downloader.waits, 6);
    EXPECT_EQ(downloader.dialogs.count(), 1);
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), installation.newVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), installation.oldVersion);
    const auto starts = installation.starts();
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].size, installation.newVersion.size());
}
