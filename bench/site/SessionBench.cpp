#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/support/RealDatabase.h"
#include "tools/cli/SiteSession.h"

namespace {

namespace fs = std::filesystem;

using velmaro::bench::realDatabase;
using velmaro::cli::SiteSession;

// A cache folder of this process alone, so a warm run finds only what the cold run wrote.
const fs::path& cacheFolder()
{
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path()
            / ("velmaro-session-bench-" + std::to_string(static_cast<long>(::getpid())));
        fs::remove_all(made);
        fs::create_directories(made);
        ::setenv("VELMARO_CACHE_DIR", made.c_str(), 1);
        return made;
    }();
    return folder;
}

// The serial set-up of a batch by municipality: the session opened from the database (cold) or
// from the cache an earlier run wrote (warm), then, when `index` is set, the municipalities
// indexed.
void batchSetUp(benchmark::State& state, bool warm, bool index)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const fs::path& folder = cacheFolder();
    if (warm) {
        benchmark::DoNotOptimize(SiteSession::open(realDatabase()).has_value());
    }
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            fs::remove_all(folder);
            state.ResumeTiming();
        }
        auto session = SiteSession::open(realDatabase());
        if (!session) {
            state.SkipWithError(session.error().detail.c_str());
            return;
        }
        if (index) {
            session->indexMunicipalities();
        }
        benchmark::DoNotOptimize(session->grid().count);
    }
}
BENCHMARK_CAPTURE(batchSetUp, warm_open, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batchSetUp, warm_open_and_index, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batchSetUp, cold_open_and_index, false, true)->Unit(benchmark::kMillisecond);

} // namespace
