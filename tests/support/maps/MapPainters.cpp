/*
 * Paints the whole-grid map and the local map from one scene, passing a single MapView through
 * both. The view is computed first and then used by the painting calls, so extent and scale must
 * be set before anything is drawn. Draw() finishes the first picture and hands the same view to
 * DrawLocal(), which overwrites it for the second. DrawLocal() has three ways to go: an island
 * outline, a view given by the scene, or a view fitted to the surroundings of the site.
 */
#include "tests/support/maps/MapPainters.h"

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/IslandOutlineMap.h"
#include "velmaro/maps/LocalMapContent.h"
#include "velmaro/maps/MapStrokes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <numeric>
#include <vector>

namespace velmaro::maps {

using namespace detail;

void Draw(QPaintDevice& picture1,
          QPaintDevice& picture2,
          MapView& view,
          const MapScene& scene,
          const MapSurface& surface)
{
    {
        // The inner scope destroys this painter, which ends painting on picture1 before
        // DrawLocal() begins its own.
        QPainter painter;
        const QSize area = surface.pixelSize(surface.picture1);
        beginPicture(painter, picture1, area, surface.font);
        gridExtent(view, scene.grid);
        fitToArea(view, surface.picture1.widthTwips, surface.picture1.heightTwips);
        paintGridLayer(painter, view, scene.grid, catalogueNumbers(scene.catalogue), scene.coast,
                       surface.dotsPerInch, area);
        if (!scene.nearestCode.empty() || scene.island != nullptr) {
            paintSite(painter, view, siteLonDeg(scene.site), siteLatDeg(scene.site),
                      surface.dotsPerInch);
        }
    }
    DrawLocal(picture2, view, scene, surface);
}

void DrawLocal(QPaintDevice& picture2,
               MapView& view,
               const MapScene& scene,
               const MapSurface& surface)
{
    QPainter painter;
    const QSize area = surface.pixelSize(surface.picture2);
    beginPicture(painter, picture2, area, surface.font);
    // Tested before nearestCode, so an island is drawn even when there are no nearest points.
    if (scene.island != nullptr) {
        paintIslandMap(painter, view, *scene.island, siteLonDeg(scene.site), siteLatDeg(scene.site),
                       surface.picture2, surface.dotsPerInch, area);
        return;
    }
    if (scene.nearestCode.empty()) {
        return;
    }
    const engine::HazardGrid& grid = scene.grid;
    const int count = gridPoints(grid);
    const CatalogueNumbers numbers = catalogueNumbers(scene.catalogue);
    if (scene.localView != nullptr) {
        view = *scene.localView;
    } else {
        const LocalWindow window = localWindow(scene.site);
        ExtentBuilder extent{view};
        // The grid and municipality lists count from 1; slot 0 is skipped here and below.
        for (int i = 1; i <= count; ++i) {
            if (window.holdsGridPoint(grid.Latitudine[i], grid.Longitudine[i])) {
                extent.take(grid.Longitudine[i], grid.Latitudine[i]);
            }
        }
        // Municipalities widen the same extent as the grid points, so either kind alone is enough
        // to give a map.
        for (std::size_t i = 1; i < numbers.lonDeg.size(); ++i) {
            if (window.holdsMunicipality(numbers.latDeg[i], numbers.lonDeg[i])) {
                extent.take(static_cast<float>(numbers.lonDeg[i]),
                            static_cast<float>(numbers.latDeg[i]));
            }
        }
        if (!extent.taken) {
            return;
        }
        fitToArea(view, surface.picture2.widthTwips, surface.picture2.heightTwips);
    }

    // Measured on the painter's own device, so label widths match the resolution they are drawn
    // at.
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The window chose the extent only; the items to paint are the full lists. A count of 3 gives
    // 1, 2, 3. The municipality list is one shorter than lonDeg because of slot 0.
    std::vector<int> gridItems(static_cast<std::size_t>(count));
    std::iota(gridItems.begin(), gridItems.end(), 1);
    std::vector<int> municipalityItems(numbers.lonDeg.size() - 1);
    std::iota(municipalityItems.begin(), municipalityItems.end(), 1);
    const LocalTexts texts{
        [&](int i) { return codeText(grid.Codice[i]); },
        [&](int i) { return municipalityName(scene.catalogue.Comuni[i].Comune); },
        [&](int i) {
            return metrics.horizontalAdvance(municipalityName(scene.catalogue.Comuni[i].Comune));
        }};
    paintLocalContent(painter, view, scene, numbers, gridItems, municipalityItems, texts, metrics,
                      surface.dotsPerInch, area);
}

} // namespace velmaro::maps
