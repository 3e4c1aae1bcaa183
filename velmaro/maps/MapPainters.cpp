/*
 * Redraws both maps from scratch and keeps nothing between calls. Draw fits the view to the whole
 * grid, paints that map, then passes the same view on to DrawLocal, which refits it to the points
 * around the site. The view therefore carries state from the first map to the second, and their
 * order matters. Within a picture the paint order decides what lies on top, so the red marks come
 * last.
 */
#include "velmaro/maps/MapPainters.h"

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/MapStrokes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmaro::maps {

using namespace detail;

void Draw(QPaintDevice& picture1,
          QPaintDevice& picture2,
          MapView& view,
          const MapScene& scene,
          const MapSurface& surface)
{
    {
        // The block ends this painter, and so finishes the first picture, before the local map is
        // begun.
        QPainter painter;
        beginPicture(painter, picture1, surface.pixelSize(kPicture1Size), surface.font);
        gridExtent(view, scene.grid);
        fitToArea(view, kPicture1Size.widthTwips, kPicture1Size.heightTwips);
        paintGridLayer(painter, view, scene.grid, catalogueNumbers(scene.catalogue),
                       surface.dotsPerInch);
        if (!scene.nearestCode.empty()) {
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
    beginPicture(painter, picture2, surface.pixelSize(kPicture2Size), surface.font);
    // Tested after beginPicture, so the picture is cleared even when there is nothing to show; the
    // view stays as the caller passed it.
    if (scene.nearestCode.empty()) {
        return;
    }
    const engine::HazardGrid& grid = scene.grid;
    const int count = gridPoints(grid);
    const CatalogueNumbers numbers = catalogueNumbers(scene.catalogue);
    const LocalWindow window = localWindow(scene.site);
    ExtentBuilder extent{view};
    for (int i = 1; i <= count; ++i) {
        // The window takes latitude first, the extent longitude first; both are plain floats, so a
        // swap would compile unnoticed.
        if (window.holdsGridPoint(grid.Latitudine[i], grid.Longitudine[i])) {
            extent.take(grid.Longitudine[i], grid.Latitudine[i]);
        }
    }
    for (std::size_t i = 1; i < numbers.lonDeg.size(); ++i) {
        if (window.holdsMunicipality(numbers.latDeg[i], numbers.lonDeg[i])) {
            extent.take(static_cast<float>(numbers.lonDeg[i]),
                        static_cast<float>(numbers.latDeg[i]));
        }
    }
    if (!extent.taken) {
        return;
    }
    fitToArea(view, kPicture2Size.widthTwips, kPicture2Size.heightTwips);

    const double dpi = surface.dotsPerInch;
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double ascent = metrics.ascent();

    painter.setPen(grey());
    // Every row is painted, not just those in the window, because the window only sets the extent
    // and the area can show points beyond it.
    for (int i = 1; i <= count; ++i) {
        paintLocalGridPoint(painter, view, grid.Longitudine[i], grid.Latitudine[i],
                            codeText(grid.Codice[i]), dpi, ascent);
    }
    painter.setPen(black());
    for (std::size_t i = 1; i < numbers.lonDeg.size(); ++i) {
        const QString name = municipalityName(scene.catalogue.Comuni[i].Comune);
        paintLocalMunicipality(painter, view, numbers.lonDeg[i], numbers.latDeg[i], name,
                               metrics.horizontalAdvance(name), dpi, ascent);
    }
    paintSite(painter, view, siteLonDeg(scene.site), siteLatDeg(scene.site), dpi);
    paintNearest(painter, view, grid, scene.site, dpi, ascent);
}

} // namespace velmaro::maps
