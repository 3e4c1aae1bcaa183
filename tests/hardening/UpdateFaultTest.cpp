// The update chain against a misbehaving local FTP server: connections dropped at random byte
// offsets, a 1 kB/s server, a stalled data connection, a lying SIZE reply, a server that closes
// the control connection after login or never greets. For each, the version check and live
// update of the main program and Downloader must end their transfers within their time-outs,
// install nothing unverified, leave no temporary file in the program folder, and the product
// must still start. VELMARO_FAULT_ROUNDS repeats the random drops (1 round unless set).
#include "common/Clock.h"
#include "common/ItemFile.h"
#include "common/ProcessLauncher.h"
#include "common/Settings.h"
#include "common/Signature.h"
#include "common/UsageStats.h"
#include "downloader/DownloaderWindow.h"
#include "downloader/InetTransfer.h"
#include "starter/Handover.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"
#include "tests/support/ftp/SignedRelease.h"
#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProcessLauncher.h"
#include "transfer/Inet.h"
#include "velmaro/update/UpdateClient.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace velmaro::hardening {
namespace {

using namespace Qt::StringLiterals;
using test_support::FakeDialogs;
using test_support::LocalFtpServer;
using test_support::TestProgramFolder;

// Short limits, so a dead server turns into an error within seconds.
constexpr transfer::Inet::Timeouts kTimeouts{3000, 1500};
// A transfer chain still running after this long counts as a hang.
constexpr int kHangMs = 45000;
// Both productBytes and dataBytes return exactly this many bytes, 20480, so an offset drawn for
// a.dat or Velmaro.exe lies between 0 and 20479.
constexpr qsizetype kFileBytes = 20 * 1024; // larger than the server's 16 kB burst at 1 kB/s

// A runnable stand-in for the product: a shell script that notes its start in "started.txt",
// padded to kFileBytes so the slow server needs seconds for it.
QByteArray productBytes(const QByteArray& tag)
{
    // The script appends one line per start to the folder it lies in, whatever the working
    // directory; productStarts counts those lines. The tag sits in a shell comment, so old and new
    // differ in bytes but behave alike.
    QByteArray bytes =
        "#!/bin/sh\necho \"$0\" >> \"$(dirname \"$0\")/started.txt\"\n# " + tag + "\n";
    // Padding lines start with "#", so the shell skips them. The loop may overshoot the size; the
    // return below cuts the excess.
    while (bytes.size() < kFileBytes) {
        bytes += "# padding that makes the file as large as a small program " + tag + "\n";
    }
    // Keeps 20479 bytes and ends them with a newline, 20480 in all. A padding line cut in the
    // middle is still a comment, so the script stays runnable.
    return bytes.left(kFileBytes - 1) + "\n";
}

// Writes `bytes` as the folder's Velmaro.exe, runnable by its owner; false on failure.
bool writeInstalledProgram(const TestProgramFolder& folder, const QByteArray& bytes)
{
    const QString exe = folder.path(u"Velmaro.exe"_s);
    // The permission is added only when the write succeeded, and the bits already set are kept.
    // Without the owner's execute bit productStarts could not run the file.
    return folder.write(u"Velmaro.exe"_s, bytes)
           && QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
}

// Gives bytes that depend on the seed alone, so a test can build the expected content once and
// compare files with it. 'o' starts from state 112 and 'n' from 111, which gives two different
// files of equal size.
QByteArray dataBytes(char seed)
{
    QByteArray bytes(kFileBytes, '\0');
    std::uint32_t state = static_cast<unsigned char>(seed) + 1U;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The next line takes the top byte,
        // because the low bits of such a generator repeat after short periods.
        state = state * 1664525U + 1013904223U;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

int faultRounds()
{
    // atoi gives 0 for text that is no number, so unset, "abc", "0" and "-2" all end as one round,
    // while "5" gives five.
    const char* given = std::getenv("VELMARO_FAULT_ROUNDS");
    const int rounds = given != nullptr ? std::atoi(given) : 0;
    return rounds > 0 ? rounds : 1;
}

// Runs the installed executable of `folder` as the user would and tells whether it started.
bool productStarts(const TestProgramFolder& folder, const QString& exe)
{
    // "started.txt" grows with each start, including one made by Downloader itself, so the check
    // compares with the count before this run instead of expecting a single line.
    const qsizetype before = folder.read(u"started.txt"_s).count('\n');
    QProcess product;
    product.start(folder.path(exe), {});
    // waitForFinished is also false when the program could not be started at all. The exit status
    // is tested before the exit code, since the code means nothing after a crash.
    if (!product.waitForFinished(10000) || product.exitStatus() != QProcess::NormalExit
        || product.exitCode() != 0) {
        // The second wait reaps the killed process, so that the QProcess is not destroyed while
        // its child still runs.
        product.kill();
        product.waitForFinished();
        return false;
    }
    // Exit code 0 is not enough: the script must have added exactly one line, which shows that it
    // ran from this program folder.
    return folder.read(u"started.txt"_s).count('\n') == before + 1;
}

// The names of the program folder that no update step should leave there.
QStringList strayEntries(const TestProgramFolder& folder, const std::set<QString>& allowed)
{
    // Names in `allowed` may be absent; only names outside it are gathered. Callers compare the
    // result with an empty list, so a failure prints the offending names.
    QStringList stray;
    for (const QString& name : folder.entries()) {
        if (allowed.count(name) == 0) {
            stray << name;
        }
    }
    return stray;
}

// One misbehaviour of the server, aimed at one file (or at every connection).
struct Fault
{
    // Shown through SCOPED_TRACE with each failed expectation, so it carries the drawn offset or
    // the false size needed to recognise the scenario.
    std::string label;
    LocalFtpServer::Behaviour behaviour;
};

// The first four kinds are aimed at one file at a time. The last two act on the connection itself,
// so faultsOf makes a single scenario for them.
enum class FaultKind { Drop, Slow, Stall, LyingSize, ClosedAfterLogin, Silent };

struct FaultRow
{
    // Also used as the googletest parameter name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    const char* name;
    FaultKind kind;
};

// Found by googletest through the argument's namespace; without it a failing row would be printed
// as raw bytes.
void PrintTo(const FaultRow& row, std::ostream* os)
{
    *os << row.name;
}

const FaultRow kFaultRows[] = {
    {"DroppedAtRandomOffsets", FaultKind::Drop},
    {"OneKilobytePerSecond", FaultKind::Slow},
    {"StalledDataConnection", FaultKind::Stall},
    {"LyingSizeReply", FaultKind::LyingSize},
    {"ControlClosedAfterLogin", FaultKind::ClosedAfterLogin},
    {"NeverGreets", FaultKind::Silent},
};

// The faults of `kind` against each of `paths` (files of `sizes` bytes).
std::vector<Fault> faultsOf(FaultKind kind,
                            const QStringList& paths,
                            const std::vector<qint64>& sizes,
                            std::mt19937& random)
{
    // The number of scenarios depends on the kind. With the main program's five paths: five per
    // round for Drop, five each for Slow and Stall, twenty for LyingSize, one for each of the
    // others. `sizes` must have an entry for every path, in the same order, and each must be at
    // least 1 for the random ranges to be valid.
    std::vector<Fault> faults;
    // Takes the behaviour by value, so the path is set on a copy and the caller can go on changing
    // its own for the next fault.
    const auto aimed = [&](std::size_t i, const std::string& what, LocalFtpServer::Behaviour b) {
        b.onlyPath = paths[static_cast<qsizetype>(i)];
        faults.push_back({what + " on " + paths[static_cast<qsizetype>(i)].toStdString(), b});
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(paths.size()); ++i) {
        const qint64 size = sizes[i];
        // A fresh behaviour for each path, so no setting carries over from the file before.
        LocalFtpServer::Behaviour b;
        switch (kind) {
        case FaultKind::Drop:
            for (int round = 0; round < faultRounds(); ++round) {
                // Both ends are inclusive: a 64-byte file gives 0 to 63, so the cut comes before
                // the last byte and the file cannot arrive complete on that connection.
                b.dropAfterBytes = std::uniform_int_distribution<qint64>(0, size - 1)(random);
                aimed(i, "dropped after " + std::to_string(b.dropAfterBytes) + " bytes", b);
            }
            break;
        case FaultKind::Slow:
            b.rateBytesPerSecond = 1000;
            aimed(i, "1 kB/s", b);
            break;
        case FaultKind::Stall:
            b.stallAfterBytes = std::uniform_int_distribution<qint64>(0, size - 1)(random);
            aimed(i, "stalled after " + std::to_string(b.stallAfterBytes) + " bytes", b);
            break;
        case FaultKind::LyingSize:
            // Too large, too small, zero, and 2^32, which turns into 0 if squeezed into 32 bits.
            // For the 20480-byte program the first two are 21480 and 19480; for the 64-byte
            // signature they are 1064 and -936.
            for (const qint64 lie : {size + 1000, size - 1000, qint64(0), qint64(4294967296)}) {
                b.lieSize = lie;
                aimed(i, "SIZE says " + std::to_string(lie), b);
            }
            break;
        case FaultKind::ClosedAfterLogin:
        case FaultKind::Silent:
            break;
        }
    }
    // Added once, outside the loop over the paths and with no path set, since these faults strike
    // before a file is asked for.
    if (kind == FaultKind::ClosedAfterLogin) {
        LocalFtpServer::Behaviour b;
        b.closeAfterLogin = true;
        faults.push_back({"control connection closed after login", b});
    } else if (kind == FaultKind::Silent) {
        LocalFtpServer::Behaviour b;
        b.silent = true;
        faults.push_back({"server that never greets", b});
    }
    return faults;
}

// The figures of one test, printed for the record.
struct Tally
{
    // Counted once the wait is over, hung scenarios included. A failed ASSERT in the set-up leaves
    // the whole test, so neither that scenario nor the report line appears.
    int scenarios = 0;
    int hangs = 0;
    // Counts scenarios, not files: several wrong files in one scenario add one.
    int unverified = 0;
    int installedNew = 0; // scenarios after which a verified new file was in place
    qint64 longestMs = 0;
};

// Only prints; the verdict comes from the expectations in the loops. The cast makes the qint64
// match %lld on every platform.
void report(const char* component, const char* fault, const Tally& t)
{
    std::printf("[faults] %-10s %-24s scenarios %d, hangs %d, unverified installs %d, verified "
                "new files installed in %d, longest %lld ms\n",
                component, fault, t.scenarios, t.hangs, t.unverified, t.installedNew,
                static_cast<long long>(t.longestMs));
}

class Faults : public testing::TestWithParam<FaultRow>
{
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process, so TearDown removes it again and later tests
        // do not inherit it.
        qputenv(common::kUpdatePasswordVariable, "s3gret0 pw");
        // The seed is printed because it decides every random offset of the test: the same seed
        // and the same number of rounds draw the same offsets.
        const unsigned seed = std::random_device{}();
        random.seed(seed);
        std::printf("[faults] random seed %u\n", seed);
    }
    void TearDown() override { qunsetenv(common::kUpdatePasswordVariable); }

    std::mt19937 random;
};

// ---- the main program: version check, live update of a data file, the declined new version

TEST_P(Faults, VersionCheckAndLiveUpdateStayWhole)
{
    const FaultRow row = GetParam();
    const QByteArray oldProgram = productBytes("old");
    const QByteArray newProgram = productBytes("new");
    const QByteArray oldData = dataBytes('o');
    const QByteArray newData = dataBytes('n');
    // QByteArray copies the characters, so the temporary string behind c_str() may go at the end
    // of the statement. Stamp "1" belongs to the old a.dat and "2" to the new one; the check after
    // each scenario relies on this pairing.
    const QByteArray oldRecord = common::quotedPairLine("\\Dati\\a.dat", "1").c_str();
    const QByteArray newRecord = common::quotedPairLine("\\Dati\\a.dat", "2").c_str();
    const QByteArray oldVersionFile = "\"1.00.31 del 29/06/2013\",\"come installato\"\r\n";
    // The new version's line is followed by the record line of the new a.dat, so one served file
    // announces both the program version and the data update.
    const QByteArray versionFile = "\"1.00.32 del 01/01/2014\",\"nuova versione\"\r\n" + newRecord;
    // Every file of the chain, to aim the faults at; sizes as served.
    const QStringList paths{u"Software/velmaro.txt"_s, u"Software/velmaro.json"_s,
                            u"Software/velmaro.json.sig"_s, u"Software/Velmaro/Dati/a.dat"_s,
                            u"Software/Velmaro/Velmaro.exe"_s};
    std::vector<qint64> sizes;
    {
        // A throw-away release, published only to measure the signed list: the random offsets must
        // be drawn before any scenario has a folder of its own. It uses the same version text and
        // files as the scenarios.
        TestProgramFolder sample;
        test_support::SignedRelease release(sample.serverRoot());
        release.manifest().version = u"1.00.32 del 01/01/2014"_s;
        ASSERT_TRUE(release.publish(u"\\Dati\\a.dat"_s, newData));
        ASSERT_TRUE(release.publish(u"/Velmaro.exe"_s, newProgram));
        // Must follow the order of `paths`, because faultsOf pairs the two by index. The
        // signature's length is given as the constant 64 instead of being measured.
        sizes = {versionFile.size(), QFileInfo(sample.serverPath(paths[1])).size(), 64,
                 newData.size(), newProgram.size()};
    }
    Tally tally;
    for (const Fault& fault : faultsOf(row.kind, paths, sizes, random)) {
        SCOPED_TRACE(fault.label);
        // A new folder, server and release for each fault, so a file installed in one scenario
        // cannot make the next one pass.
        TestProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeInstalledProgram(folder, oldProgram));
        ASSERT_TRUE(folder.write(u"Dati/a.dat"_s, oldData));
        ASSERT_TRUE(folder.write(u"liveupdate.txt"_s, oldRecord));
        ASSERT_TRUE(folder.write(u"lastupdate.txt"_s, oldVersionFile));
        LocalFtpServer server(folder.serverRoot());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        test_support::SignedRelease release(folder.serverRoot());
        release.manifest().version = u"1.00.32 del 01/01/2014"_s;
        ASSERT_TRUE(server.put(paths[0], versionFile));
        ASSERT_TRUE(release.publish(u"\\Dati\\a.dat"_s, newData));
        ASSERT_TRUE(release.publish(u"/Velmaro.exe"_s, newProgram));
        // Set before ControlliInternet runs, so the fault already applies to the client's first
        // connection.
        server.setBehaviour(fault.behaviour);

        struct Ui final : update::UpdateUi
        {
            void setDownloadText(const QString&, bool) override {}
            // Every question is answered with no, so the new version is not handed over during the
            // chain. This is why Velmaro.exe must still hold the old bytes afterwards.
            bool askYesNo(const QString&, const QString&) override { return false; }
            void endWithoutShutDown() override {}
            common::UsageStats& usageStats() override { return stats; }
            common::UsageStats stats;
        } ui;
        test_support::FakeProcessLauncher launcher;
        update::UpdateEnvironment env;
        env.programFolder = folder.programFolder();
        env.workFolder = folder.workFolder();
        env.ownVersion = u"1.00.31 del 29/06/2013"_s;
        env.server = server.address();
        env.publicKey = release.publicKey();
        update::UpdateClient client(env, ui, launcher);
        // All three transfers need the short limits before the chain starts; one left out would
        // wait by its own defaults and could pass for a hang.
        for (transfer::Inet* inet : {&client.Inet1(), &client.Inet3(), &client.Inet6()}) {
            inet->setTimeouts(kTimeouts);
        }

        QElapsedTimer clock;
        clock.start();
        client.ControlliInternet();
        // Runs the event loop until all three transfers are idle and the live update reports its
        // end. The last condition matters because idle transfers alone do not say that the live
        // update is over. If nothing was started, the wait ends at once.
        const bool ended = QTest::qWaitFor(
            [&] {
                return !client.Inet1().isBusy() && !client.Inet3().isBusy()
                       && !client.Inet6().isBusy() && !client.isLiveUpdateRunning();
            },
            kHangMs);
        ++tally.scenarios;
        tally.longestMs = std::max(tally.longestMs, clock.elapsed());
        if (!ended) {
            ++tally.hangs;
            ADD_FAILURE() << "the chain still ran after " << kHangMs << " ms";
        }

        // Whatever arrived is either the whole verified file or nothing changed.
        const QByteArray data = folder.read(u"Dati/a.dat"_s);
        const QByteArray record = folder.read(u"liveupdate.txt"_s);
        const QByteArray last = folder.read(u"lastupdate.txt"_s);
        const bool newVersionPresent = folder.exists(u"newversion.exe"_s);
        // Data and record are judged as a pair: new data with stamp "1", or old data with stamp
        // "2", fails although each file is intact by itself.
        const bool whole =
            (data == oldData && record == oldRecord) || (data == newData && record == newRecord);
        // Judged apart from a.dat: the version file may have been stored whole before the fault
        // stopped the live update.
        const bool lastWhole = last == oldVersionFile || last == versionFile;
        // A missing newversion.exe is a valid outcome; a present one must match the published
        // program byte for byte.
        const bool exeWhole = !newVersionPresent || folder.read(u"newversion.exe"_s) == newProgram;
        const bool installedUntouched = folder.read(u"Velmaro.exe"_s) == oldProgram;
        if (!whole || !lastWhole || !exeWhole || !installedUntouched) {
            ++tally.unverified;
        }
        if (data == newData || newVersionPresent) {
            ++tally.installedNew;
        }
        EXPECT_TRUE(whole) << "a.dat and its record disagree or hold unverified bytes";
        EXPECT_TRUE(lastWhole) << "lastupdate.txt: " << last.size() << " bytes";
        EXPECT_TRUE(exeWhole) << "newversion.exe is not the listed program";
        EXPECT_TRUE(installedUntouched);
        EXPECT_EQ(strayEntries(folder,
                               {u"Settings.ini"_s, u"Velmaro.exe"_s, u"Dati"_s, u"liveupdate.txt"_s,
                                u"lastupdate.txt"_s, u"newversion.exe"_s, u"newversion.json"_s,
                                u"newversion.json.sig"_s, u"release.state"_s, u"started.txt"_s}),
                  QStringList());
        // The list above allows the folder "Dati" by name only, so its content is checked here; a
        // temporary file left beside a.dat would show up.
        EXPECT_EQ(QDir(folder.path(u"Dati"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{u"a.dat"_s});
        EXPECT_TRUE(productStarts(folder, u"Velmaro.exe"_s));
        if (newVersionPresent) {
            // The next start hands over to Starter, which puts the new program in place.
            test_support::FakeProcessLauncher starterLauncher;
            // Runs Starter's own procedure in this process, with the key of this scenario's
            // release, on the files the live update left. It shows that a waiting program can
            // really be installed, not just that its bytes are right.
            const starter::HandoverResult handover =
                starter::runHandover(starter::splitCall(folder.programFolder() + u"|Velmaro"_s),
                                     release.publicKey(), starterLauncher);
            EXPECT_TRUE(handover.installed);
            EXPECT_EQ(folder.read(u"Velmaro.exe"_s), newProgram);
            EXPECT_TRUE(productStarts(folder, u"Velmaro.exe"_s));
        }
    }
    report("velmaro", row.name, tally);
}

// ---- Downloader: size query, download, signature, install

TEST_P(Faults, DownloaderInstallsOnlyTheVerifiedProgram)
{
    const FaultRow row = GetParam();
    const QByteArray oldProgram = productBytes("old");
    const QByteArray newProgram = productBytes("new");
    // A valid usage file to begin with. Downloader may add its count to it, so the check below
    // asks that it can still be read, not that it is unchanged.
    const QByteArray usage = "3\r\n1\r\n2\r\n3\r\n0\r\n0\r\n0\r\n4\r\n1.5\r\n";
    // The version file is not part of this chain, so there are three targets instead of five.
    const QStringList paths{u"Software/velmaro.json"_s, u"Software/velmaro.json.sig"_s,
                            u"Software/Velmaro/Velmaro.exe"_s};
    std::vector<qint64> sizes;
    {
        TestProgramFolder sample;
        test_support::SignedRelease release(sample.serverRoot());
        ASSERT_TRUE(release.publish(u"/Velmaro.exe"_s, newProgram));
        sizes = {QFileInfo(sample.serverPath(paths[0])).size(), 64, newProgram.size()};
    }
    Tally tally;
    for (const Fault& fault : faultsOf(row.kind, paths, sizes, random)) {
        SCOPED_TRACE(fault.label);
        TestProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeInstalledProgram(folder, oldProgram));
        ASSERT_TRUE(folder.write(u"Uso.dat"_s, usage));
        LocalFtpServer server(folder.serverRoot());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        test_support::SignedRelease release(folder.serverRoot());
        ASSERT_TRUE(release.publish(u"/Velmaro.exe"_s, newProgram));
        server.setBehaviour(fault.behaviour);
        // The server must already run, as its port goes into the address. All settings must be
        // written before Settings::load below reads them.
        folder.setSetting(u"update/url"_s, u"ftp://127.0.0.1:"_s + QString::number(server.port()));
        folder.setSetting(u"update/user"_s, server.user());
        folder.setSetting(u"update/tls"_s, u"off"_s);
        folder.setSetting(u"update/public_key"_s, release.publicKey());

        const common::Settings settings = common::Settings::load(folder.programFolder());
        downloader::InetTransfer inet1(settings.updateServer());
        downloader::InetTransfer inet2(settings.updateServer());
        for (downloader::InetTransfer* t : {&inet1, &inet2}) {
            t->inet().setTimeouts(kTimeouts);
        }
        // The real launcher, unlike the fake one in the test above: after an install the product
        // truly starts and writes to "started.txt", which is why the test pauses before looking at
        // the folder.
        common::SystemProcessLauncher launcher;
        common::SystemClock systemClock;
        FakeDialogs dialogs;
        downloader::DownloaderWindow window(
            u"Velmaro"_s,
            downloader::DownloaderSetup{folder.programFolder(), settings.workFolder(),
                                        settings.publicKey(), settings.makerWeb()},
            downloader::DownloaderServices{inet1, inet2, launcher, dialogs, systemClock, [] {
                                           }});
        bool failed = false; // a transfer ended in 11: Downloader then waits for the user
        for (downloader::InetTransfer* t : {&inet1, &inet2}) {
            // Once set, `failed` stays true even if a later state change reports another value, so
            // the wait below cannot miss a failure.
            QObject::connect(t, &downloader::Transfer::stateChanged, &window,
                             [&failed](int state) { failed = failed || state == 11; });
        }
        // Created before start(), because a signal sent earlier than the spy would not be
        // recorded.
        QSignalSpy finished(&window, &downloader::DownloaderWindow::finished);

        QElapsedTimer clock;
        clock.start();
        window.start();
        // Two ways to end: the window finishes, or a transfer fails and the window stays open for
        // the user. Waiting for the signal alone would count such failures as hangs.
        const bool ended = QTest::qWaitFor([&] { return failed || !finished.isEmpty(); }, kHangMs);
        ++tally.scenarios;
        tally.longestMs = std::max(tally.longestMs, clock.elapsed());
        if (!ended) {
            ++tally.hangs;
            ADD_FAILURE() << "Downloader still transferred after " << kHangMs << " ms";
        }
        window.close();
        // Let a product started by Downloader note its start before the folder is looked at.
        QTest::qWait(finished.isEmpty() ? 0 : 300);

        const QByteArray installed = folder.read(u"Velmaro.exe"_s);
        // The new program counts as verified only with the old one kept in "Velmaro.exe.bak";
        // right bytes without that backup fail.
        const bool verified =
            installed == oldProgram
            || (installed == newProgram && folder.read(u"Velmaro.exe.bak"_s) == oldProgram);
        if (!verified) {
            ++tally.unverified;
        }
        if (installed == newProgram) {
            ++tally.installedNew;
        }
        EXPECT_TRUE(verified) << "Velmaro.exe: " << installed.size() << " bytes";
        // Also covers the case where the old program stayed in place, for which `verified` does
        // not look at the backup: a backup with any content must be the old program.
        EXPECT_TRUE(folder.read(u"Velmaro.exe.bak"_s).isEmpty()
                    || folder.read(u"Velmaro.exe.bak"_s) == oldProgram);
        EXPECT_TRUE(common::UsageStats::read(folder.fsPath(u"Uso.dat"_s)).has_value());
        // Shorter than the main program's list: Downloader has no waiting version or update record
        // to leave here, so such names count as strays.
        EXPECT_EQ(strayEntries(folder, {u"Settings.ini"_s, u"Velmaro.exe"_s, u"Velmaro.exe.bak"_s,
                                        u"Uso.dat"_s, u"started.txt"_s, u"release.state"_s}),
                  QStringList());
        // Holds whichever program is in place, old or new, and also when Downloader has already
        // started it once, since only the added line counts.
        EXPECT_TRUE(productStarts(folder, u"Velmaro.exe"_s));
    }
    report("downloader", row.name, tally);
}

// Runs both tests for each of the six rows, twelve in all, named like
// "Server/Faults.VersionCheckAndLiveUpdateStayWhole/NeverGreets", so a single fault can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Server,
                         Faults,
                         testing::ValuesIn(kFaultRows),
                         [](const testing::TestParamInfo<FaultRow>& r) { return r.param.name; });

} // namespace
} // namespace velmaro::hardening
