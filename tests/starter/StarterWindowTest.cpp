#include "starter/StarterWindow.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmaro::common::gui::Dialogs;
using velmaro::starter::StarterWindow;
using velmaro::test_support::FakeDialogs;
using velmaro::test_support::FakeProcessLauncher;
using velmaro::test_support::SignedRelease;
using velmaro::test_support::TestProgramFolder;

TEST(StarterWindow, ShowsItsCaptionLinesAndOneSecondTimer)
{
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    StarterWindow window(u"/x|Velmaro"_s, u"www.corvanti.example"_s, QString(), launcher, dialogs);
    EXPECT_EQ(window.objectName(), u"Form1"_s);
    EXPECT_EQ(window.windowTitle(), u"Starter- by Corvanti"_s);
    const auto* label2 = window.findChild<QLabel*>(u"Label2"_s);
    const auto* label7 = window.findChild<QLabel*>(u"Label7"_s);
    const auto* timer1 = window.findChild<QTimer*>(u"Timer1"_s);
    ASSERT_TRUE(label2 && label7 && timer1);
    EXPECT_EQ(label2->text(), u"Avvio dell'applicazione in corso, attendere..."_s);
    EXPECT_EQ(label7->text(), u"www.corvanti.example"_s);
    EXPECT_TRUE(label7->font().bold() && label7->font().italic());
    EXPECT_EQ(label7->font().pointSize(), 12);
    EXPECT_EQ(label7->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(timer1->interval(), 1000);
    EXPECT_FALSE(timer1->isActive());
}

TEST(StarterWindow, EndsAtOnceOnAnEmptyCommandLine)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.write(u"newversion.exe"_s, "new"));
    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old"));
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    StarterWindow window(QString(), u"web"_s, QString(), launcher, dialogs);
    EXPECT_FALSE(window.start());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.findChild<QTimer*>(u"Timer1"_s)->isActive());
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "old");
    EXPECT_EQ(folder.read(u"newversion.exe"_s), "new");
    EXPECT_EQ(launcher.count(), 0);
}

TEST(StarterWindow, HandsOverOnceAfterTheTimer)
{
    TestProgramFolder folder;
    SignedRelease release(folder.serverRoot());
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new"));
    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old"));
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    StarterWindow window(folder.programFolder() + u"|Velmaro"_s, u"web"_s, release.publicKey(),
                         launcher, dialogs);
    QSignalSpy finished(&window, &StarterWindow::finished);
    EXPECT_TRUE(window.start());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "old"); // nothing happens before the timer
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(window.findChild<QTimer*>(u"Timer1"_s)->isActive());
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "new");
    EXPECT_EQ(folder.read(u"Velmaro.exe.bak"_s), "old");
    EXPECT_EQ(launcher.count(), 1);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST(StarterWindow, WaitsForTheCallingProductToEndBeforeReplacingIt)
{
    TestProgramFolder folder;
    SignedRelease release(folder.serverRoot());
    ASSERT_TRUE(release.storeWaitingProgram(folder.programFolder(), "new"));
    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "old"));
    QProcess product; // stands for the product that called Starter and is still ending
    product.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(product.waitForStarted());
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    StarterWindow window(folder.programFolder() + u"|Velmaro"_s, u"web"_s, release.publicKey(),
                         launcher, dialogs);
    window.setCallerProcess(product.processId());
    QSignalSpy finished(&window, &StarterWindow::finished);
    ASSERT_TRUE(window.start());
    // Well past the one-second timer, the product still runs: nothing is replaced yet.
    EXPECT_FALSE(finished.wait(1800));
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "old");
    EXPECT_EQ(launcher.count(), 0);

    product.kill();
    ASSERT_TRUE(product.waitForFinished(5000));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(folder.read(u"Velmaro.exe"_s), "new");
    EXPECT_EQ(launcher.count(), 1);
}

TEST(StarterWindow, RejectsAProductItDoesNotKnowTouchingNothing)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.write(u"newversion.exe"_s, "new"));
    ASSERT_TRUE(folder.write(u"Quendal.exe"_s, "old"));
    const QStringList before = folder.entries();
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    StarterWindow window(folder.programFolder() + u"|Quendal"_s, u"web"_s, QString(), launcher,
                         dialogs);
    QSignalSpy finished(&window, &StarterWindow::finished);
    window.start();
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(dialogs.count(), 1);
    const FakeDialogs::Message& message = dialogs.messages()[0];
    EXPECT_EQ(message.title, u"Errore"_s);
    EXPECT_EQ(message.text, u"Errore nella chiamata del software (Quendal)."_s);
    EXPECT_EQ(message.icon, Dialogs::Icon::Question);
    EXPECT_EQ(message.buttons, Dialogs::Buttons::Ok);
    EXPECT_EQ(folder.entries(), before);
    EXPECT_EQ(folder.read(u"Quendal.exe"_s), "old");
    EXPECT_EQ(launcher.count(), 0);
}
