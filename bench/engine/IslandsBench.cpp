/*
 * Times point lookups in an island map made from the real database, the load of that map, and its
 * construction from groups and islands already in memory. The lookups run over two sets of sites,
 * the municipalities' points and a regular lattice, prepared before the timed loop. The database
 * path is settled once per process and shared, and an empty path means there are no island
 * outlines to measure with.
 */
#include "common/Database.h"
#include "velmaro/engine/Islands.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/RealDatabase.h"

namespace {

using namespace velmaro::engine;

// The real database with the islands' tables; empty when the data has no island outlines.
const std::filesystem::path& realDatabase()
{
    // A function-local static, so the outline file is looked for on the first call and later calls
    // return the same path.
    static const std::filesystem::path file =
        std::filesystem::exists(std::filesystem::path(VELMARO_DATA_DIR) / "island_outlines.csv")
            ? velmaro::bench::realDatabase()
            : std::filesystem::path();
    return file;
}

struct Site
{
    double lat = 0.0;
    double lon = 0.0;
};

// Every municipality's point, the 397 island comuni among them.
std::vector<Site> municipalities()
{
    std::vector<Site> sites;
    auto db = velmaro::common::Database::open(realDatabase());
    if (!db) {
        return sites;
    }
    auto rows = db->readTable("Tabella comuni", {"Latitudine", "Longitudine"});
    while (rows && *rows->next()) {
        // A row without a coordinate still counts as a site, with 0.0 in its place.
        sites.push_back(Site{rows->number(0).value_or(0.0), rows->number(1).value_or(0.0)});
    }
    return sites;
}

// Points on a 0.01-degree lattice over the island comuni's sea and shores: Sardinia, Sicily's
// islands, the Tuscan archipelago, most of them near many rings.
std::vector<Site> islandRegion()
{
    std::vector<Site> sites;
    // The steps give 592 latitudes by 673 longitudes, about 398,000 sites.
    for (double lat = 35.4; lat < 43.5; lat += 0.0137) {
        for (double lon = 8.1; lon < 15.7; lon += 0.0113) {
            sites.push_back(Site{lat, lon});
        }
    }
    return sites;
}

// Takes a function rather than a list, so the sites are read only after the data check.
void islandAt(benchmark::State& state, std::vector<Site> (*make)())
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real island data");
        return;
    }
    const IslandMap map = loadIslandMap(realDatabase());
    const std::vector<Site> sites = make();
    std::size_t i = 0;
    std::size_t onIsland = 0;
    for (auto _ : state) {
        const Site& s = sites[i++ % sites.size()];
        const auto island = map.islandAt(s.lat, s.lon);
        onIsland += island ? 1 : 0;
        benchmark::DoNotOptimize(island);
    }
    // The share of lookups that hit an island: 3 hits in 4 iterations give 0.75.
    state.counters["on_island"] =
        benchmark::Counter(static_cast<double>(onIsland) / static_cast<double>(state.iterations()));
}

void loadMap(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real island data");
        return;
    }
    for (auto _ : state) {
        const IslandMap map = loadIslandMap(realDatabase());
        benchmark::DoNotOptimize(map.islands().size());
    }
}

BENCHMARK_CAPTURE(islandAt, everyMunicipality, municipalities);
BENCHMARK_CAPTURE(islandAt, latticeOverTheIslands, islandRegion);
BENCHMARK(loadMap)->Unit(benchmark::kMillisecond);
void buildMap(benchmark::State& state)
{
    const IslandMap map = loadIslandMap(realDatabase());
    for (auto _ : state) {
        // The constructor consumes its vectors, so each iteration needs fresh copies, made while
        // the clock is stopped.
        state.PauseTiming();
        std::vector<IslandGroup> g = map.groups();
        std::vector<Island> i = map.islands();
        state.ResumeTiming();
        const IslandMap built(std::move(g), std::move(i));
        benchmark::DoNotOptimize(built.islands().size());
    }
}
BENCHMARK(buildMap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
