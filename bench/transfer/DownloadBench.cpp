// Downloads one 100 MB file from the local FTP server, through the transfer component and through
// the curl command line, in the same iteration; the counters give both throughputs and their
// ratio (goal: Inet at least 90 % of curl).

#include "tests/support/ftp/LocalFtpServer.h"
#include "transfer/Inet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using velmaro::test_support::LocalFtpServer;
using velmaro::transfer::Inet;

constexpr qint64 kFileBytes = 100LL * 1000 * 1000;

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<LocalFtpServer> server;
    QString local;

    Setup()
    {
        QDir(dir.path()).mkpath(u"root/Software/Velmaro"_s);
        QFile file(dir.filePath(u"root/Software/Velmaro/big.bin"_s));
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>((i * 131) ^ (i >> 9));
            }
            for (qint64 written = 0; written < kFileBytes; written += block.size()) {
                file.write(block.constData(), std::min<qint64>(block.size(), kFileBytes - written));
            }
        }
        file.close();
        server = std::make_unique<LocalFtpServer>(dir.filePath(u"root"_s));
        local = dir.filePath(u"big.bin"_s);
    }
};

// Made at the first use and ended before the application object, so the server is stopped while
// the process can still wait for it.
std::unique_ptr<Setup> g_setup;

Setup& setup()
{
    if (!g_setup) {
        g_setup = std::make_unique<Setup>();
    }
    return *g_setup;
}

// Seconds for one download through Inet; negative when it failed.
double downloadWithInet(Inet& inet, const LocalFtpServer& server, const QString& local)
{
    QFile::remove(local);
    QEventLoop loop;
    int endState = 0;
    auto connection = QObject::connect(&inet, &Inet::stateChanged, &loop, [&](int state) {
        if (state == Inet::kError || state == Inet::kResponseCompleted) {
            endState = state;
            loop.quit();
        }
    });
    QElapsedTimer timer;
    timer.start();
    if (!inet.get(server.address(), u"/Software/Velmaro/big.bin"_s, local)) {
        return -1;
    }
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return endState == Inet::kResponseCompleted && QFileInfo(local).size() == kFileBytes ? seconds
                                                                                         : -1;
}

// Seconds for the same download with the curl program; the credentials go in on stdin.
double downloadWithCurl(const LocalFtpServer& server, const QString& local)
{
    QFile::remove(local);
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(u"curl"_s, {u"-s"_s, u"-S"_s, u"-K"_s, u"-"_s, u"-o"_s, local,
                           u"ftp://127.0.0.1:"_s + QString::number(server.port())
                               + u"/Software/Velmaro/big.bin"_s});
    curl.write("user = \"" + server.user().toUtf8() + ":" + server.password().toUtf8() + "\"\n");
    curl.closeWriteChannel();
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
        return -1;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return QFileInfo(local).size() == kFileBytes ? seconds : -1;
}

void BM_Download100MB(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.server->isRunning()) {
        state.SkipWithError("the local FTP server did not start");
        return;
    }
    Inet inet;
    const QString password = s.server->password();
    inet.setPasswordProvider([password](const QString&) { return password; });
    // One untimed round of each, so both start from the same warm caches.
    if (downloadWithInet(inet, *s.server, s.local) < 0
        || downloadWithCurl(*s.server, s.local) < 0) {
        state.SkipWithError("a download failed");
        return;
    }
    double inetSeconds = 0;
    double curlSeconds = 0;
    double inetBest = 1e9;
    double curlBest = 1e9;
    bool inetFirst = true;
    for (auto _ : state) {
        // The order alternates, so neither side always finds the other's file just deleted.
        double viaInet = 0;
        double viaCurl = 0;
        if (inetFirst) {
            viaInet = downloadWithInet(inet, *s.server, s.local);
            viaCurl = downloadWithCurl(*s.server, s.local);
        } else {
            viaCurl = downloadWithCurl(*s.server, s.local);
            viaInet = downloadWithInet(inet, *s.server, s.local);
        }
        inetFirst = !inetFirst;
        if (viaInet < 0 || viaCurl < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        inetSeconds += viaInet;
        curlSeconds += viaCurl;
        inetBest = std::min(inetBest, viaInet);
        curlBest = std::min(curlBest, viaCurl);
        state.SetIterationTime(viaInet);
    }
    QFile::remove(s.local);
    const double megabytes =
        static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["inet_MB_per_s"] = megabytes / inetSeconds;
    state.counters["curl_MB_per_s"] = megabytes / curlSeconds;
    state.counters["inet_to_curl"] = curlSeconds / inetSeconds;
    // The fastest round of each: the least disturbed by other load on the machine.
    state.counters["inet_to_curl_best"] = curlBest / inetBest;
    state.SetBytesProcessed(static_cast<int64_t>(kFileBytes) * state.iterations());
}
BENCHMARK(BM_Download100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_setup.reset();
    return 0;
}
