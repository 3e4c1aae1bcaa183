/*
 * Exercises an FTP download component against a real FTP server on the local machine, so that
 * curl, the socket and the file writing all take part. A typical test puts bytes on the server,
 * perhaps sets a fault or a data rate, starts a request and then lets the event loop run until the
 * component reports an end state. A request that starts returns at once, so its outcome is read
 * from the recorded state signals first, and the error, reply, hash or local file are checked
 * after that. Tests with special server options or passwords build their own server and component
 * instead of using the fixture.
 */
#include "transfer/Inet.h"

#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"
#include "tests/support/ftp/LocalFtpServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace velmaro::transfer {
namespace {

using namespace Qt::StringLiterals;
using test_support::LocalFtpServer;
using test_support::TestProgramFolder;

// Bytes of every value, line ends included, so a text-mode transfer would show.
QByteArray payload(int size)
{
    // The size is fixed here and every position is overwritten below, so the zero fill does not
    // survive into the result.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The i / 251 term shifts the pattern so that it does not line up with 256-byte blocks:
        // byte 0 is 0, while byte 256 is (1792 + 1) & 0xff = 1. Without it both would be 0, and a
        // lost or repeated block of 256 bytes could be mistaken for the right data.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// Every state the request delivers until 11 or 12, or until `timeoutMs` has passed.
std::vector<int> statesToEnd(Inet& inet, QSignalSpy& spy, int timeoutMs = 30000)
{
    std::vector<int> states;
    // One deadline covers the whole sequence. A fresh timeout for every wait would let a request
    // that keeps sending states run on far beyond timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The queue is emptied before the end state is looked for. A surplus signal already
        // recorded behind the end state therefore lands in the result and breaks the exact
        // comparison with kCompleted or kFailed, and the next request on the same spy does not
        // inherit it.
        while (!spy.isEmpty()) {
            states.push_back(spy.takeFirst().at(0).toInt());
        }
        if (!states.empty()
            && (states.back() == Inet::kError || states.back() == Inet::kResponseCompleted)) {
            return states;
        }
        // wait() runs the event loop until a signal arrives, which gives the component the chance
        // to deliver its states. The lower bound of 1 ms covers the moment when the deadline runs
        // out between the two calls and remainingTime() is already 0.
        if (deadline.hasExpired()
            || !spy.wait(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // Running out of time counts as a failure only if nothing is left to read. A signal
            // that came in at the last moment is still drained by the next round, and the states
            // gathered so far are returned so that the caller's comparison shows how far the
            // request got.
            if (spy.isEmpty()) {
                ADD_FAILURE() << "no end state within " << timeoutMs << " ms";
                return states;
            }
        }
    }
    (void)inet;
}

// Gives each test a fresh folder, a running server and an idle component that knows the server's
// password. The members depend on each other in declaration order: the server needs the folder's
// root and the spy needs the component. Destruction runs backwards, so the component is gone
// before its server and the server before its files.
class InetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT rather than EXPECT: a fatal failure in SetUp keeps the test body from running,
        // which would otherwise report a string of errors that have nothing to do with the
        // component.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        const QString password = server.password();
        // The password is captured by value, so the provider does not reach back into the server
        // when the component asks for it.
        inet.setPasswordProvider([password](const QString&) { return password; });
        // Short limits keep a broken transfer well inside the 30 s that runToEnd() waits, so it
        // shows up as an error state and not as a missing end state. Tests about stalls shorten
        // them further.
        inet.setTimeouts({5000, 3000});
    }

    std::vector<int> runToEnd(int timeoutMs = 30000) { return statesToEnd(inet, spy, timeoutMs); }

    TestProgramFolder folder;
    LocalFtpServer server{folder.serverRoot()};
    Inet inet;
    // Connected before a request can start, so the first kRequesting is recorded even if it is
    // emitted inside get() itself.
    QSignalSpy spy{&inet, &Inet::stateChanged};
};

