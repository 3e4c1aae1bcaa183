// Starter.exe run as a real process on a stand-in product.
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProduct.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/SignedRelease.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProduct;
using velmaro::test_support::TestProgramFolder;

namespace {

// Runs Starter.exe from `folder` with `arguments`; false when it did not end within 20 s.
bool runStarter(const TestProgramFolder& folder,
                const QStringList& arguments,
                const QString& password = QString())
{
    QProcess starter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (!password.isEmpty()) {
        environment.insert(u"VELMARO_UPDATE_PASSWORD"_s, password);
    }
    starter.setProcessEnvironment(environment);
    starter.start(folder.path(u"Starter.exe"_s), arguments);
    return starter.waitForFinished(20000) && starter.exitStatus() == QProcess::NormalExit;
}

// The starts recorded in `programFolder`, waiting up to 10 s for the first one.
std::vector<TestProduct::Start> startsIn(const QString& programFolder)
{
    const QDeadlineTimer deadline(10000);
    while (TestProduct::starts(programFolder).empty() && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    return TestProduct::starts(programFolder);
}

} // namespace

TEST(StarterProcess, InstallsTheNewVersionAndStartsIt)
{
    TestProgramFolder folder;
    ASSERT_TRUE(
        folder.copyIn(QStringLiteral(VELMARO_PROGRAM_DIR "/Starter.exe"), u"Starter.exe"_s));
    const QByteArray oldVersion = TestProduct::bytes("old");
    const QByteArray newVersion = TestProduct::bytes("new version");
    ASSERT_TRUE(TestProduct::writeTo(folder.path(u"Velmaro.exe"_s), "old"));
    SignedRelease release(folder.serverRoot());
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), newVersion));
    folder.setSetting(u"update/public_key"_s, release.publicKey());

    // A password in the environment is read and removed: the product started does not inherit it.
    ASSERT_TRUE(runStarter(folder, {folder.programFolder() + u"|Velmaro"_s}, u"pw"_s));

    const auto starts = startsIn(folder.programFolder());
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].fileName, u"Velmaro.exe"_s);
    EXPECT_EQ(starts[0].size, newVersion.size());
    EXPECT_TRUE(starts[0].arguments.isEmpty());
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), oldVersion);
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), newVersion);
    EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
    EXPECT_FALSE(folder.exists(u"inherited.txt"_s));
}

TEST(StarterProcess, TakesAFolderWithBlanksFromSeveralArguments)
{
    TestProgramFolder base;
    const QString program = base.root() + u"/Program Files/Corvanti"_s;
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMARO_PROGRAM_DIR "/Starter.exe"),
                            program + u"/Starter.exe"_s));
    ASSERT_TRUE(TestProduct::writeTo(program + u"/Velmaro.exe"_s, "old"));
    SignedRelease release(base.serverRoot());
    ASSERT_TRUE(release.storeWaitingProgram(program, TestProduct::bytes("brand new")));
    QSettings(program + u"/Settings.ini"_s, QSettings::IniFormat)
        .setValue(u"update/public_key"_s, release.publicKey());

    QProcess starter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    starter.setProcessEnvironment(environment);
    // as a caller that does not quote gets it: the folder split at its blank
    starter.start(program + u"/Starter.exe"_s,
                  {base.root() + u"/Program"_s, u"Files/Corvanti|Velmaro"_s});
    ASSERT_TRUE(starter.waitForFinished(20000));

    const auto starts = startsIn(program);
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].size, TestProduct::bytes("brand new").size());
    EXPECT_FALSE(QFile::exists(program + u"/newversion.exe"_s));
}

TEST(StarterProcess, StartsTheInstalledVersionWhenNoNewOneWaits)
{
    TestProgramFolder folder;
    ASSERT_TRUE(
        folder.copyIn(QStringLiteral(VELMARO_PROGRAM_DIR "/Starter.exe"), u"Starter.exe"_s));
    ASSERT_TRUE(TestProduct::writeTo(folder.path(u"Velmaro.exe"_s), "installed"));

    ASSERT_TRUE(runStarter(folder, {folder.programFolder() + u"|Velmaro"_s}));

    const auto starts = startsIn(folder.programFolder());
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0].size, TestProduct::bytes("installed").size());
    EXPECT_FALSE(folder.exists(u"Velmaro.exe.bak"_s));
}

TEST(StarterProcess, EndsAtOnceWithoutArguments)
{
    TestProgramFolder folder;
    ASSERT_TRUE(
        folder.copyIn(QStringLiteral(VELMARO_PROGRAM_DIR "/Starter.exe"), u"Starter.exe"_s));
    const QStringList before = folder.entries();
    ASSERT_TRUE(runStarter(folder, {}));
    EXPECT_EQ(folder.entries(), before);
}
