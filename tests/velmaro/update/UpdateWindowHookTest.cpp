/*
 * Drives the update hook against an FTP server on the loopback, with a fake window, scripted
 * dialogs and a process launcher whose starts are read back. The fixture writes the server's
 * address, user and public key into a temporary program folder and passes the password through the
 * environment. A test prepares the server's files first, then loads the settings into a hook and
 * hands it the window. The hook works asynchronously and reports through the window's panel text,
 * so the tests run the event loop until a text, a dialog or an idle client appears.
 */
#include "velmaro/update/gui/UpdateWindowHook.h"

#include "common/Signature.h"
#include "common/UsageStats.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "transfer/Inet.h"
#include "velmaro/update/UpdateClient.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmaro::update {
namespace {

using namespace Qt::StringLiterals;
using common::gui::Dialogs;
using test_support::FakeDialogs;
using test_support::FakeProcessLauncher;
using test_support::LocalFtpServer;
using test_support::SignedRelease;
using test_support::TestProgramFolder;

// The main window as the hook sees it, over a plain widget.
class FakeWindow final : public window::UpdateContext
{
public:
    FakeWindow(const TestProgramFolder& folder, FakeDialogs& dialogs, FakeProcessLauncher& launcher)
        : m_folder(folder)
        , m_dialogs(dialogs)
        , m_launcher(launcher)
    {}

    QWidget* widget() override { return &m_widget; }
    Dialogs& dialogs() override { return m_dialogs; }
    common::ProcessLauncher& processLauncher() override { return m_launcher; }
    QString programFolder() const override { return m_folder.programFolder(); }
    QString workFolder() const override { return m_folder.workFolder(); }
    common::UsageStats& usageStats() override { return stats; }
    QString downloadPanelText() const override { return panel; }
    void setDownloadPanelText(const QString& text) override
    {
        // The panel keeps just the latest text, while the history keeps the whole sequence, so a
        // test can also check a text that was replaced at once.
        panel = text;
        history.append(text);
    }
    void endWithoutShutDown() override { ended = true; }

    // What the menu item does before it calls the hook.
    void chooseCheckFromMenu(window::UpdateHook& hook)
    {
        // The text is written before the hook runs. A hook that is already busy therefore has to
        // put its own progress text back.
        setDownloadPanelText(u"controlla aggiornamenti..."_s);
        hook.ControlliInternet(*this);
    }

    QString panel;
    QStringList history;
    bool ended = false;
    common::UsageStats stats;

private:
    // These references are not owned. The fixture declares its window after the folder, the
    // dialogs and the launcher, so they outlive it.
    const TestProgramFolder& m_folder;
    FakeDialogs& m_dialogs;
    FakeProcessLauncher& m_launcher;
    QWidget m_widget;
};

class UpdateWindowHookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The settings below need the server's port. A fatal failure here keeps the test body from
        // running, though TearDown still runs.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        // The password goes through the environment, which the whole process shares, so TearDown
        // removes it before the next test.
        qputenv(common::kUpdatePasswordVariable, server.password().toUtf8());
        folder.setSetting(u"update/url"_s, u"ftp://127.0.0.1:"_s + QString::number(server.port()));
        folder.setSetting(u"update/user"_s, server.user());
        folder.setSetting(u"update/public_key"_s, release.publicKey());
    }
    void TearDown() override { qunsetenv(common::kUpdatePasswordVariable); }

    // Serves the live-update file `name` and lists it in the signed manifest.
    void publish(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(release.publish(name, bytes));
    }

    // Runs the event loop for up to 30 seconds and returns false on a timeout. A client that does
    // not exist yet counts as not idle, and both the transfer and the live update must have
    // stopped.
    bool waitForIdle(UpdateWindowHook& hook)
    {
        return QTest::qWaitFor(
            [&hook] {
                UpdateClient* c = hook.client();
                return c != nullptr && !c->Inet1().isBusy() && !c->isLiveUpdateRunning();
            },
            30000);
    }

    // The order of the members matters: the server and the release take their root from the
    // folder, and the window refers to the members above it. Destruction runs the other way round.
    TestProgramFolder folder;
    LocalFtpServer server{folder.serverRoot()};
    SignedRelease release{folder.serverRoot()};
    // Questions are answered with No unless a test changes it, so a hand-over needs an explicit
    // Yes.
    FakeDialogs dialogs{Dialogs::Answer::No};
    FakeProcessLauncher launcher;
    FakeWindow window{folder, dialogs, launcher};
};

