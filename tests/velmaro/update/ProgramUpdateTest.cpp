/*
 * Starts the built program as a child process and judges it from outside, by the files it leaves
 * in its folder and the commands the server saw. The server, the signed release and the settings
 * must be ready before the start, since the check begins by itself. The program does not end on
 * its own here, so the test polls for the record and then kills it.
 */
#include "common/ReleaseManifest.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using velmaro::test_support::LocalFtpServer;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProgramFolder;

// The real program over a TLS-only server: the start-up check finds the same version, and the
// live update installs the listed file and refuses the one whose bytes are not the listed ones.
TEST(ProgramUpdate, StartUpCheckInstallsOnlySignedFilesOverTls)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.copyIn(QString::fromUtf8(VELMARO_PROGRAM_EXE), u"Velmaro.exe"_s));
    LocalFtpServer::Options options;
    options.tls = LocalFtpServer::Tls::Required;
    LocalFtpServer server(folder.serverRoot(), options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();

    SignedRelease release(folder.serverRoot());
    // The folder has no liveupdate.txt yet, so both entries are due whatever their stamps.
    const QByteArray versionFile =
        "\"1.00.31 del 01/01/2020\",\"dati\"\r\n\"\\Leggimi.txt\",\"2020\"\r\n"
        "\"\\Altro.txt\",\"2020\"\r\n";
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, versionFile));
    ASSERT_TRUE(release.publish(u"\\Leggimi.txt"_s, "firmato"));
    // The manifest describes the bytes "altro" while the server hands out "diverso", so this file
    // differs from its listing in size and content.
    ASSERT_TRUE(release.list(u"\\Altro.txt"_s, "altro", velmaro::common::FileKind::Data));
    ASSERT_TRUE(release.serveUnlisted(u"\\Altro.txt"_s, "diverso"));

    // The port is known only once the server runs, hence the address is put together here.
    folder.setSetting(u"update/url"_s, u"ftp://127.0.0.1:"_s + QString::number(server.port()));
    folder.setSetting(u"update/user"_s, server.user());
    folder.setSetting(u"update/tls"_s, u"required"_s);
    folder.setSetting(u"update/ca_file"_s, server.certificateFile());
    folder.setSetting(u"update/public_key"_s, release.publicKey());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the child's environment and not in the settings, which the check on
    // Settings.ini below relies on.
    env.insert(QString::fromLatin1(velmaro::common::kUpdatePasswordVariable), server.password());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.programFolder());
    program.start(folder.path(u"Velmaro.exe"_s), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The record names a file after it was installed, so Leggimi.txt can be read as soon as its
    // line appears.
    const bool recorded = QTest::qWaitFor(
        [&] { return folder.read(u"liveupdate.txt"_s).contains("Leggimi"); }, 60000);
    program.kill();
    program.waitForFinished(10000);
    ASSERT_TRUE(recorded) << "the live update never recorded the signed file";

    EXPECT_EQ(folder.read(u"Leggimi.txt"_s), "firmato");
    EXPECT_FALSE(folder.exists(u"Altro.txt"_s));
    // Comparing the whole file also shows that no line was written for Altro.txt.
    EXPECT_EQ(folder.read(u"liveupdate.txt"_s), "\"\\Leggimi.txt\",\"2020\"\r\n");
    EXPECT_EQ(folder.read(u"lastupdate.txt"_s), versionFile);
    EXPECT_FALSE(folder.read(u"Settings.ini"_s).contains(server.password().toUtf8()));
    EXPECT_TRUE(server.commands().contains(u"AUTH TLS"_s));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
