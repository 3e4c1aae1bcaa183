// Goal: one progress tick (measure the file, write the texts) in at most 0.1 ms, so ticks every
// 100 ms cost nothing.
#include "downloader/ProgressDisplay.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void progressTick(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Velmaro.exe"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    velmaro::downloader::ProgressDisplay display;
    float elapsed = 1.0F;
    for (auto _ : state) {
        // The file grows on every tick, so the time lines are computed each time (the dearer case).
        out.write("0123456789abcdef", 16);
        out.flush();
        velmaro::downloader::ProgressInput input;
        const QFileInfo info(file);
        if (info.isFile()) {
            input.measuredBytes = info.size();
        }
        input.expectedBytes = 50000000;
        input.elapsedSeconds = elapsed;
        input.product = QStringLiteral("Velmaro");
        benchmark::DoNotOptimize(display.tick(input));
        elapsed += 0.1F;
    }
}
BENCHMARK(progressTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
