#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/NumberTextDetail.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace velmaro::engine;

// One site's result values as the boxes get them: ag in m/s2 as a double, F0, Tc* and ag/g as
// singles, spread over the grid's ranges.
struct ResultValues
{
    double agMs2 = 0.0;
    float f0 = 0.0F;
    float tcStar = 0.0F;
    float agG = 0.0F;
};

std::vector<ResultValues> resultValues()
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> ag(0.02F, 0.35F);
    std::uniform_real_distribution<float> f0(2.2F, 2.9F);
    std::uniform_real_distribution<float> tc(0.2F, 0.55F);
    std::vector<ResultValues> values(4096);
    for (ResultValues& v : values) {
        v.agG = ag(random);
        v.f0 = f0(random);
        v.tcStar = tc(random);
        v.agMs2 = static_cast<double>(v.agG) * 9.80665;
    }
    return values;
}

// The four result box texts of a site per iteration, by the public functions or by the general
// route they shorten; items are texts.
void resultBoxTexts(benchmark::State& state, bool generalRoute)
{
    const std::vector<ResultValues> values = resultValues();
    std::size_t i = 0;
    for (auto _ : state) {
        const ResultValues& v = values[i++ % values.size()];
        if (generalRoute) {
            benchmark::DoNotOptimize(detail::generalStrFA(v.agMs2));
            benchmark::DoNotOptimize(detail::generalStrFA(v.f0));
            benchmark::DoNotOptimize(detail::generalStrFA(v.tcStar));
            benchmark::DoNotOptimize(detail::generalStrFA(v.agG));
        } else {
            benchmark::DoNotOptimize(StrFA(v.agMs2));
            benchmark::DoNotOptimize(StrFA(v.f0));
            benchmark::DoNotOptimize(StrFA(v.tcStar));
            benchmark::DoNotOptimize(StrFA(v.agG));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4);
}
BENCHMARK_CAPTURE(resultBoxTexts, public, false);
BENCHMARK_CAPTURE(resultBoxTexts, general_route, true);

// The nearest point's coordinate texts, as a site shows them once; items are texts.
void nearestPointTexts(benchmark::State& state, bool generalRoute)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> longitude(6.6F, 18.5F);
    std::uniform_real_distribution<float> latitude(36.6F, 47.1F);
    std::vector<std::pair<float, float>> points(4096);
    for (auto& [lon, lat] : points) {
        lon = longitude(random);
        lat = latitude(random);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [lon, lat] = points[i++ % points.size()];
        if (generalRoute) {
            benchmark::DoNotOptimize(detail::generalPlainText(lon, '.'));
            benchmark::DoNotOptimize(detail::generalPlainText(lat, '.'));
        } else {
            benchmark::DoNotOptimize(shortSingleText(lon, '.'));
            benchmark::DoNotOptimize(shortSingleText(lat, '.'));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK_CAPTURE(nearestPointTexts, public, false);
BENCHMARK_CAPTURE(nearestPointTexts, general_route, true);

} // namespace
