#include "starter/Handover.h"

#include "common/ProductTable.h"
#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeProcessLauncher.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using velmaro::common::SigningKeys;
using velmaro::starter::HandoverResult;
using velmaro::starter::runHandover;
using velmaro::starter::splitCall;
using velmaro::test_support::FakeProcessLauncher;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProgramFolder;

namespace {

// Every file of the program folder with its content; folders show as "<dir>".
QMap<QString, QByteArray> snapshot(const TestProgramFolder& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : folder.entries()) {
        files.insert(name, folder.exists(name) ? folder.read(name) : QByteArray("<dir>"));
    }
    return files;
}

} // namespace

TEST(StarterCall, SplitsAtTheFirstBar)
{
    struct Case
    {
        QString text;
        QString folder;
        QString product;
        bool hasSeparator;
    };
    const Case cases[] = {
        {u"c:\\Prog|Velmaro"_s, u"c:\\Prog"_s, u"Velmaro"_s, true},
        // a folder with blanks is taken whole
        {u"C:\\Program Files\\Corvanti|Velmaro"_s, u"C:\\Program Files\\Corvanti"_s, u"Velmaro"_s,
         true},
        // text after a second bar belongs to the product
        {u"/opt/v|Velmaro|x"_s, u"/opt/v"_s, u"Velmaro|x"_s, true},
        {u"|Velmaro"_s, u""_s, u"Velmaro"_s, true},
        {u"/opt/v|"_s, u"/opt/v"_s, u""_s, true},
        // no bar: no folder, the whole text is the product
        {u"Velmaro"_s, u""_s, u"Velmaro"_s, false},
        {u"/opt/v|velmaro"_s, u"/opt/v"_s, u"velmaro"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto call = splitCall(c.text);
        EXPECT_EQ(call.folder, c.folder);
        EXPECT_EQ(call.product, c.product);
        EXPECT_EQ(call.hasSeparator, c.hasSeparator);
    }
}

TEST(StarterCall, JoinsTheArgumentsWithSingleBlanks)
{
    using velmaro::common::commandLineText;
    EXPECT_EQ(commandLineText({}), u""_s);
    EXPECT_EQ(commandLineText({u"/opt/v|Velmaro"_s}), u"/opt/v|Velmaro"_s);
    // a folder with blanks that the platform split into several arguments
    EXPECT_EQ(commandLineText({u"/opt/Program"_s, u"Files/v|Velmaro"_s}),
              u"/opt/Program Files/v|Velmaro"_s);
}

TEST(StarterCall, TakesTheProcessToWaitForFromTheFront)
{
    using velmaro::common::splitStarterArguments;
    struct Case
    {
        const char* why;
        QStringList arguments;
        qint64 callerProcess;
        QString commandText;
    };
    const Case cases[] = {
        {"the product's own call",
         velmaro::common::starterArguments(u"/opt/v"_s, u"Velmaro"_s, 4242), 4242,
         u"/opt/v|Velmaro"_s},
        {"a call without the option waits for nothing",
         {u"/opt/v|Velmaro"_s},
         0,
         u"/opt/v|Velmaro"_s},
        {"a folder with blanks after the option",
         {u"--wait-for-process=7"_s, u"/opt/Program"_s, u"Files/v|Velmaro"_s},
         7,
         u"/opt/Program Files/v|Velmaro"_s},
        {"no number: nothing to wait for, the option is still not part of the folder",
         {u"--wait-for-process=abc"_s, u"/opt/v|Velmaro"_s},
         0,
         u"/opt/v|Velmaro"_s},
        {"a negative id waits for nothing",
         {u"--wait-for-process=-3"_s, u"/opt/v|Velmaro"_s},
         0,
         u"/opt/v|Velmaro"_s},
        {"only further on it is part of the text",
         {u"/opt/v|Velmaro"_s, u"--wait-for-process=9"_s},
         0,
         u"/opt/v|Velmaro --wait-for-process=9"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto split = splitStarterArguments(c.arguments);
        EXPECT_EQ(split.callerProcess, c.callerProcess);
        EXPECT_EQ(split.commandText, c.commandText);
    }
}

// Runs the hand-over of `product` in `folder` with the release's key.
HandoverResult handOver(const TestProgramFolder& folder,
                        const SignedRelease& release,
                        FakeProcessLauncher& launcher,
                        const QString& product = u"Velmaro"_s)
{
    return runHandover(splitCall(folder.programFolder() + u"|"_s + product), release.publicKey(),
                       launcher);
}

TEST(Handover, InstallsTheNewVersionKeepingABackup)
{
    struct Case
    {
        const char* label;
        bool oldBackup; // a backup from an earlier update lies there
    };
    const Case cases[] = {{"first update", false}, {"backup of an earlier update replaced", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestProgramFolder folder;
        SignedRelease release(folder.serverRoot());
        ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old version"));
        ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new version"));
        if (c.oldBackup) {
            ASSERT_TRUE(folder.write(u"Velmaro.exe.bak"_s, "older version"));
        }
        FakeProcessLauncher launcher;
        const HandoverResult result = handOver(folder, release, launcher);

        EXPECT_FALSE(result.rejected);
        EXPECT_TRUE(result.backedUp);
        EXPECT_TRUE(result.installed);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), "old version");
        EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "new version");
        EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
        ASSERT_EQ(launcher.count(), 1);
        EXPECT_EQ(launcher.starts()[0].program, folder.path(u"Velmaro.exe"_s));
        EXPECT_TRUE(launcher.starts()[0].arguments.isEmpty());
        // no temporary file of the atomic copy is left behind
        EXPECT_EQ(folder.entries(),
                  (QStringList{u"Settings.ini"_s, u"Velmaro.exe"_s, u"Velmaro.exe.bak"_s}));
    }
}

