/*
 * Drives a whole DownloaderWindow through scripted transfers and checks what it shows, sends,
 * writes and starts. DownloaderRig holds the window, its fakes and a temporary program folder; a
 * test builds one, calls start() and then reports states. The first transfer answers the size
 * query, the second brings the manifest, its signature and the program, in that order. A reported
 * state is handled before report() returns, so results can be checked on the next line, while
 * progress texts wait for a real tick of Timer1.
 */
#include "downloader/DownloaderWindow.h"

#include "common/ReleaseManifest.h"
#include "common/Signature.h"
#include "common/UsageStats.h"
#include "tests/downloader/FakeTransfer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using velmaro::common::gui::Dialogs;
using velmaro::downloader::DownloaderServices;
using velmaro::downloader::DownloaderSetup;
using velmaro::downloader::DownloaderWindow;
using velmaro::test_support::FakeDialogs;
using velmaro::test_support::FakeProcessLauncher;
using velmaro::test_support::FakeTransfer;
using velmaro::test_support::TestProgramFolder;

namespace {

const QString kDownloadError = u"Si è verificato un errore durante la procedura di download"_s;

// How the manifest that the rig serves differs from a good one.
enum class Manifest { Good, OtherKey, Expired, OtherProduct, OlderProgram, Unlisted };

// A Downloader window in a temporary program folder, on scripted transfers.
class DownloaderRig
{
public:
    // The keys, the work path and Version.txt have to be ready before the window is built. It gets
    // only the public key; the secret one stays in the rig for manifestOf().
    explicit DownloaderRig(const QString& product)
    {
        keys = velmaro::common::generateSigningKeys();
        // the work folder does not exist yet: the size query's first state makes it
        work = folder.root() + u"/temp work"_s;
        // 1.00.31 lies between the program versions the manifests list: 1.00.30 for OlderProgram,
        // 1.00.32 for the other kinds that list one.
        EXPECT_TRUE(folder.write(u"Version.txt"_s, "1.00.31 del 29/06/2013\r\n"));
        window = std::make_unique<DownloaderWindow>(
            product,
            DownloaderSetup{folder.programFolder(), work,
                            QString::fromLatin1(keys.publicKey.toBase64()),
                            u"www.corvanti.example"_s},
            DownloaderServices{inet1, inet2, launcher, dialogs, folder.clock(), [this] {
                                   // Only counts the wait, so the retry test runs without delay.
                                   // The lambda holds the rig's address, so the rig must stay
                                   // where it was built.
                                   ++waits;
                               }});
    }

