// Both maps redrawn on the real grid, catalogue and coastline: the plain full redraw (every grid
// point, every municipality, every name comparison and every label placed on every call) against
// the cached renderer, after a keystroke and after a resize or a new DPI, which redraw the layers
// that do not depend on the site. Goal: 5 ms median for the cached one, at the window's default
// size and at twice that.
#include "tests/support/maps/MapPainters.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/maps/Coastline.h"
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
    velmaro::maps::Coastline coast;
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
        d.coast = velmaro::maps::loadCoastline(file);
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

// The window's surface at `size` times its default size (1 or 2).
velmaro::maps::MapSurface surface(int size = 1)
{
    velmaro::maps::MapSurface s;
    s.font = QFont(u"DejaVu Sans"_s);
    s.font.setPointSizeF(8.0);
    s.picture1 = {velmaro::maps::kPicture1Size.widthTwips * size,
                  velmaro::maps::kPicture1Size.heightTwips * size};
    s.picture2 = {velmaro::maps::kPicture2Size.widthTwips * size,
                  velmaro::maps::kPicture2Size.heightTwips * size};
    return s;
}

velmaro::maps::MapScene sceneOf(const Data& d, const velmaro::engine::SiteOutput& out)
{
    return {d.grid, d.catalogue, out.site, out.nearestCode, &d.coast};
}

void fullRedraw(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    const velmaro::maps::MapSurface s = surface(static_cast<int>(state.range(0)));
    QImage picture1 = velmaro::maps::makePicture(s.picture1, s);
    QImage picture2 = velmaro::maps::makePicture(s.picture2, s);
    velmaro::maps::MapView view;
    std::size_t key = 0;
    for (auto _ : state) {
        const velmaro::engine::SiteOutput& out = d->keystrokes[key++ % d->keystrokes.size()];
        velmaro::maps::Draw(picture1, picture2, view, sceneOf(*d, out), s);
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
    renderer.Draw(view, sceneOf(*d, first)); // the start-up's draw
    for (auto _ : state) {
        const velmaro::engine::SiteOutput& out =
            d->keystrokes[from + key++ % (d->keystrokes.size() - from)];
        renderer.Draw(view, sceneOf(*d, out));
        benchmark::DoNotOptimize(renderer.picture2().constBits());
    }
}

// A resize (range(1) = 0) or a new device pixel ratio (1) before every drawing, at the default
// size or twice it (range(0)): both maps drawn afresh for the new surface, the site kept. Each
// step moves between two surfaces one pixel apart, or between the ratios 1 and 2.
void redrawForNewSurface(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    velmaro::maps::MapSurface a = surface(size);
    velmaro::maps::MapSurface b = a;
    if (state.range(1) == 0) {
        b.picture1.widthTwips += 15;
        b.picture2.widthTwips += 15;
    } else {
        b.devicePixelRatio = 2.0;
    }
    velmaro::maps::MapRenderer renderer(a);
    velmaro::maps::MapView view;
    const velmaro::engine::SiteOutput& site = d->keystrokes.back();
    renderer.Draw(view, sceneOf(*d, site));
    std::size_t step = 0;
    for (auto _ : state) {
        renderer.setSurface(++step % 2 == 0 ? a : b);
        renderer.Draw(view, sceneOf(*d, site));
        benchmark::DoNotOptimize(renderer.picture1().constBits());
    }
}

// Both maps with the local map zoomed out by range(0) (4: the most the window allows) around
// its middle, the site moving as while dragged.
void zoomedOutRedraw(benchmark::State& state)
{
    const Data* d = data();
    if (d == nullptr) {
        state.SkipWithError("no real data");
        return;
    }
    velmaro::maps::MapRenderer renderer(surface());
    velmaro::maps::MapView view;
    const velmaro::engine::SiteOutput& site = d->keystrokes.back();
    renderer.Draw(view, sceneOf(*d, site));
    const velmaro::maps::PictureSize area = renderer.surface().picture2;
    const velmaro::maps::MapView zoomed =
        velmaro::maps::zoomedAround(*renderer.picture2View(), static_cast<double>(state.range(0)),
                                    area.widthTwips / 2.0, area.heightTwips / 2.0);
    std::size_t key = 0;
    for (auto _ : state) {
        const velmaro::engine::SiteOutput& out =
            d->keystrokes[d->keystrokes.size() - 2 + key++ % 2];
        velmaro::maps::MapScene scene = sceneOf(*d, out);
        scene.localView = &zoomed;
        renderer.Draw(view, scene);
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
        renderer.Draw(view, {d->grid, d->catalogue, none, "", &d->coast});
        benchmark::DoNotOptimize(renderer.picture1().constBits());
    }
}

} // namespace

BENCHMARK(firstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(zoomedOutRedraw)->ArgName("zoom")->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRedraw)->ArgName("size")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(redrawForNewSurface)
    ->ArgNames({"size", "ratio"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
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