TEST(Handover, GivesTheNewVersionTheInstalledPermissions)
{
    TestProgramFolder folder;
    SignedRelease release(folder.serverRoot());
    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old"));
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new"));
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(folder.path(u"Velmaro.exe"_s), executable));
    FakeProcessLauncher launcher;
    handOver(folder, release, launcher);
    EXPECT_EQ(QFile::permissions(folder.path(u"Velmaro.exe"_s)) & 0x7077, executable & 0x7077);
    EXPECT_EQ(QFile::permissions(folder.path(u"Velmaro.exe.bak"_s)) & 0x7077, executable & 0x7077);
}

TEST(Handover, TouchesNoFileWithoutAUsableCall)
{
    struct Case
    {
        QString product;
        bool withBar;
        bool started;
        bool rejected;
        bool newVersion; // content of "newversion.exe"; none when false
        QByteArray newContent;
        const char* why;
    };
    const Case cases[] = {
        {u"Quendal"_s, true, false, true, true, "new", "served by Downloader only"},
        {u"Neskarot"_s, true, false, true, true, "new", "served by Downloader only"},
        {u"velmaro"_s, true, false, true, true, "new", "letter case counts"},
        {u"Velmaro|x"_s, true, false, true, true, "new", "a second bar spoils the name"},
        {u"Velmaro"_s, false, false, true, true, "new", "no bar, no folder"},
        {u"Velmaro"_s, true, true, false, false, "", "no new version: the old one starts"},
        {u"Velmaro"_s, true, true, false, true, "", "an empty new version counts as none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestProgramFolder folder;
        for (const QString& product : {u"Velmaro"_s, u"Quendal"_s, u"Neskarot"_s}) {
            ASSERT_TRUE(folder.write(product + u".exe"_s, product.toUtf8()));
            ASSERT_TRUE(folder.write(product + u".exe.bak"_s, "earlier"));
        }
        if (c.newVersion) {
            ASSERT_TRUE(folder.write(u"newversion.exe"_s, c.newContent));
        }
        const auto before = snapshot(folder);
        FakeProcessLauncher launcher;
        const QString text = c.withBar ? folder.programFolder() + u"|"_s + c.product : c.product;
        const HandoverResult result = runHandover(splitCall(text), QString(), launcher);

        EXPECT_EQ(result.rejected, c.rejected);
        EXPECT_FALSE(result.installed);
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_EQ(launcher.count(), c.started ? 1 : 0);
    }
}

// A hand-over that keeps failing must not make product and Starter start each other for ever.
TEST(Handover, FailedRenameTwiceInARowLeavesAMarkerAndStartsTheProduct)
{
    // A folder where the executable should be cannot be replaced, like a running program's file.
    TestProgramFolder folder;
    SignedRelease release(folder.serverRoot());
    ASSERT_TRUE(folder.write(u"Velmaro.exe/inside"_s, "locked"));
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new version"));
    FakeProcessLauncher launcher;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const HandoverResult result = handOver(folder, release, launcher);
        EXPECT_FALSE(result.installed);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(folder.read(u"newversion.exe"_s), "new version");
        EXPECT_TRUE(folder.exists(u"newversion.failed"_s));
        EXPECT_EQ(folder.read(u"Velmaro.exe/inside"_s), "locked");
        EXPECT_EQ(launcher.count(), attempt);
    }
}

