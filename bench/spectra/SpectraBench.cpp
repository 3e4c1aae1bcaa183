#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/spectra/SpectrumTable.h"
#include "velmaro/spectra/report/Relazione.h"
#include "velmaro/spectra/report/ReportData.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace {

using namespace velmaro::spectra;

// Four limit states of a site of central Italy (ag in g, F0, Tc* in s).
const std::array<HazardParameters, 4> kHazard{{
    {0.079, 2.400, 0.272},
    {0.104, 2.332, 0.280},
    {0.261, 2.363, 0.346},
    {0.334, 2.399, 0.363},
}};

// The elastic and design spectra of all four limit states at 400 periods (0 to 3.99 s).
void spectraOf400Periods(benchmark::State& state)
{
    const std::vector<double> periods = periodRange(3.99, 0.01);
    SiteConditions conditions;
    conditions.soil = SoilCategory::C;
    conditions.topography = TopographyCategory::T2;
    for (auto _ : state) {
        auto table = computeSpectra(kHazard, conditions, {3.0, 1.5}, periods);
        benchmark::DoNotOptimize(table);
    }
    state.counters["periods"] = static_cast<double>(periods.size());
}
BENCHMARK(spectraOf400Periods)->Unit(benchmark::kMicrosecond);

// The real database, built once into a temporary folder; empty when the data is missing.
const std::filesystem::path& realDatabase()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "velmaro-spectra-bench";
        std::filesystem::create_directories(folder);
        const std::filesystem::path out = folder / "Database.mdb";
        if (!velmaro::tools::buildDatabase(VELMARO_DATA_DIR, out)) {
            return std::filesystem::path();
        }
        return out;
    }();
    return file;
}

// The whole report of L'Aquila as the window's menu item makes it: four site computations, the
// nodes' tabulated values, the checksum, the spectra and the PDF.
void reportOfARealSite(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    const velmaro::engine::HazardGrid grid = velmaro::engine::loadHazardGrid(realDatabase());
    velmaro::engine::SiteComputer computer(grid, realDatabase());
    const velmaro::engine::SiteInput input{"13.392", "42.354", "Abruzzo", "50", "II", "SLV"};
    ReportRequest request;
    request.municipality = "L'Aquila (AQ)";
    request.province = "L'Aquila";
    request.conditions.soil = SoilCategory::C;
    request.factors = {3.0, 1.5};
    request.programVersion = "1.00.31 del 29/06/2013";
    request.databaseFile = realDatabase();
    const std::filesystem::path pdf = realDatabase().parent_path() / "Relazione.pdf";
    for (auto _ : state) {
        auto data = gatherReportData(computer, input, request);
        if (!data || !writeRelazione(*data, pdf)) {
            state.SkipWithError("the report failed");
            return;
        }
    }
}
BENCHMARK(reportOfARealSite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