// Compared as whole sequences: exactly one kRequesting and then one end state. A repeated or
// additional state fails the test just as a wrong end state does.
const std::vector<int> kCompleted{Inet::kRequesting, Inet::kResponseCompleted};
const std::vector<int> kFailed{Inet::kRequesting, Inet::kError};

// The old local file is 500000 bytes and the new one 300000. Writing over the old bytes without
// truncating would leave 200000 of the old 'x' at the end, which the byte comparison catches. The
// remote path also has backslashes and a space.
TEST_F(InetTest, GetWritesTheServerFileByteForByte)
{
    const QByteArray bytes = payload(300000);
    ASSERT_TRUE(server.put(u"Software/Velmaro/Dati/grid v2.bin"_s, bytes));
    const QString local = folder.workPath(u"velmaro.tmp"_s);
    ASSERT_TRUE(folder.writeWork(u"velmaro.tmp"_s,
                                 QByteArray(500000, 'x'))); // longer: replaced, not overlaid

    ASSERT_TRUE(inet.get(server.address(), u"\\Software\\Velmaro\\Dati\\grid v2.bin"_s, local));
    // Holds because get() only starts the transfer. The end state cannot be awaited before this
    // check, or the component would be idle again.
    EXPECT_TRUE(inet.isBusy());
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_FALSE(inet.isBusy());
    EXPECT_EQ(folder.readWork(u"velmaro.tmp"_s), bytes);
    EXPECT_EQ(inet.lastCurlCode(), 0);
}

TEST_F(InetTest, ExecuteTakesTheCommandTexts)
{
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "\"1.00.32 del 01/01/2014\",\"x\"\r\n"));
    const QString local = folder.workPath(u"velmaro.txt"_s);
    ASSERT_TRUE(inet.execute(server.address(), u"GET /Software/velmaro.txt "_s + local));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(folder.readWork(u"velmaro.txt"_s), server.read(u"Software/velmaro.txt"_s));

    ASSERT_TRUE(inet.execute(server.address(), u"SIZE /Software/velmaro.txt"_s));
    EXPECT_EQ(runToEnd(), kCompleted);
    // The file has 30 bytes: 24 for the quoted version text, 1 for the comma, 3 for "x" in its
    // quotes and 2 for the line end. The reply is the plain number as text.
    EXPECT_EQ(inet.getChunk(1024), u"30"_s);

    struct Case
    {
        QString command;
        const char* why;
    };
    const Case refused[] = {
        {u"PUT /a /b"_s, "only GET and SIZE exist"},
        {u"GET /Software/velmaro.txt"_s, "a GET needs a local path"},
        {u"GET Software/velmaro.txt /tmp/x"_s, "remote paths begin with a separator"},
        {u"SIZE /a\r\nDELE /b"_s, "a line end would smuggle in another FTP command"},
        {u"GET /Software/ /tmp/x"_s, "a folder is no file"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        // A malformed command is turned down by the call itself, with an error in the result, and
        // leaves the component idle. That differs from a well-formed request that fails later,
        // which starts successfully and reports its failure through the kError state.
        const auto started = inet.execute(server.address(), c.command);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().code, common::ErrorCode::InvalidArgument);
        EXPECT_FALSE(inet.isBusy());
    }
}

