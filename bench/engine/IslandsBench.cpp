#include "common/Database.h"
#include "velmaro/engine/Islands.h"

#include <benchmark/benchmark.h>

#include <filesystem>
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
            std::filesystem::temp_directory_path() / "velmaro-islands-bench";
        std::filesystem::create_directories(folder);
        std::filesystem::path out = folder / "Database.mdb";
        if (!std::filesystem::exists(data / "island_outlines.csv")
            || !velmaro::tools::buildDatabase(data, out)) {
            return std::filesystem::path();
        }
        return out;
    }();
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
        sites.push_back(Site{rows->number(0).value_or(0.0), rows->number(1).value_or(0.0)});
    }
    return sites;
}

// Points on a 0.01-degree lattice over the island comuni's sea and shores: Sardinia, Sicily's
// islands, the Tuscan archipelago, most of them near many rings.
std::vector<Site> islandRegion()
{
    std::vector<Site> sites;
    for (double lat = 35.4; lat < 43.5; lat += 0.0137) {
        for (double lon = 8.1; lon < 15.7; lon += 0.0113) {
            sites.push_back(Site{lat, lon});
        }
    }
    return sites;
}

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

} // namespace

BENCHMARK_MAIN();
