// Both maps redrawn after a keystroke on the real grid and catalogue: the plain full redraw
// (every grid point, every municipality, every name comparison on every call) against the cached
// renderer. Goal: 5 ms median for the cached one.
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/maps/MapPainters.h"
#include "velmaro/maps/MapRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/dbbuild/DatabaseBuilder.h"

using namespace Qt::StringLiterals;

namespace {

struct Data
{
    velmaro::engine::HazardGrid grid;
    velmaro::catalogue::Catalogue catalogue;
    // What Calcola leaves after each key of a typed latitude, "41.9028" at longitude 12.4964.
    std::vector<velmaro::engine::SiteOutput> keystrokes;
};

const Data* data()
{
    static QTemporaryDir folder;
    static const std::optional<Data> loaded = []() -> std::optional<Data> {
        const std::filesystem::path file = folder.filePath(u"Database.mdb"_s).toStdString();
        if (!velmaro::tools::buildDatabase(VELMARO_DATA_DIR, file).has_value()) {
            return std::nullopt;
        }
        Data d;
        d.grid = velmaro::engine::loadHazardGrid(file);
        d.catalogue = velmaro::catalogue::loadCatalogue(file);
        velmaro::engine::SiteComputer computer(d.grid, file);
        const std::string typed = "41.9028";
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            d.keystrokes.push_back(
                computer.Calcola({"12.4964", typed.substr(0, n), "", "50", "II", "SLV"}));
        }
        return d;
    }();
    return loaded ? &*loaded : nullptr;
}

velmaro::maps::MapSurface surface()
{
    velmaro::maps::MapSurface s;
    s.font = QFont(u"DejaVu Sans"_s);
    s.font.setPointSizeF(8.0);
    return s;
}

void fullRedraw(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    QImage picture1 = velmaro::maps::makePicture(velmaro::maps::kPicture1Size, surface());
    QImage picture2 = velmaro::maps::makePicture(velmaro::maps::kPicture2Size, surface());
    velmaro::maps::MapView view;
    std::size_t key = 0;
    for (auto _ : state) {
        const velmaro::engine::SiteOutput& out = d->keystrokes[key++ % d->keystrokes.size()];
        velmaro::maps::Draw(picture1, picture2, view,
                            {d->grid, d->catalogue, out.site, out.nearestCode}, surface());
        benchmark::DoNotOptimize(picture2.constBits());
    }
}

void cachedRedraw(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    velmaro::maps::MapSurface s = surface();
    s.devicePixelRatio = static_cast<double>(state.range(0));
    velmaro::maps::MapRenderer renderer(s);
    velmaro::maps::MapView view;
    // range(1) = 1: only the last two keys, both with a site and a full local map.
    const std::size_t from = state.range(1) == 1 ? d->keystrokes.size() - 2 : 0;
    std::size_t key = 0;
    const velmaro::engine::SiteOutput& first = d->keystrokes.back();
    renderer.Draw(view,
                  {d->grid, d->catalogue, first.site, first.nearestCode}); // the start-up's draw
    for (auto _ : state) {
        const velmaro::engine::SiteOutput& out =
            d->keystrokes[from + key++ % (d->keystrokes.size() - from)];
        renderer.Draw(view, {d->grid, d->catalogue, out.site, out.nearestCode});
        benchmark::DoNotOptimize(renderer.picture2().constBits());
    }
}

// The start-up's first drawing, which also builds everything the renderer keeps.
void firstDraw(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    const velmaro::engine::SiteResult none;
    for (auto _ : state) {
        velmaro::maps::MapRenderer renderer(surface());
        velmaro::maps::MapView view;
        renderer.Draw(view, {d->grid, d->catalogue, none, ""});
        benchmark::DoNotOptimize(renderer.picture1().constBits());
    }
}

} // namespace

BENCHMARK(firstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(cachedRedraw)
    ->ArgNames({"dpr", "siteOnly"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