TEST_F(InetTest, ServerNamesAreTakenLiterally)
{
    struct Case
    {
        QString name;
        const char* why;
    };
    const Case cases[] = {
        {u"note;type=d.txt"_s, "curl would read ;type= as a transfer mode and cut the name"},
        {u"100%25 v2.txt"_s, "a percent sign is no escape"},
        {u"a#b?c.txt"_s, "no fragment, no query"},
        {u"città.txt"_s, "letters beyond ASCII"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The sizes run from 1000 to 1003, so every name has its own. If a name were cut or
        // decoded into that of another case, the size would not match. The counter moves on only
        // when the local name is built below.
        const QByteArray bytes = payload(1000 + i);
        ASSERT_TRUE(server.put(u"Software/Velmaro/"_s + c.name, bytes));
        const QString local = folder.workPath(u"n"_s + QString::number(i++) + u".tmp"_s);
        ASSERT_TRUE(inet.get(server.address(), u"\\Software\\Velmaro\\"_s + c.name, local));
        EXPECT_EQ(runToEnd(), kCompleted);
        EXPECT_EQ(QFileInfo(local).size(), bytes.size());
        // The same name goes through SIZE as well, because both kinds of request have to turn it
        // into a server path without changing its meaning.
        ASSERT_TRUE(inet.size(server.address(), u"/Software/Velmaro/"_s + c.name));
        EXPECT_EQ(runToEnd(), kCompleted);
        EXPECT_EQ(inet.getChunk(1024), QString::number(bytes.size()));
    }
}

TEST_F(InetTest, SizeReplyComesInChunks)
{
    ASSERT_TRUE(server.put(u"Software/Velmaro/Velmaro.exe"_s, payload(1234567)));
    ASSERT_TRUE(inet.size(server.address(), u"/Software/Velmaro/Velmaro.exe"_s));
    EXPECT_EQ(inet.getChunk(1024), QString()); // nothing before the reply is complete
    EXPECT_EQ(runToEnd(), kCompleted);
    // Reading consumes the reply: of "1234567" the first call takes four characters, the second
    // gets the remaining three although it asks for 1024, and the third finds nothing. An empty
    // chunk is thus the sign to stop reading.
    EXPECT_EQ(inet.getChunk(4), u"1234"_s);
    EXPECT_EQ(inet.getChunk(1024), u"567"_s);
    EXPECT_EQ(inet.getChunk(1024), QString());
}

TEST_F(InetTest, SecondRequestIsRefusedWhileBusy)
{
    ASSERT_TRUE(server.put(u"a.bin"_s, payload(400000)));
    ASSERT_TRUE(server.put(u"b.bin"_s, payload(10)));
    LocalFtpServer::Behaviour slow;
    // At this rate the 400000 bytes of a.bin take about a second, which leaves the first request
    // still running when the second one is tried.
    slow.rateBytesPerSecond = 400000;
    server.setBehaviour(slow);

    ASSERT_TRUE(inet.get(server.address(), u"/a.bin"_s, folder.workPath(u"a.bin"_s)));
    const auto second = inet.get(server.address(), u"/b.bin"_s, folder.workPath(u"b.bin"_s));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, common::ErrorCode::Busy);
    // The busy rule holds across kinds of request: a SIZE is refused during a GET just like
    // another GET.
    EXPECT_FALSE(inet.size(server.address(), u"/b.bin"_s));

    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(folder.readWork(u"a.bin"_s), server.read(u"a.bin"_s));
    EXPECT_FALSE(folder.existsWork(u"b.bin"_s));
    // The server's own record shows that the refused request was not queued and sent later. An
    // absent local file alone would not prove that.
    EXPECT_EQ(server.retrieved(), QStringList{u"a.bin"_s});

    // Idle again once 12 is out: the next request starts.
    ASSERT_TRUE(inet.get(server.address(), u"/b.bin"_s, folder.workPath(u"b.bin"_s)));
    EXPECT_EQ(runToEnd(), kCompleted);
}

TEST_F(InetTest, LocalFileGrowsWhileDataArrive)
{
    const QByteArray bytes = payload(1500000);
    ASSERT_TRUE(server.put(u"big.bin"_s, bytes));
    LocalFtpServer::Behaviour slow;
    // 1500000 bytes at this rate take about 1.5 s, so polling every 20 ms has many chances to see
    // a partly written file.
    slow.rateBytesPerSecond = 1000000;
    server.setBehaviour(slow);
    const QString local = folder.workPath(u"big.bin"_s);

    ASSERT_TRUE(inet.get(server.address(), u"/big.bin"_s, local));
    qint64 seenWhileBusy = 0;
    const QDeadlineTimer deadline(30000);
    while (inet.isBusy() && !deadline.hasExpired()) {
        QTest::qWait(20);
        // The transfer may have ended during the wait, so the state is asked again. Only a size
        // strictly between 0 and the full length counts as proof of growth.
        if (inet.isBusy()) {
            const qint64 size =
                QFileInfo(local).size(); // a fresh QFileInfo, as the downloader reads it
            if (size > 0 && size < bytes.size()) {
                seenWhileBusy = size;
            }
        }
    }
    EXPECT_GT(seenWhileBusy, 0) << "the file only appeared whole";
    // The end state may already have come in while polling. The spy kept it, so runToEnd() returns
    // it without a new request.
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(folder.readWork(u"big.bin"_s), bytes);
}

