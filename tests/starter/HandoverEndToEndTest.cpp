// The whole road of a declined new version: the live update fetches and checks it as
// "newversion.exe", the next start of the real Velmaro.exe hands over to the real Starter.exe,
// which puts it in place and starts it.
#include "common/UsageStats.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProduct.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "transfer/Inet.h"
#include "velmaro/update/UpdateClient.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::test_support::FakeProcessLauncher;
using velmaro::test_support::LocalFtpServer;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProduct;
using velmaro::test_support::TestProgramFolder;

namespace {

// The main window as the update client sees it: the newer version is declined.
class DecliningUi final : public velmaro::update::UpdateUi
{
public:
    void setDownloadText(const QString&, bool) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    void endWithoutShutDown() override {}
    velmaro::common::UsageStats& usageStats() override { return stats; }

    velmaro::common::UsageStats stats;
};

} // namespace

TEST(HandoverEndToEnd, DeclinedVersionIsInstalledByStarterAtTheNextStart)
{
    TestProgramFolder folder;
    LocalFtpServer server(folder.serverRoot());
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SignedRelease release(folder.serverRoot());
    const QByteArray newVersion = TestProduct::bytes("1.00.32");
    ASSERT_TRUE(
        server.put(u"Software/velmaro.txt"_s, "\"1.00.32 del 01/01/2014\",\"nuova versione\"\r\n"));
    release.manifest().version = u"1.00.32"_s;
    ASSERT_TRUE(release.publish(u"/Velmaro.exe"_s, newVersion));
    // Starter checks the waiting version with the installation's key.
    folder.setSetting(u"update/public_key"_s, release.publicKey());
    const QString program = QStringLiteral(VELMARO_PROGRAM_DIR);
    ASSERT_TRUE(folder.copyIn(program + u"/Velmaro.exe"_s, u"Velmaro.exe"_s));
    ASSERT_TRUE(folder.copyIn(program + u"/Starter.exe"_s, u"Starter.exe"_s));
    const QByteArray installed = folder.read(u"Velmaro.exe"_s);

    {
        SCOPED_TRACE("the live update of a run that declined the new version");
        qputenv(velmaro::common::kUpdatePasswordVariable, server.password().toUtf8());
        velmaro::update::UpdateEnvironment environment;
        environment.programFolder = folder.programFolder();
        environment.workFolder = folder.workFolder();
        environment.ownVersion = u"1.00.31 del 29/06/2013"_s;
        environment.server = server.address();
        environment.publicKey = release.publicKey();
        DecliningUi ui;
        FakeProcessLauncher launcher;
        velmaro::update::UpdateClient client(environment, ui, launcher);
        client.ControlliInternet();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !client.Inet1().isBusy() && !client.Inet3().isBusy()
                       && !client.Inet6().isBusy() && !client.isLiveUpdateRunning();
            },
            60000));
        qunsetenv(velmaro::common::kUpdatePasswordVariable);
        ASSERT_EQ(folder.read(u"newversion.exe"_s), newVersion);
    }

    QProcess velmaro;
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    processEnvironment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Velmaro and Starter take the password out of their environment: no child inherits it.
    processEnvironment.insert(u"VELMARO_UPDATE_PASSWORD"_s, u"not to inherit"_s);
    velmaro.setProcessEnvironment(processEnvironment);
    velmaro.start(folder.path(u"Velmaro.exe"_s), {});
    ASSERT_TRUE(velmaro.waitForFinished(30000)) << "Velmaro.exe must end at once to hand over";

    const QDeadlineTimer deadline(20000);
    while (TestProduct::starts(folder.programFolder()).empty() && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    const auto starts = TestProduct::starts(folder.programFolder());
    ASSERT_EQ(starts.size(), 1U) << "the new version was started; folder: "
                                 << folder.entries().join(u' ').toStdString() << "; Velmaro.exe: "
                                 << velmaro.readAllStandardError().toStdString() << " exit "
                                 << velmaro.exitCode() << " " << velmaro.exitStatus();
    EXPECT_EQ(starts[0].fileName, u"Velmaro.exe"_s);
    EXPECT_EQ(starts[0].size, newVersion.size());
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), newVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), installed);
    EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
    EXPECT_FALSE(folder.exists(u"inherited.txt"_s));
}