    template <typename T>
    T* child(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    QString text(const QString& label) const { return child<QLabel>(label)->text(); }
    // Plays the part of the network for the program download. Call it once that request is out,
    // when the window has its temporary path. The file is closed as `out` goes out of scope, so
    // its size is right for the next reader.
    bool writeTemporary(const QByteArray& bytes) const
    {
        QFile out(window->temporaryFile());
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && out.write(bytes) == bytes.size();
    }
    // Waits for the next tick of Timer1.
    bool nextTick() const
    {
        // The limit is far above the 100 ms interval. When wait() returns the emission is over, so
        // the texts the tick sets can be read at once.
        QSignalSpy tick(child<QTimer>(u"Timer1"_s), &QTimer::timeout);
        return tick.wait(2000);
    }
    // The signed manifest of Velmaro listing `program` (as `kind` says), and its signature.
    std::pair<QByteArray, QByteArray> manifestOf(const QByteArray& program, Manifest kind) const
    {
        velmaro::common::ReleaseManifest manifest;
        manifest.product = kind == Manifest::OtherProduct ? u"Kimu"_s : u"Velmaro"_s;
        manifest.version = u"1.00.32"_s;
        // Accepting the manifest writes this serial to release.state, where the first test expects
        // "3".
        manifest.serial = 3;
        // The rig's clock stands at 2026-06-01T10:00:00Z.
        manifest.expiresUtcSeconds = kind == Manifest::Expired ? 1780300000 : 4102444800;
        velmaro::common::Sha256 hash;
        hash.add(program);
        if (kind != Manifest::Unlisted) {
            // Size and hash come from `program` itself, so only these same bytes can match later.
            // OlderProgram lowers just the version in the file entry; the manifest's own version
            // stays 1.00.32.
            manifest.files.push_back(
                {u"\\Velmaro.exe"_s, program.size(), hash.finish(),
                 velmaro::common::FileKind::Program,
                 kind == Manifest::OlderProgram ? u"1.00.30"_s : u"1.00.32"_s});
        }
        const QByteArray text = velmaro::common::releaseManifestText(manifest);
        // OtherKey signs with a key pair made on the spot: the signature is well formed but does
        // not match the public key the window holds.
        const auto& secret = kind == Manifest::OtherKey
                                 ? velmaro::common::generateSigningKeys().secretKey
                                 : keys.secretKey;
        return {text, *velmaro::common::signDetached(text, secret)};
    }
    // Size query answered with `reply`, then the manifest listing `program`; the download's
    // request is sent.
    void answerSize(const QString& reply,
                    const QByteArray& program = "new version",
                    Manifest kind = Manifest::Good)
    {
        inet1.report(5);
        // The reply has to be in place before state 12, because the window reads it while handling
        // that state.
        inet1.reply = reply;
        inet1.report(12);
        const auto [text, signature] = manifestOf(program, kind);
        // complete() writes to the file of the latest get(), and the finished text is what makes
        // the window ask for the signature. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_TRUE(inet2.complete(text));
        ASSERT_TRUE(inet2.complete(signature));
        if (kind == Manifest::Good) {
            inet2.report(5);
        }
    }

    TestProgramFolder folder;
    QString work;
    velmaro::common::SigningKeys keys;
    FakeTransfer inet1;
    FakeTransfer inet2;
    FakeProcessLauncher launcher;
    FakeDialogs dialogs;
    int waits = 0;
    // Declared last, so it is destroyed first, while the fakes and the folder it works with still
    // exist.
    std::unique_ptr<DownloaderWindow> window;
};

} // namespace

// Follows one run from the untouched window to the program request, checking after each state that
// the next command goes out then and not sooner.
TEST(DownloaderWindow, ShowsItsControlsAndSendsTheSizeQuery)
{
    DownloaderRig rig(u"Velmaro"_s);
    EXPECT_EQ(rig.window->windowTitle(), u"Downloader - by Corvanti"_s);
    EXPECT_EQ(rig.text(u"Label2"_s), u"Software"_s);
    EXPECT_FALSE(rig.child<QProgressBar>(u"ProgressBar1"_s)->isVisibleTo(rig.window.get()));
    EXPECT_EQ(rig.child<QProgressBar>(u"ProgressBar1"_s)->maximum(), 100);
    EXPECT_EQ(rig.child<QTimer>(u"Timer1"_s)->interval(), 100);
    EXPECT_EQ(rig.text(u"Label7"_s), u"www.corvanti.example"_s);

    ASSERT_TRUE(rig.window->start());
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_EQ(rig.text(u"Label2"_s), u"Eseguibile: Velmaro.exe"_s);
    EXPECT_EQ(rig.inet1.commands, QStringList{u"SIZE /Software/Velmaro/Velmaro.exe"_s});
    EXPECT_TRUE(rig.inet2.commands.isEmpty()) << "the download waits for the size reply";
    EXPECT_FALSE(QFileInfo(rig.work).isDir());

    rig.inet1.report(5);
    EXPECT_TRUE(QFileInfo(rig.work).isDir()) << "made on every state change";
    EXPECT_TRUE(rig.inet2.commands.isEmpty());

    rig.inet1.reply = u"1048576\r\n"_s;
    rig.inet1.report(12);
    EXPECT_EQ(rig.window->expectedSize(), 1048576);
    EXPECT_EQ(rig.window->cursor().shape(), Qt::WaitCursor);
    // First the signed list, into a file of its own in the work folder.
    ASSERT_EQ(rig.inet2.commands.size(), 1);
    EXPECT_TRUE(rig.inet2.commands[0].startsWith(u"GET /Software/velmaro.json "_s + rig.work
                                                 + u"/velmaro.json."_s));
    EXPECT_EQ(rig.inet2.lastLimits.maxBytes, 1024 * 1024);

    // The manifest lists 11 bytes, the length of "new version", against the 1048576 of the size
    // reply, so the checks below show which figure the window follows.
    const auto [text, signature] = rig.manifestOf("new version", Manifest::Good);
    ASSERT_TRUE(rig.inet2.complete(text));
    ASSERT_EQ(rig.inet2.commands.size(), 2);
    EXPECT_TRUE(rig.inet2.commands[1].startsWith(u"GET /Software/velmaro.json.sig "_s));
    ASSERT_TRUE(rig.inet2.complete(signature));
    // Then the program, capped at its listed size, beside the installed executable.
    ASSERT_EQ(rig.inet2.commands.size(), 3);
    EXPECT_EQ(rig.inet2.commands[2],
              u"GET /Software/Velmaro/Velmaro.exe "_s + rig.window->temporaryFile());
    EXPECT_TRUE(rig.window->temporaryFile().startsWith(rig.folder.path(u"Velmaro.exe."_s)));
    EXPECT_EQ(rig.inet2.lastLimits.maxBytes, 11);
    EXPECT_EQ(rig.inet2.lastLimits.deadlineMs, 60001);
    EXPECT_EQ(rig.window->expectedSize(), 11) << "the listed size counts";
    EXPECT_EQ(rig.folder.read(u"release.state"_s), "3\n");
    // The manifest and its signature are gone from the work folder by the time the program is
    // requested.
    EXPECT_EQ(QDir(rig.work).entryList(QDir::Files), QStringList());
}

// Names must match whole and in the same case: "velmaro" and "Velmaro|x" open the window and show
// their name, yet no command goes out. An empty name is refused by start() itself.
TEST(DownloaderWindow, SendsNothingForANameOutsideTheTable)
{
    struct Case
    {
        QString product;
        bool queried;
    };
    const Case cases[] = {{u"velmaro"_s, false},
                          {u"Velmaro|x"_s, false},
                          {u"Neskarot"_s, true},
                          {u"Quendal"_s, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product.toStdString());
        DownloaderRig rig(c.product);
        ASSERT_TRUE(rig.window->start());
        EXPECT_EQ(rig.text(u"Label2"_s), u"Eseguibile: "_s + c.product + u".exe"_s);
        EXPECT_EQ(rig.inet1.commands.size(), c.queried ? 1 : 0);
    }
    // Braces are needed: with parentheses around QString() this line would declare a function.
    DownloaderRig empty{QString()};
    EXPECT_FALSE(empty.window->start());
    EXPECT_FALSE(empty.window->isVisible());
    EXPECT_TRUE(empty.inet1.commands.isEmpty());
}

// The figures come from the size of the temporary file and the rig's clock, so the test writes the
// file and moves the clock between ticks. Timer1 itself runs in real time.
TEST(DownloaderWindow, ShowsProgressFromTheGrowingFile)
{
    DownloaderRig rig(u"Velmaro"_s);
    rig.window->start();
    rig.answerSize(u"1048576"_s, QByteArray(1048576, 'n'));
    EXPECT_EQ(rig.text(u"Label1"_s), u"Download in corso...attendere"_s);
    ASSERT_TRUE(rig.child<QTimer>(u"Timer1"_s)->isActive());

    ASSERT_TRUE(rig.nextTick()); // an empty file yet: the bar shows at 0
    EXPECT_TRUE(rig.child<QProgressBar>(u"ProgressBar1"_s)->isVisible());
    EXPECT_EQ(rig.child<QProgressBar>(u"ProgressBar1"_s)->value(), 0);

    ASSERT_TRUE(rig.writeTemporary(QByteArray(524288, 'x')));
    // 524288 bytes in 10 seconds are 52428.8 per second, shown as 52 kB/s (by 1000), and the other
    // half needs 10 seconds more. The amount line counts 1024 bytes to a kB, hence 512.
    rig.folder.clock().advance(10.0);
    ASSERT_TRUE(rig.nextTick());
    EXPECT_EQ(rig.text(u"Label3"_s), u"Scaricati 512 kB su 1024 kB, pari al 50%"_s);
    EXPECT_EQ(rig.child<QProgressBar>(u"ProgressBar1"_s)->value(), 50);
    EXPECT_EQ(rig.text(u"Label5"_s), u"Tempo trascorso 10 secondi"_s);
    EXPECT_EQ(rig.text(u"Label4"_s), u"Tempo rimanente 10 secondi"_s);
    EXPECT_EQ(rig.text(u"Label6"_s), u"Velocità media download 52 kB/s"_s);

    rig.folder.clock().advance(5.0); // no new data: the time lines stand still
    ASSERT_TRUE(rig.nextTick());
    EXPECT_EQ(rig.text(u"Label5"_s), u"Tempo trascorso 10 secondi"_s);

    // While minimized, the percentage reaches the title with the next tick; restoring brings the
    // normal title back without one.
    rig.window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(rig.nextTick());
    EXPECT_EQ(rig.window->windowTitle(), u"Velmaro, 50%"_s);
    rig.window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(rig.window->windowTitle(), u"Downloader - by Corvanti"_s);
}

TEST(DownloaderWindow, InstallsTheListedDownloadAndStartsTheProduct)
{
    DownloaderRig rig(u"Velmaro"_s);
    ASSERT_TRUE(rig.folder.write(u"Velmaro.exe"_s, "old version"));
    const QByteArray program = "new version";
    rig.window->start();
    rig.answerSize(QString::number(program.size()));
    ASSERT_TRUE(rig.writeTemporary(program));
    rig.folder.clock().advance(3.0);
    ASSERT_TRUE(rig.nextTick());
    // Kept to show that finishing empties the amount and remaining lines but leaves the elapsed
    // time standing.
    const QString elapsed = rig.text(u"Label5"_s);
    // The spy must exist before state 12, because finished is emitted while that state is handled.
    QSignalSpy finished(rig.window.get(), &DownloaderWindow::finished);

    rig.inet2.report(12);
    EXPECT_EQ(rig.child<QProgressBar>(u"ProgressBar1"_s)->value(), 100);
    EXPECT_FALSE(rig.child<QTimer>(u"Timer1"_s)->isActive());
    EXPECT_EQ(rig.text(u"Label3"_s), u""_s);
    EXPECT_EQ(rig.text(u"Label4"_s), u""_s);
    EXPECT_EQ(rig.text(u"Label5"_s), elapsed);
    EXPECT_NE(rig.window->cursor().shape(), Qt::WaitCursor);
    ASSERT_EQ(rig.inet2.commands.size(), 3);

    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rig.folder.read(u"Velmaro.exe"_s), program);
    EXPECT_EQ(rig.folder.read(u"Velmaro.exe.bak"_s), "old version");
    EXPECT_FALSE(QFile::exists(rig.window->temporaryFile()));
    EXPECT_EQ(
        rig.text(u"Label1"_s),
        u"Attendere qualche attimo per il riavvio automatico dell'applicazione... (anche 1 min)"_s);
    ASSERT_EQ(rig.launcher.count(), 1);
    EXPECT_EQ(rig.launcher.starts()[0].program, rig.folder.path(u"Velmaro.exe"_s));
    EXPECT_EQ(rig.dialogs.count(), 1) << "only the message for the missing Uso.dat";
    const auto usage = velmaro::common::UsageStats::read(rig.folder.fsPath(u"Uso.dat"_s));
    ASSERT_TRUE(usage);
    // There was no Uso.dat, so the count starts from zero.
    EXPECT_EQ(usage->DownloadedFiles, 1);
}