TEST_F(InetTest, FailedRequestsEndInErrorState)
{
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "1.00.31"));
    // The folder and the regular file old.txt below are obstacles for the local side: one cannot
    // be opened as a file, the other cannot serve as a parent folder. Both cases ask for a server
    // file that exists, so the error has to come from writing.
    ASSERT_TRUE(folder.makeFolder(u"sub"_s));
    const QString wrongPassword = server.password() + u"x"_s;

    struct Case
    {
        const char* why;
        QString remote;
        QString local; // in the program folder
        bool badPassword;
        common::ErrorCode code;
    };
    const Case cases[] = {
        {"missing server file", u"/Software/missing.txt"_s, u"out.txt"_s, false,
         common::ErrorCode::NotFound},
        {"a folder where the local file should be", u"/Software/velmaro.txt"_s, u"sub"_s, false,
         common::ErrorCode::WriteFailed},
        {"a local path under a regular file", u"/Software/velmaro.txt"_s, u"old.txt/x"_s, false,
         common::ErrorCode::WriteFailed},
    };
    ASSERT_TRUE(folder.write(u"old.txt"_s, "previous"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        inet.setPasswordProvider(
            [&](const QString&) { return c.badPassword ? wrongPassword : server.password(); });
        // get() still succeeds for these cases. Even an unusable local path is reported through
        // the error state and not by the call.
        ASSERT_TRUE(inet.get(server.address(), c.remote, folder.path(c.local)));
        EXPECT_EQ(runToEnd(), kFailed);
        EXPECT_FALSE(inet.isBusy());
        EXPECT_EQ(inet.lastError().code, c.code) << inet.lastError().detail;
        EXPECT_EQ(inet.lastError().detail.find(wrongPassword.toStdString()), std::string::npos);
        EXPECT_FALSE(folder.exists(u"out.txt"_s)) << "a request that brought nothing makes no file";
    }
    EXPECT_EQ(folder.read(u"old.txt"_s), "previous");

    // A SIZE of a missing file fails the same way and gives no reply.
    ASSERT_TRUE(inet.size(server.address(), u"/Software/missing.txt"_s));
    EXPECT_EQ(runToEnd(), kFailed);
    EXPECT_EQ(inet.getChunk(1024), QString());
}

// The old file may only be replaced once the server has accepted the request. Truncating it at the
// start would destroy it here. The empty-file test below sets the opposite bound: a successful
// transfer without a single byte must still replace the old content.
TEST_F(InetTest, FailedGetLeavesAnOlderLocalFileAlone)
{
    ASSERT_TRUE(folder.writeWork(u"velmaro.tmp"_s, "left by a discarded file"));
    ASSERT_TRUE(inet.get(server.address(), u"/missing.bin"_s, folder.workPath(u"velmaro.tmp"_s)));
    EXPECT_EQ(runToEnd(), kFailed);
    EXPECT_EQ(folder.readWork(u"velmaro.tmp"_s), "left by a discarded file");
}

TEST_F(InetTest, EmptyServerFileGivesEmptyLocalFile)
{
    ASSERT_TRUE(server.put(u"empty.txt"_s, QByteArray()));
    ASSERT_TRUE(folder.writeWork(u"empty.txt"_s, "old"));
    ASSERT_TRUE(inet.get(server.address(), u"/empty.txt"_s, folder.workPath(u"empty.txt"_s)));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_TRUE(folder.existsWork(u"empty.txt"_s));
    EXPECT_EQ(folder.readWork(u"empty.txt"_s), QByteArray());
}

