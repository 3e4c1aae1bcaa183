#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/SiteComputation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace {

using namespace velmaro::engine;

// The real database, built once into a temporary folder; empty when the data is missing.
const std::filesystem::path& realDatabase()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path data = VELMARO_DATA_DIR;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "velmaro-engine-bench";
        std::filesystem::create_directories(folder);
        std::filesystem::path out = folder / "Database.mdb";
        if (!velmaro::tools::buildDatabase(data, out)) {
            return std::filesystem::path();
        }
        return out;
    }();
    return file;
}

const HazardGrid& realGrid()
{
    static const HazardGrid grid = loadHazardGrid(realDatabase());
    return grid;
}

// Sites typed as texts across the country; each run takes the next one.
std::vector<SiteInput> sites(const char* limitState, const char* cu)
{
    std::vector<SiteInput> inputs;
    for (int i = 0; i < 64; ++i) {
        const double lat = 37.0 + 9.0 * static_cast<double>(i % 8) / 8.0 + 0.013 * i;
        const double lon = 8.0 + 9.0 * static_cast<double>(i / 8) / 8.0 + 0.017 * i;
        inputs.push_back(SiteInput{std::to_string(lon).substr(0, 7),
                                   std::to_string(lat).substr(0, 7), "", "50", cu, limitState});
    }
    return inputs;
}

// As the window runs it after a key: the file's identity is checked, the values reused.
void siteComputation(benchmark::State& state, const char* limitState, const char* cu)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    SiteComputer computer(realGrid(), realDatabase());
    const std::vector<SiteInput> inputs = sites(limitState, cu);
    benchmark::DoNotOptimize(computer.Calcola(inputs[0])); // the first run reads the table
    std::size_t i = 0;
    for (auto _ : state) {
        SiteOutput out = computer.Calcola(inputs[i++ % inputs.size()]);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(siteComputation, SLV_tabulated_475, "SLV", "II")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(siteComputation, SLV_interpolated_332, "SLV", "I ")
    ->Unit(benchmark::kMicrosecond);

// The first run after the file changed: the grid table is read again.
void firstRunAfterReplacement(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const std::vector<SiteInput> inputs = sites("SLV", "II");
    for (auto _ : state) {
        SiteComputer computer(realGrid(), realDatabase());
        benchmark::DoNotOptimize(computer.Calcola(inputs[0]));
    }
}
BENCHMARK(firstRunAfterReplacement)->Unit(benchmark::kMillisecond);

void nearestFourIndexed(benchmark::State& state)
{
    const NearestPointIndex index(realGrid());
    int i = 0;
    for (auto _ : state) {
        const float lat = 0.66F + 0.0001F * static_cast<float>(i % 1000);
        const float lon = 0.16F + 0.0002F * static_cast<float>(i++ % 1000);
        benchmark::DoNotOptimize(index.find(lat, lon));
    }
}
BENCHMARK(nearestFourIndexed)->Unit(benchmark::kMicrosecond);

void nearestFourPasses(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        const float lat = 0.66F + 0.0001F * static_cast<float>(i % 1000);
        const float lon = 0.16F + 0.0002F * static_cast<float>(i++ % 1000);
        benchmark::DoNotOptimize(findNearestFourPasses(realGrid(), lat, lon));
    }
}
BENCHMARK(nearestFourPasses)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