// Other bytes, a cut transfer, or a manifest that is not accepted or does not list a newer
// program: nothing installed, the download error, the product starts as it was.
TEST(DownloaderWindow, InstallsNothingThatIsNotTheListedProgram)
{
    // `download` matters only for Good; the other kinds end before a program is requested.
    struct Case
    {
        const char* label;
        Manifest manifest;
        QByteArray download; // empty: the transfer fails (cut, over its cap or out of time)
    };
    // The listed program is "new version", 11 bytes. "new ver" has 7 and already differs in
    // length; "new vErsion" has 11 as well, so only the hash gives it away.
    const Case cases[] = {
        {"truncated", Manifest::Good, "new ver"},
        {"tampered, same size", Manifest::Good, "new vErsion"},
        {"cut, capped or out of time", Manifest::Good, QByteArray()},
        {"manifest signed with another key", Manifest::OtherKey, "new version"},
        {"manifest expired", Manifest::Expired, "new version"},
        {"manifest of another product", Manifest::OtherProduct, "new version"},
        {"an older program than the installed one", Manifest::OlderProgram, "new version"},
        {"the program not listed", Manifest::Unlisted, "new version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DownloaderRig rig(u"Velmaro"_s);
        ASSERT_TRUE(rig.folder.write(u"Velmaro.exe"_s, "old version"));
        // With a complete Uso.dat a changed counter would show in the comparison below, and no
        // message about a missing file can disturb the dialog count.
        ASSERT_TRUE(
            rig.folder.write(u"Uso.dat"_s, "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
        const QByteArray before = rig.folder.read(u"Uso.dat"_s);
        QSignalSpy finished(rig.window.get(), &DownloaderWindow::finished);
        rig.window->start();
        rig.answerSize(u"11"_s, "new version", c.manifest);
        if (c.manifest == Manifest::Good) {
            if (c.download.isEmpty()) {
                // The partial file is there to show that a failed transfer, reported as state 11,
                // leaves nothing behind.
                ASSERT_TRUE(rig.writeTemporary("partial"));
                rig.inet2.report(11);
            } else {
                ASSERT_TRUE(rig.writeTemporary(c.download));
                rig.inet2.report(12);
            }
        } else {
            EXPECT_EQ(rig.inet2.commands.size(), 2) << "no program is fetched";
        }
        EXPECT_EQ(finished.count(), 1);
        ASSERT_EQ(rig.dialogs.count(), 1);
        EXPECT_EQ(rig.dialogs.messages()[0].title, u"Downloader"_s);
        EXPECT_EQ(rig.dialogs.messages()[0].text, kDownloadError);
        EXPECT_EQ(rig.dialogs.messages()[0].icon, Dialogs::Icon::Question);
        EXPECT_EQ(rig.folder.read(u"Velmaro.exe"_s), "old version");
        EXPECT_FALSE(rig.folder.exists(u"Velmaro.exe.bak"_s));
        EXPECT_EQ(rig.folder.read(u"Uso.dat"_s), before);
        EXPECT_EQ(rig.folder.entries().filter(u".tmp"_s), QStringList());
        EXPECT_EQ(QDir(rig.work).entryList(QDir::Files), QStringList());
        ASSERT_EQ(rig.launcher.count(), 1) << "the installed product starts as it was";
        EXPECT_EQ(rig.launcher.starts()[0].program, rig.folder.path(u"Velmaro.exe"_s));
    }
}

// A folder named Velmaro.exe makes the write fail until the question comes. The handler then puts
// a plain file in its place and answers Yes, so the next try succeeds.
TEST(DownloaderWindow, AsksTheWriteErrorQuestionAfterFiveSilentRetries)
{
    DownloaderRig rig(u"Velmaro"_s);
    ASSERT_TRUE(rig.folder.write(u"Velmaro.exe/locked"_s, "x"));
    // Runs inside report(12). The missing Uso.dat can bring up a message too, so the repair is
    // tied to the Yes/No buttons of the retry question.
    rig.dialogs.setHandler([&](const FakeDialogs::Message& message) {
        if (message.buttons == Dialogs::Buttons::YesNo) {
            QDir(rig.folder.path(u"Velmaro.exe"_s)).removeRecursively();
            rig.folder.write(u"Velmaro.exe"_s, "old version");
        }
        return Dialogs::Answer::Yes;
    });
    const QByteArray program = "new version";
    rig.window->start();
    rig.answerSize(QString::number(program.size()), program);
    ASSERT_TRUE(rig.writeTemporary(program));
    rig.inet2.report(12);

    // Each failed try waits once: five silent ones and the sixth, which asks.
    EXPECT_EQ(rig.waits, 6);
    const auto& messages = rig.dialogs.messages();
    ASSERT_GE(messages.size(), 1U);
    EXPECT_EQ(messages[0].title, u"Errore"_s);
    EXPECT_EQ(messages[0].text,
              u"Errore durante la scrittura dell'eseguibile (.exe); chiudere manualmente "
              u"l'applicazione dal Task Manager se è ancora attiva. Riprovare?"_s);
    EXPECT_EQ(messages[0].icon, Dialogs::Icon::Question);
    EXPECT_EQ(messages[0].buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(rig.folder.read(u"Velmaro.exe"_s), program);
    // The backup holds what the handler wrote, so it was made after the repair.
    EXPECT_EQ(rig.folder.read(u"Velmaro.exe.bak"_s), "old version");
}