// Only the program the stored, signed manifest lists is put in place; anything else is removed
// and the installed version starts.
TEST(Handover, RefusesANewVersionItsManifestDoesNotList)
{
    const SigningKeys stranger = velmaro::common::generateSigningKeys();
    struct Case
    {
        const char* why;
        std::function<void(TestProgramFolder&, SignedRelease&)> setUp;
    };
    const Case cases[] = {
        {"no manifest beside it",
         [](TestProgramFolder& f, SignedRelease&) {
             ASSERT_TRUE(f.write(u"newversion.exe"_s, "new version"));
         }},
        {"other bytes than listed",
         [](TestProgramFolder& f, SignedRelease& r) {
             ASSERT_TRUE(r.storeWaitingProgram(f.programFolder(), "new version"));
             ASSERT_TRUE(f.write(u"newversion.exe"_s, "new versioN"));
         }},
        // The running version's label stands in "Version.txt".
        {"older than the installed version",
         [](TestProgramFolder& f, SignedRelease& r) {
             ASSERT_TRUE(f.write(u"Version.txt"_s, "1.00.31 del 29/06/2013\r\n"));
             ASSERT_TRUE(r.storeWaitingProgram(f.programFolder(), "new version", u"1.00.30"_s));
         }},
        {"a serial below the accepted one",
         [](TestProgramFolder& f, SignedRelease& r) {
             ASSERT_TRUE(f.write(u"release.state"_s, "9\n"));
             ASSERT_TRUE(r.storeWaitingProgram(f.programFolder(), "new version"));
         }},
        {"signed with another key",
         [&stranger](TestProgramFolder& f, SignedRelease& r) {
             ASSERT_TRUE(r.storeWaitingProgram(f.programFolder(), "new version"));
             const QByteArray text = f.read(u"newversion.json"_s);
             ASSERT_TRUE(f.write(u"newversion.json.sig"_s,
                                 *velmaro::common::signDetached(text, stranger.secretKey)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestProgramFolder folder;
        SignedRelease release(folder.serverRoot());
        ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "installed"));
        c.setUp(folder, release);
        FakeProcessLauncher launcher;
        const HandoverResult result = handOver(folder, release, launcher);
        EXPECT_TRUE(result.refused);
        EXPECT_FALSE(result.installed);
        EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "installed");
        EXPECT_FALSE(folder.exists(u"newversion.exe"_s));
        EXPECT_FALSE(folder.exists(u"newversion.json"_s));
        EXPECT_FALSE(folder.exists(u"newversion.failed"_s));
        EXPECT_EQ(launcher.count(), 1);
    }
}

TEST(Handover, InstallsWhereNoExecutableWasYet)
{
    TestProgramFolder folder;
    SignedRelease release(folder.serverRoot(), u"Yox"_s);
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new version"));
    FakeProcessLauncher launcher;
    const HandoverResult result = handOver(folder, release, launcher, u"Yox"_s);
    EXPECT_TRUE(result.installed);
    EXPECT_FALSE(result.backedUp);
    EXPECT_EQ(folder.read(u"Yox.exe"_s), "new version");
    EXPECT_FALSE(folder.exists(u"Yox.exe.bak"_s));
    EXPECT_TRUE(QFile::permissions(folder.path(u"Yox.exe"_s)) & QFileDevice::ExeOwner);
}
