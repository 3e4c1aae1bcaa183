#include "common/Database.h"
#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/engine/SpectralSource.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/RealDatabase.h"

namespace {

using namespace velmaro::engine;

using velmaro::bench::realDatabase;

const HazardGrid& realGrid()
{
    static const HazardGrid grid = loadHazardGrid(realDatabase());
    return grid;
}

// The municipalities' coordinate texts, as the window's boxes get them; each run takes the next.
std::vector<SiteInput> sites(const char* limitState, const char* cu)
{
    std::vector<SiteInput> inputs;
    velmaro::common::Expected<velmaro::common::Database> db =
        velmaro::common::Database::open(realDatabase());
    if (!db) {
        return inputs;
    }
    velmaro::common::Expected<velmaro::common::TableReader> rows = db->readTable("Tabella comuni");
    while (rows) {
        const velmaro::common::Expected<bool> hasRow = rows->next();
        if (!hasRow || !*hasRow) {
            break;
        }
        inputs.push_back(SiteInput{rows->field("Longitudine")->toText().value_or(""),
                                   rows->field("Latitudine")->toText().value_or(""), "", "50", cu,
                                   limitState});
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

// As an export or a batch row runs it: the four limit states at one site, per site.
void fourLimitStatesPerSite(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    SiteComputer computer(realGrid(), realDatabase());
    std::vector<SiteInput> inputs = sites("SLV", "II");
    benchmark::DoNotOptimize(computer.Calcola(inputs[0]));
    std::size_t i = 0;
    for (auto _ : state) {
        SiteInput& in = inputs[(i / 4) % inputs.size()];
        in.limitState = std::string(kAllLimitStates[i % 4]);
        ++i;
        SiteOutput out = computer.Calcola(in);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(fourLimitStatesPerSite)->Unit(benchmark::kMicrosecond);

// The first run after the file changed: the grid table is read again. The file's modification
// time moves before every run, so each run finds a changed file, as after a live update; the
// site (L'Aquila) lies inside the grid, so the run needs the values and reads them.
void firstRunAfterReplacement(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const SiteInput input{"13.392", "42.354", "", "50", "II", "SLV"};
    SiteComputer computer(realGrid(), realDatabase());
    std::filesystem::file_time_type stamp = std::filesystem::last_write_time(realDatabase());
    for (auto _ : state) {
        state.PauseTiming();
        stamp += std::chrono::seconds(1);
        std::filesystem::last_write_time(realDatabase(), stamp);
        state.ResumeTiming();
        SiteOutput out = computer.Calcola(input);
        if (out.databaseError || out.agMs2.empty()) {
            state.SkipWithError("the run gave no parameters");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(firstRunAfterReplacement)->Unit(benchmark::kMillisecond);

// The municipalities' positions in radians, as the computation reads them.
std::vector<std::pair<float, float>> sitePositions()
{
    std::vector<std::pair<float, float>> positions;
    for (const SiteInput& in : sites("SLV", "II")) {
        positions.emplace_back(static_cast<float>(numberFromText(in.latitudeText) / 180.0 * kPi),
                               static_cast<float>(numberFromText(in.longitudeText) / 180.0 * kPi));
    }
    return positions;
}

void nearestFourIndexed(benchmark::State& state)
{
    const NearestPointIndex index(realGrid());
    const auto positions = sitePositions();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [lat, lon] = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(index.find(lat, lon));
    }
}
BENCHMARK(nearestFourIndexed)->Unit(benchmark::kMicrosecond);

void nearestFourPasses(benchmark::State& state)
{
    const auto positions = sitePositions();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [lat, lon] = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(findNearestFourPasses(realGrid(), lat, lon));
    }
}
BENCHMARK(nearestFourPasses)->Unit(benchmark::kMicrosecond);

// The floor of one site, to set the computation beside: the four nearest points through the
// index, their values at a tabulated period, the weighted mean and the eleven texts, nothing else
// (no text reading, no file check, no design situation).
void siteFloor(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const NearestPointIndex index(realGrid());
    const auto positions = sitePositions();
    auto table = readGridValueTable(realDatabase());
    if (!table) {
        state.SkipWithError("no grid values");
        return;
    }
    const HazardGrid& grid = realGrid();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [lat, lon] = positions[i++ % positions.size()];
        const NearestPoints nearest = index.find(lat, lon);
        double weights = 0.0;
        double ag = 0.0;
        double f0 = 0.0;
        double tc = 0.0;
        for (std::size_t k = 1; k <= 4; ++k) {
            const auto point = static_cast<std::size_t>(nearest.Nearest[k]);
            const auto v = table->values(grid.Codice[point], 6);
            const double d = static_cast<double>(nearest.distanceKm[k]);
            ag += static_cast<double>(v->ag) / d;
            f0 += static_cast<double>(v->F0) / d;
            tc += static_cast<double>(v->Tc) / d;
            weights += 1.0 / d;
        }
        const auto first = static_cast<std::size_t>(nearest.Nearest[1]);
        std::array<std::string, 11> texts{"50",
                                          "10%",
                                          "475",
                                          integerText(grid.Codice[first]),
                                          shortSingleText(grid.Longitudine[first], '.'),
                                          shortSingleText(grid.Latitudine[first], '.'),
                                          StrFA(nearest.distanceKm[1]),
                                          StrFA(ag / weights / 10.0 * 9.80665),
                                          StrFA(static_cast<float>(f0 / weights)),
                                          StrFA(static_cast<float>(tc / weights)),
                                          StrFA(static_cast<float>(ag / weights / 10.0))};
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(siteFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