TEST_F(InetTest, DeadOrStalledServerEndsInErrorNotInAHang)
{
    ASSERT_TRUE(server.put(u"big.bin"_s, payload(2000000)));
    // Both limits are far below the 20 s allowed per case, so an end state within that time comes
    // from the component's own limits or from the lost connection.
    inet.setTimeouts({2000, 1500});

    struct Case
    {
        const char* why;
        LocalFtpServer::Behaviour behaviour;
    };
    LocalFtpServer::Behaviour stall;
    stall.stallAfterBytes = 100000;
    LocalFtpServer::Behaviour silent;
    silent.silent = true;
    LocalFtpServer::Behaviour drop;
    drop.dropAfterBytes = 100000;
    const Case cases[] = {
        {"data stop arriving mid-transfer", stall},
        {"the server accepts but never greets", silent},
        {"the server drops the connections mid-transfer", drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        server.setBehaviour(c.behaviour);
        ASSERT_TRUE(inet.get(server.address(), u"/big.bin"_s, folder.workPath(u"big.bin"_s)));
        EXPECT_EQ(runToEnd(20000), kFailed);
        // All three faults share one error code, so callers see a network failure whether the
        // server went quiet or hung up.
        EXPECT_EQ(inet.lastError().code, common::ErrorCode::Network) << inet.lastError().detail;
        // The three cases write to the same local file, and QFileInfo gives size 0 for a file that
        // does not exist. The check therefore also holds for the silent server, which sends no
        // data at all.
        EXPECT_LT(QFileInfo(folder.workPath(u"big.bin"_s)).size(), 2000000);
    }
}

TEST_F(InetTest, ServerKilledMidTransferEndsInError)
{
    ASSERT_TRUE(server.put(u"big.bin"_s, payload(3000000)));
    LocalFtpServer::Behaviour slow;
    slow.rateBytesPerSecond = 500000;
    server.setBehaviour(slow);
    const QString local = folder.workPath(u"big.bin"_s);
    ASSERT_TRUE(inet.get(server.address(), u"/big.bin"_s, local));
    // Waits until data have reached the disk, so the kill hits a transfer in progress and not the
    // login. The 3000000 bytes need about 6 s at the set rate, which leaves time for that.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(local).size() > 0, 20000);
    server.kill();
    EXPECT_EQ(runToEnd(), kFailed);
    EXPECT_EQ(inet.lastError().code, common::ErrorCode::Network);
}

// The server fixture aims a fault at one file; the component reports what the server said.
TEST_F(InetTest, ServerMisbehavesForOneFileOnly)
{
    ASSERT_TRUE(server.put(u"Software/a.bin"_s, payload(200000)));
    ASSERT_TRUE(server.put(u"Software/b.bin"_s, payload(200000)));
    inet.setTimeouts({2000, 1000});
    LocalFtpServer::Behaviour aimed;
    aimed.stallAfterBytes = 1000;
    aimed.lieSize = 999;
    // Limits both faults to b.bin. The requests for a.bin in between show that the server still
    // answers truthfully and completely for other files.
    aimed.onlyPath = u"Software/b.bin"_s;
    server.setBehaviour(aimed);

    ASSERT_TRUE(inet.size(server.address(), u"/Software/a.bin"_s));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(inet.getChunk(1024), u"200000"_s);
    ASSERT_TRUE(inet.size(server.address(), u"/Software/b.bin"_s));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(inet.getChunk(1024), u"999"_s);

    ASSERT_TRUE(inet.get(server.address(), u"/Software/a.bin"_s, folder.workPath(u"a.bin"_s)));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(folder.readWork(u"a.bin"_s), payload(200000));
    ASSERT_TRUE(inet.get(server.address(), u"/Software/b.bin"_s, folder.workPath(u"b.bin"_s)));
    EXPECT_EQ(runToEnd(), kFailed);

    // A lying SIZE does not cut a GET short: the file is what the data connection brought.
    aimed.stallAfterBytes = -1;
    // Only the stall is switched off; SIZE would still answer 999. The GET must nevertheless bring
    // all 200000 bytes.
    server.setBehaviour(aimed);
    ASSERT_TRUE(inet.get(server.address(), u"/Software/b.bin"_s, folder.workPath(u"b.bin"_s)));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(folder.readWork(u"b.bin"_s), payload(200000));
}

TEST(InetNoServer, RefusedConnectionEndsInError)
{
    TestProgramFolder folder;
    // A port that was free a moment ago: nothing listens there.
    int port = 0;
    {
        // The inner scope matters: the probe must be destroyed, and its port released, before the
        // request below uses the number.
        LocalFtpServer probe(folder.serverRoot());
        ASSERT_TRUE(probe.isRunning());
        port = probe.port();
    }
    common::UpdateServer address;
    address.host = u"127.0.0.1"_s;
    address.port = port;
    address.user = u"velmaro"_s;
    Inet inet;
    inet.setPasswordProvider([](const QString&) { return u"pw"_s; });
    QSignalSpy spy(&inet, &Inet::stateChanged);
    ASSERT_TRUE(inet.get(address, u"/Software/velmaro.txt"_s, folder.workPath(u"v.txt"_s)));
    EXPECT_EQ(statesToEnd(inet, spy), kFailed);
    EXPECT_EQ(inet.lastError().code, common::ErrorCode::Network);
}

TEST_F(InetTest, DestroyingABusyComponentEndsItsTransfer)
{
    ASSERT_TRUE(server.put(u"big.bin"_s, payload(2000000)));
    LocalFtpServer::Behaviour stall;
    stall.stallAfterBytes = 1000;
    server.setBehaviour(stall);
    auto busy = std::make_unique<Inet>();
    busy->setPasswordProvider([this](const QString&) { return server.password(); });
    // Limits of a minute make sure that the reset below cannot return merely because a timeout
    // ended the stalled transfer.
    busy->setTimeouts({60000, 60000});
    QSignalSpy states(busy.get(), &Inet::stateChanged);
    ASSERT_TRUE(busy->get(server.address(), u"/big.bin"_s, folder.workPath(u"big.bin"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.workPath(u"big.bin"_s)).size() > 0, 20000);
    busy.reset(); // must return although the server never sends another byte
    // Lets the event loop run once more after the destruction, so that a late event aimed at the
    // destroyed component would strike inside this test.
    QTest::qWait(50);
    SUCCEED();
}

TEST(InetPassword, PasswordComesFromTheEnvironmentByDefault)
{
    TestProgramFolder folder;
    LocalFtpServer::Options options;
    options.tls = LocalFtpServer::Tls::Offered; // the password goes only over TLS
    // With anonymous logins refused, the first request can complete only with the right password;
    // a fallback to anonymous would fail.
    options.anonymous = false;
    LocalFtpServer server(folder.serverRoot(), options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "abc"));
    Inet plain; // default password lookup
    QSignalSpy states(&plain, &Inet::stateChanged);

    // The component already exists at this point and is used again after the variable changes.
    // Both results depend on the password being looked up for each request and not once at
    // construction.
    qputenv(common::kUpdatePasswordVariable, server.password().toUtf8());
    ASSERT_TRUE(
        plain.get(server.address(), u"/Software/velmaro.txt"_s, folder.workPath(u"a.txt"_s)));
    EXPECT_EQ(statesToEnd(plain, states), kCompleted);

    qputenv(common::kUpdatePasswordVariable, "not the password");
    ASSERT_TRUE(
        plain.get(server.address(), u"/Software/velmaro.txt"_s, folder.workPath(u"b.txt"_s)));
    EXPECT_EQ(statesToEnd(plain, states), kFailed);
    // The environment belongs to the whole process, so the variable is removed to keep it from
    // reaching tests that run later.
    qunsetenv(common::kUpdatePasswordVariable);
}

// No password for the configured user means an anonymous login, never the user without one.
TEST(InetAnonymous, EmptyPasswordLogsInAnonymously)
{
    TestProgramFolder folder;
    LocalFtpServer::Options options;
    options.tls = LocalFtpServer::Tls::Offered; // the password goes only over TLS
    LocalFtpServer server(folder.serverRoot(), options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, "abc"));

    struct Case
    {
        QString password;
        QString login;
        const char* why;
    };
    const Case cases[] = {
        {QString(), u"USER anonymous"_s, "no password found"},
        {server.password(), u"USER "_s + server.user(), "the user's password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Inet inet;
        inet.setPasswordProvider([&c](const QString&) { return c.password; });
        QSignalSpy states(&inet, &Inet::stateChanged);
        // Both cases use one server, whose command list keeps growing. Remembering its length lets
        // the check look only at what this case sent; otherwise the USER line of the first case
        // would still be visible in the second.
        const int before = static_cast<int>(server.commands().size());
        ASSERT_TRUE(
            inet.get(server.address(), u"/Software/velmaro.txt"_s, folder.workPath(u"v.txt"_s)));
        EXPECT_EQ(statesToEnd(inet, states), kCompleted);
        EXPECT_EQ(folder.readWork(u"v.txt"_s), "abc");
        const QStringList sent = server.commands().mid(before);
        // Both logins complete and bring the same file, so the USER command is what tells them
        // apart.
        EXPECT_TRUE(sent.contains(c.login)) << sent.join(u" | "_s).toStdString();
    }
}

TEST(InetPaths, SeparatorsAreTurnedForServerAndPlatform)
{
    EXPECT_EQ(Inet::serverPath(u"\\Software\\Velmaro\\Modelli\\Excel\\Velmaro.xls"_s),
              u"/Software/Velmaro/Modelli/Excel/Velmaro.xls"_s);
    EXPECT_EQ(Inet::serverPath(u"/Software/velmaro.txt"_s), u"/Software/velmaro.txt"_s);
#ifndef Q_OS_WIN
    // Only the separators change; the drive letter stays as it is.
    EXPECT_EQ(Inet::localFilePath(u"c:\\temp\\velmaro.tmp"_s), u"c:/temp/velmaro.tmp"_s);
#endif
}

// Explicit TLS against servers that offer it, require it or know nothing of it. The password
// goes only over TLS; without it the login is anonymous.
TEST(InetTls, TlsSettingDecidesWhetherTheLoginIsProtected)
{
    struct Case
    {
        const char* why;
        LocalFtpServer::Tls server;
        common::TlsMode client;
        bool completes;
        bool asksForTls;
        bool sendsPassword;
        // Defaults to false, so only the row that tests a wrong password has to name it.
        bool wrongPassword = false;
    };
    const Case cases[] = {
        {"a wrong password over TLS", LocalFtpServer::Tls::Offered, common::TlsMode::WhenOffered,
         false, true, true, true},
        {"offered and wanted when offered", LocalFtpServer::Tls::Offered,
         common::TlsMode::WhenOffered, true, true, true},
        {"offered and required", LocalFtpServer::Tls::Offered, common::TlsMode::Required, true,
         true, true},
        {"required by the server, off in the client", LocalFtpServer::Tls::Required,
         common::TlsMode::Off, false, false, false},
        // A server (or a network in between) that refuses TLS never sees the password.
        {"a plain server and when-offered logs in anonymously", LocalFtpServer::Tls::None,
         common::TlsMode::WhenOffered, true, true, false},
        {"a plain server and required refuses to log in", LocalFtpServer::Tls::None,
         common::TlsMode::Required, false, true, false},
        {"off never asks and logs in anonymously", LocalFtpServer::Tls::Offered,
         common::TlsMode::Off, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestProgramFolder folder;
        LocalFtpServer::Options options;
        options.tls = c.server;
        // Anonymous logins are allowed here, which gives the first row its meaning: a rejected
        // password must end in an error, although a second try as anonymous would have succeeded.
        options.anonymous = true;
        // Needed for the check that looks for the password in the server's log; without it, its
        // absence would prove nothing.
        options.logPasswords = true;
        LocalFtpServer server(folder.serverRoot(), options);
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(server.put(u"Software/velmaro.txt"_s, payload(70000)));

        Inet inet;
        inet.setTimeouts({5000, 5000});
        const QString password = server.password() + (c.wrongPassword ? u"x"_s : QString());
        inet.setPasswordProvider([password](const QString&) { return password; });
        QSignalSpy spy(&inet, &Inet::stateChanged);
        ASSERT_TRUE(inet.get(server.address(c.client), u"/Software/velmaro.txt"_s,
                             folder.workPath(u"v.txt"_s)));
        const std::vector<int> expected = c.completes ? kCompleted : kFailed;
        EXPECT_EQ(statesToEnd(inet, spy), expected) << inet.lastError().detail;
        if (c.completes) {
            EXPECT_EQ(folder.readWork(u"v.txt"_s), payload(70000));
        }
        EXPECT_EQ(inet.lastError().detail.find(password.toStdString()), std::string::npos);
        const QStringList commands = server.commands();
        const QString log = commands.join(u" | "_s);
        // AUTH is the FTP command that asks for TLS. It is expected even from a server without TLS
        // when the client wants it, since the refusal is how the client finds out.
        EXPECT_EQ(commands.filter(u"AUTH"_s).isEmpty(), !c.asksForTls) << log.toStdString();
        EXPECT_EQ(log.contains(password), c.sendsPassword) << log.toStdString();
        // The user's name and password go together: where the password is held back, the real user
        // name must not appear either.
        EXPECT_EQ(commands.contains(u"USER "_s + server.user()), c.sendsPassword);
        if (c.completes && !c.sendsPassword) {
            EXPECT_TRUE(commands.contains(u"USER anonymous"_s)) << log.toStdString();
        }
    }
}

// A GET hashes what it writes and ends at its cap and its deadline, whatever the server sends.
TEST_F(InetTest, LimitsEndEndlessAndSlowTransfers)
{
    const QByteArray bytes = payload(300000);
    ASSERT_TRUE(server.put(u"big.bin"_s, bytes));
    // The expected hash is computed straight from the bytes in memory, independently of the
    // transfer.
    common::Sha256 hash;
    hash.add(bytes);
    const QByteArray sha = hash.finish();

    // The cap equals the file size, which must still pass: the limit is inclusive. The 0 for the
    // deadline does not end the transfer.
    ASSERT_TRUE(inet.get(server.address(), u"/big.bin"_s, folder.workPath(u"exact.bin"_s),
                         {bytes.size(), 0}));
    EXPECT_EQ(runToEnd(), kCompleted);
    EXPECT_EQ(inet.lastSha256(), sha);
    EXPECT_EQ(inet.lastBytes(), bytes.size());

    // One byte over the cap ends the transfer; nothing beyond the cap reaches the disk.
    ASSERT_TRUE(
        inet.get(server.address(), u"/big.bin"_s, folder.workPath(u"capped.bin"_s), {1000, 0}));
    EXPECT_EQ(runToEnd(), kFailed);
    EXPECT_EQ(inet.lastError().code, common::ErrorCode::Verification);
    EXPECT_LE(QFileInfo(folder.workPath(u"capped.bin"_s)).size(), 1000);
    // The hash of the successful request before must not linger after a failure, or a caller could
    // take it for that of the capped file.
    EXPECT_TRUE(inet.lastSha256().isEmpty());

    // A trickle that keeps the stall limit quiet still ends at the deadline.
    LocalFtpServer::Behaviour trickle;
    // 300000 bytes at this rate would need 150 s, a hundred times the deadline of 1500 ms, so only
    // the deadline can end the request in time.
    trickle.rateBytesPerSecond = 2000;
    server.setBehaviour(trickle);
    ASSERT_TRUE(inet.get(server.address(), u"/big.bin"_s, folder.workPath(u"slow.bin"_s),
                         {bytes.size(), 1500}));
    EXPECT_EQ(runToEnd(), kFailed);
    EXPECT_EQ(inet.lastError().code, common::ErrorCode::Network);
    // 28 is curl's code for an operation that timed out, which separates the deadline from other
    // network errors.
    EXPECT_EQ(inet.lastCurlCode(), 28);
}

} // namespace
} // namespace velmaro::transfer