TEST_F(UpdateWindowHookTest, QuestionGoesThroughTheDialogsAndYesHandsOver)
{
    ASSERT_TRUE(
        server.put(u"Software/velmaro.txt"_s, "\"1.00.32 del 01/01/2014\",\"nuove mappe\"\r\n"));
    // The manifest gets the label that the text file announces, and is signed after the change so
    // that the signature covers it.
    release.manifest().version = u"1.00.32 del 01/01/2014"_s;
    ASSERT_TRUE(release.sign());
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
    UpdateWindowHook hook(common::Settings::load(folder.programFolder()));
    hook.ControlliInternet(window);
    // The check is asynchronous, hence the wait for the question. The launcher is read below
    // without a second wait, so the answer must be acted on in the same pass of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialogs.count() > 0; }, 30000));

    const FakeDialogs::Message& asked = dialogs.messages().front();
    EXPECT_EQ(asked.title, u"Aggiornamento"_s);
    EXPECT_EQ(asked.icon, Dialogs::Icon::Information);
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::YesNo);
    EXPECT_TRUE(asked.text.startsWith(
        u"E' stata rilevata su internet una versione più aggiornata (1.00.32 del 01/01/2014).\n\r"_s));
    ASSERT_EQ(launcher.count(), 1);
    EXPECT_EQ(launcher.starts()[0].arguments, QStringList{u"Velmaro"_s});
    EXPECT_TRUE(window.ended);
}

TEST_F(UpdateWindowHookTest, MenuCheckDuringALiveUpdateKeepsItsText)
{
    // The first line carries the number already installed, so it leads to no question. The two
    // lines after it list the files of the live update.
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s,
                           "\"1.00.31\",\"d\"\r\n\"\\a.dat\",\"1\"\r\n\"\\b.dat\",\"1\"\r\n"));
    publish(u"\\a.dat"_s, QByteArray(300000, 'a'));
    publish(u"\\b.dat"_s, "b");
    LocalFtpServer::Behaviour slow;
    // At this rate the 300000 bytes of the first file take about a second, which leaves time for
    // the menu check to fall in the middle of the live update.
    slow.rateBytesPerSecond = 300000;
    server.setBehaviour(slow);

    UpdateWindowHook hook(common::Settings::load(folder.programFolder()));
    hook.ControlliInternet(window);
    ASSERT_TRUE(QTest::qWaitFor(
        [&hook] { return hook.client() != nullptr && hook.client()->isLiveUpdateRunning(); },
        30000));
    window.chooseCheckFromMenu(hook);
    // The menu has just overwritten the panel, so finding the progress text here shows that the
    // hook restored it.
    EXPECT_EQ(window.panel, u"rilevati 2 files da aggiornare, inizio download..."_s);

    ASSERT_TRUE(waitForIdle(hook));
    EXPECT_EQ(window.panel, u"download files completato"_s);
    // A single retrieval shows that the menu check did not start a second check beside the running
    // one.
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 1);
    EXPECT_EQ(folder.read(u"b.dat"_s), "b");
    EXPECT_EQ(window.stats.DownloadedFiles, 2);

    // Once the chain is over the menu starts a new check.
    window.chooseCheckFromMenu(hook);
    ASSERT_TRUE(waitForIdle(hook));
    // The files are now in place, so the second check writes two texts in a row; the first of them
    // survives only in the history.
    EXPECT_EQ(window.history.at(window.history.size() - 2), u"tutti i files sono aggiornati"_s);
    EXPECT_EQ(window.panel, u"nessun aggiornamento"_s);
    EXPECT_EQ(server.retrieved().count(u"Software/velmaro.txt"_s), 2);
}

TEST_F(UpdateWindowHookTest, EveryCheckEndsWithItsOutcomeInThePanel)
{
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "\"1.00.31\",\"d\"\r\n"));
    ASSERT_TRUE(release.sign());
    // The public half of a fresh key pair cannot verify what the release signed with its own key.
    const QString otherKey =
        QString::fromLatin1(common::generateSigningKeys().publicKey.toBase64());
    struct Case
    {
        const char* why;
        QString url;       // empty: the test server
        QString publicKey; // empty: the release's
        QString outcome;
    };
    const Case cases[] = {
        {"nothing newer, nothing to fetch", {}, {}, u"nessun aggiornamento"_s},
        // Nothing listens on port 1 of the loopback: the connection is refused at once.
        {"no server", u"ftp://127.0.0.1:1"_s, {}, u"server non raggiungibile"_s},
        {"a manifest signed by another key",
         {},
         otherKey,
         u"aggiornamento rifiutato: firma non valida"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The folder is shared by the cases, so both settings are written on each turn and no case
        // inherits the previous one's server or key.
        folder.setSetting(u"update/url"_s,
                          c.url.isEmpty() ? u"ftp://127.0.0.1:"_s + QString::number(server.port())
                                          : c.url);
        folder.setSetting(u"update/public_key"_s,
                          c.publicKey.isEmpty() ? release.publicKey() : c.publicKey);
        UpdateWindowHook hook(common::Settings::load(folder.programFolder()));
        window.chooseCheckFromMenu(hook);
        // The menu text replaced the previous outcome, so this wait cannot be satisfied by a text
        // left from the turn before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.panel == c.outcome; }, 30000))
            << window.history.join(u" | "_s).toStdString();
        ASSERT_TRUE(waitForIdle(hook));
        // Compared again once the client is idle, because the outcome must also be the last text
        // written.
        EXPECT_EQ(window.panel, c.outcome);
        EXPECT_EQ(dialogs.count(), 0);
    }
}

} // namespace
} // namespace velmaro::update

// Widgets need a QApplication, on the offscreen platform so the tests run headless.
int main(int argc, char** argv)
{
    // The platform is chosen when the QApplication is built, so the variable has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
