#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/maps/MapRenderer.h"
#include "velmaro/spectra/SpectrumTable.h"
#include "velmaro/spectra/report/Relazione.h"
#include "velmaro/spectra/report/ReportData.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/support/RealDatabase.h"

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

// The real database, as old as an installed one, whose checksum is then worked out once.
const std::filesystem::path& realDatabase()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path& out = velmaro::bench::realDatabase();
        if (!out.empty()) {
            std::filesystem::last_write_time(out, std::filesystem::file_time_type::clock::now()
                                                      - std::chrono::hours(1));
        }
        return out;
    }();
    return file;
}

// The report of L'Aquila as the window's menu item asks for it again and again, with both maps.
struct RealReport
{
    RealReport()
        : grid(velmaro::engine::loadHazardGrid(realDatabase()))
        , catalogue(velmaro::catalogue::loadCatalogue(realDatabase()))
        , computer(grid, realDatabase())
    {
        request.municipality = "L'Aquila (AQ)";
        request.province = "L'Aquila";
        request.conditions.soil = SoilCategory::C;
        request.factors = {3.0, 1.5};
        request.programVersion = "1.00.31 del 29/06/2013";
        request.databaseFile = realDatabase();
        request.catalogue = &catalogue;
        request.mapRenderer = &renderer;
        request.project = {QStringLiteral("Comune dell'Aquila"), QStringLiteral("Scuola"),
                           QStringLiteral("Ing. Rossi"), QString(), QDate(2026, 12, 31)};
    }

    const velmaro::engine::HazardGrid grid;
    const velmaro::catalogue::Catalogue catalogue;
    velmaro::engine::SiteComputer computer;
    // As the spectra window keeps it between reports.
    velmaro::maps::MapRenderer renderer;
    const velmaro::engine::SiteInput input{"13.392", "42.354", "Abruzzo", "50", "II", "SLV"};
    ReportRequest request;
    const std::filesystem::path pdf = realDatabase().parent_path() / "Relazione.pdf";
};

// The whole report from the four computations, the nodes' tabulated values, the checksum, the
// spectra and the maps to the written PDF.
void reportOfARealSite(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    RealReport report;
    for (auto _ : state) {
        auto data = gatherReportData(report.computer, report.input, report.request);
        if (!data || !writeRelazione(*data, report.pdf)) {
            state.SkipWithError("the report failed");
            return;
        }
    }
}
BENCHMARK(reportOfARealSite)->Unit(benchmark::kMillisecond);

// The gathering alone (computations, tabulated values, checksum, spectra, maps).
void reportDataOfARealSite(benchmark::State& state)
{
    if (realDatabase().empty()) {
        state.SkipWithError("no real data");
        return;
    }
    RealReport report;
    for (auto _ : state) {
        auto data = gatherReportData(report.computer, report.input, report.request);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(reportDataOfARealSite)->Unit(benchmark::kMillisecond);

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
