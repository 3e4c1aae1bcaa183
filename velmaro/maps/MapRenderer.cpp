/*
 * Draws both maps while reusing what earlier calls worked out. Each Draw first brings the source
 * data up to date, then the font measures based on it, then the grid layer for the current view;
 * the layer is copied, the site is added, and last the local map is painted from the rows that can
 * reach its area. Each stage rests on the ones before it: a new source drops the measures and the
 * layer too, while a new surface leaves the source data in place. The caller's view passes through
 * both maps in turn.
 */
#include "velmaro/maps/MapRenderer.h"

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/IslandOutlineMap.h"
#include "velmaro/maps/LocalMapContent.h"
#include "velmaro/maps/MapStrokes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmaro::maps {

using namespace detail;
using namespace Qt::StringLiterals;

namespace {

// Which grid and catalogue the kept data were taken from.
struct SourceKey
{
    const void* grid = nullptr;
    const void* catalogue = nullptr;
    // The arrays' own addresses reveal a vector that was reallocated or replaced inside the same
    // grid object. Coordinates overwritten in place leave the key equal.
    const void* gridLat = nullptr;
    const void* gridLon = nullptr;
    const void* gridCode = nullptr;
    const void* municipalities = nullptr;
    const void* provinces = nullptr;
    const void* coast = nullptr;
    std::size_t coastLines = 0;
    std::size_t gridSize = 0;
    std::size_t municipalityCount = 0;
    std::size_t provinceCount = 0;
    int count = 0;

    bool operator==(const SourceKey&) const = default;
};

// The values are matched to the fields of SourceKey by position, and several share a type, so the
// two lists must be kept in the same order.
SourceKey keyOf(const MapScene& scene)
{
    return {&scene.grid,
            &scene.catalogue,
            scene.grid.Latitudine.data(),
            scene.grid.Longitudine.data(),
            scene.grid.Codice.data(),
            scene.catalogue.Comuni.data(),
            scene.catalogue.Province.data(),
            scene.coast,
            scene.coast != nullptr ? scene.coast->lines.size() : 0,
            scene.grid.Latitudine.size(),
            scene.catalogue.Comuni.size(),
            scene.catalogue.Province.size(),
            scene.grid.count};
}

// Positions sorted by latitude, for the items of a latitude band.
struct ByLatitude
{
    double lat = 0.0;
    int index = 0;
    // Compares the latitude alone, so rows of equal latitude have no fixed order among themselves.
    // A latitude that is not a number would break the ordering std::sort needs, and must be kept
    // out of these lists.
    bool operator<(const ByLatitude& other) const { return lat < other.lat; }
};

} // namespace

struct MapRenderer::Cache
{
    MapSurface surface;

    // Taken from the grid and the catalogue.
    bool hasSource = false;
    SourceKey source;
    int count = 0;
    std::optional<MapView> gridExtent; // nothing for an empty grid
    CatalogueNumbers numbers;
    // Codes and names both keep an empty entry at 0, so an index here is the same row number as in
    // the grid or the catalogue.
    std::vector<QString> codes;
    std::vector<QString> names;
    std::vector<ByLatitude> gridByLat;
    std::vector<ByLatitude> municipalitiesByLat;

    // Also depending on the surface.
    bool hasMetrics = false;
    std::optional<QFontMetricsF> metrics;
    std::vector<double> nameWidths; // pixels, measured when first drawn; negative until then
    double ascent = 0.0;
    // How far marks and labels can reach from their position, in twips: up or down for all,
    // sideways for a grid point, and for a name a bound that its measured width then narrows.
    double reachUpDown = 0.0;
    double reachGridSide = 0.0;
    double reachNameSide = 0.0;
    double slackTwips = 0.0;

    // The view the layer was painted with. Resetting it is how the other methods force a repaint
    // of the layer at the next Draw.
    std::optional<MapView> layerView;
    QImage layer;

    QImage picture1;
    QImage picture2;
    std::optional<MapView> picture1View;
    std::optional<MapView> picture2View;

    // Row lists kept to reuse their memory. drawLocal may fill each of them twice: first with the
    // rows in the site's window, then with the rows to paint.
    std::vector<int> drawnGrid;
    std::vector<int> drawnMunicipalities;

    void takeSource(const MapScene& scene);
    void takeMetrics();
    double nameWidth(std::size_t i);
    void drawLocal(MapView& view, const MapScene& scene);
};

// Returns at once while the key is unchanged. Otherwise it rebuilds all that comes from the grid
// and the catalogue, and drops the font measures, whose widths and reaches belong to the old names
// and codes, and the layer, which shows the old points.
void MapRenderer::Cache::takeSource(const MapScene& scene)
{
    const SourceKey key = keyOf(scene);
    if (hasSource && key == source) {
        return;
    }
    source = key;
    hasSource = true;
    hasMetrics = false;
    layerView.reset();

    const engine::HazardGrid& grid = scene.grid;
    count = gridPoints(grid);
    gridExtent.reset();
    if (count >= 1) {
        MapView extent;
        // Qualified because the member gridExtent hides the function of that name. A fresh view is
        // used so that the kept extent does not depend on what the caller's view held.
        detail::gridExtent(extent, grid);
        gridExtent = extent;
    }
    numbers = catalogueNumbers(scene.catalogue);

    codes.assign(static_cast<std::size_t>(count) + 1, QString());
    gridByLat.clear();
    for (int i = 1; i <= count; ++i) {
        codes[static_cast<std::size_t>(i)] = codeText(grid.Codice[i]);
        const float lat = grid.Latitudine[i];
        const float lon = grid.Longitudine[i];
        if (std::isfinite(lat) && std::isfinite(lon)) { // anything else is never drawn
            gridByLat.push_back({lat, i});
        }
    }
    // Sorted by latitude so that itemsBetween can find a band by binary search instead of testing
    // every row.
    std::sort(gridByLat.begin(), gridByLat.end());

    names.assign(numbers.lonDeg.size(), QString());
    municipalitiesByLat.clear();
    for (std::size_t i = 1; i < numbers.lonDeg.size(); ++i) {
        names[i] = municipalityName(scene.catalogue.Comuni[i].Comune);
        if (std::isfinite(numbers.latDeg[i]) && std::isfinite(numbers.lonDeg[i])) {
            municipalitiesByLat.push_back({numbers.latDeg[i], static_cast<int>(i)});
        }
    }
    std::sort(municipalitiesByLat.begin(), municipalitiesByLat.end());
}

// Must run after takeSource, since it reads the names and codes, and needs picture2 to exist,
// since its resolution sets the pixel size of a font given in points.
void MapRenderer::Cache::takeMetrics()
{
    if (hasMetrics) {
        return;
    }
    metrics.emplace(surface.font, &picture2);
    ascent = metrics->ascent();
    // Measuring every name takes longer than a redraw, so each is measured when first drawn.
    nameWidths.assign(names.size(), -1.0);
    qsizetype longestCode = 0;
    for (const QString& code : codes) {
        longestCode = std::max(longestCode, code.size());
    }
    qsizetype longestName = 0;
    for (const QString& name : names) {
        longestName = std::max(longestName, name.size());
    }
    double widestDigit = 0.0;
    // Code length times the widest of these characters is an upper bound on a code's width, found
    // without measuring each code. The minus sign is there for negative codes.
    for (const QChar c : u"-0123456789"_s) {
        widestDigit = std::max(widestDigit, metrics->horizontalAdvance(c));
    }
    // Glyphs may overhang their advance and a text's height lies below its position: generous
    // bounds only draw a few more clipped items, never a different picture.
    const double twipsPerPixel = kTwipsPerInch / surface.dotsPerInch;
    // In pixels: with a text height of 16 and a widest glyph of 24 this is 2 x 16 + 24 + 8 = 64,
    // which at 96 DPI (15 twips to the pixel) makes 960 twips.
    const double slack = 2.0 * metrics->height() + metrics->maxWidth() + 8.0;
    slackTwips = slack * twipsPerPixel;
    reachUpDown = kArmTwips + kCodeDownTwips + slackTwips;
    reachGridSide =
        kArmTwips + (static_cast<double>(longestCode) * widestDigit) * twipsPerPixel + slackTwips;
    // Twice the widest glyph per character also covers glyphs taken from fallback fonts.
    reachNameSide =
        static_cast<double>(longestName) * metrics->maxWidth() * twipsPerPixel + slackTwips;
    hasMetrics = true;
}

// Measures a name at its first use and keeps the result. An empty name measures 0, which is not
// negative, so it too is measured only once. Valid only after takeMetrics, which sizes the list
// and sets the font.
double MapRenderer::Cache::nameWidth(std::size_t i)
{
    if (nameWidths[i] < 0.0) {
        nameWidths[i] = metrics->horizontalAdvance(names[i]);
    }
    return nameWidths[i];
}

namespace {

// The indices of the items of `sorted` with a latitude strictly between the bounds, for which
// `keep` holds, in ascending index order (the drawing order).
template <typename Keep>
void itemsBetween(const std::vector<ByLatitude>& sorted,
                  double latLow,
                  double latHigh,
                  bool strict,
                  Keep keep,
                  std::vector<int>& out)
{
    out.clear();
    const auto lower = [](const ByLatitude& item, double lat) {
        return item.lat < lat;
    };
    const auto upper = [](double lat, const ByLatitude& item) {
        return lat < item.lat;
    };
    // For latitudes 41.9, 42.0 and 42.1 with bounds 41.9 and 42.1, strict selects only 42.0 and
    // the other mode all three. Strict matches the open window around the site; the inclusive mode
    // serves the reach test, where one item too many does no harm.
    auto begin = strict ? std::upper_bound(sorted.begin(), sorted.end(), latLow, upper)
                        : std::lower_bound(sorted.begin(), sorted.end(), latLow, lower);
    // The search starts at begin, so the end can never come before it and an empty band gives an
    // empty list.
    auto end = strict ? std::lower_bound(begin, sorted.end(), latHigh, lower)
                      : std::upper_bound(begin, sorted.end(), latHigh, upper);
    for (auto it = begin; it != end; ++it) {
        if (keep(it->index)) {
            out.push_back(it->index);
        }
    }
    std::sort(out.begin(), out.end());
}

} // namespace

void MapRenderer::Cache::drawLocal(MapView& view, const MapScene& scene)
{
    QPainter painter;
    const QSize area = surface.pixelSize(surface.picture2);
    beginPicture(painter, picture2, area, surface.font);
    // Reset before any early return, so a blank picture never reports the view of an earlier map.
    picture2View.reset();
    // The island comes before the test of nearestCode, because a site on an island is shown even
    // when there is no nearest grid point.
    if (scene.island != nullptr) {
        paintIslandMap(painter, view, *scene.island, siteLonDeg(scene.site), siteLatDeg(scene.site),
                       surface.picture2, surface.dotsPerInch, area);
        if (view.DegPerTwip != 0.0F) {
            picture2View = view;
        }
        return;
    }
    if (scene.nearestCode.empty()) {
        return;
    }
    const engine::HazardGrid& grid = scene.grid;
    if (scene.localView != nullptr) {
        // A given view is taken as it is, scale and offsets included: no window is searched and
        // nothing is fitted.
        view = *scene.localView;
    } else {
        const LocalWindow window = localWindow(scene.site);

        // The extent is a minimum and maximum, so the order of the items does not matter.
        ExtentBuilder extent{view};
        // The sorted list narrows the rows to the latitude band, and holdsGridPoint then decides
        // on both coordinates. The single-precision bounds widen to double without change, so the
        // band agrees with that test.
        itemsBetween(
            gridByLat, window.latLowSingle, window.latHighSingle, true,
            [&](int i) { return window.holdsGridPoint(grid.Latitudine[i], grid.Longitudine[i]); },
            drawnGrid);
        for (const int i : drawnGrid) {
            extent.take(grid.Longitudine[i], grid.Latitudine[i]);
        }
        itemsBetween(
            municipalitiesByLat, window.latLow, window.latHigh, true,
            [&](int i) { return window.holdsMunicipality(numbers.latDeg[i], numbers.lonDeg[i]); },
            drawnMunicipalities);
        for (const int i : drawnMunicipalities) {
            extent.take(static_cast<float>(numbers.lonDeg[i]),
                        static_cast<float>(numbers.latDeg[i]));
        }
        if (!extent.taken) {
            // The picture stays white and the view keeps the values it came in with.
            return;
        }
        fitToArea(view, surface.picture2.widthTwips, surface.picture2.heightTwips);
    }
    if (view.DegPerTwip != 0.0F) {
        picture2View = view;
    }

    // What can reach the area: its rectangle widened by the reach of marks and labels.
    const double dpi = surface.dotsPerInch;
    const double scale = view.DegPerTwip;
    // The longitudes at the area's left and right edges. With 0.0001 degrees per twip, OffsetX
    // -140000 and a width of 6735 twips, left is 14.0 and right is (6735 + 140000) x 0.0001 =
    // 14.6735.
    const double left = -view.OffsetX * scale;
    const double right = (surface.picture2.widthTwips - view.OffsetX) * scale;
    // Latitude grows upwards while twips grow downwards, so the top edge gives the high bound and
    // the height is subtracted for the low one.
    const double latHigh = (view.OffsetY + reachUpDown) * scale;
    const double latLow = (view.OffsetY - surface.picture2.heightTwips - reachUpDown) * scale;
    if (scale > 0.0) {
        const double gridLow = left - reachGridSide * scale;
        const double gridHigh = right + reachGridSide * scale;
        itemsBetween(
            gridByLat, latLow, latHigh, false,
            [&](int i) {
                const double lon = grid.Longitudine[i];
                return lon >= gridLow && lon <= gridHigh;
            },
            drawnGrid);
        const double namesLow = left - reachNameSide * scale;
        const double namesHigh = right + reachNameSide * scale;
        itemsBetween(
            municipalitiesByLat, latLow, latHigh, false,
            [&](int i) {
                const double lon = numbers.lonDeg[i];
                // This cheap test with the bound for the longest name comes first, so that only
                // names near the area are ever measured.
                if (lon < namesLow || lon > namesHigh) {
                    return false;
                }
                // The name's own width, on either side of the dot.
                const double reach =
                    nameWidth(static_cast<std::size_t>(i)) * kTwipsPerInch / dpi + slackTwips;
                // The full width counts on both sides because a name may be placed right or left
                // of its dot. A name of 60 pixels at 96 DPI takes 900 twips; with a slack of 960
                // the reach is 1860 twips, or 0.186 degrees at 0.0001 degrees per twip.
                return lon >= left - reach * scale && lon <= right + reach * scale;
            },
            drawnMunicipalities);
    } else {
        drawnGrid.clear(); // no scale: no position can be computed, nothing is drawn
        drawnMunicipalities.clear();
    }

    // The functions capture this cache and read its lists by row number, so they are valid only
    // while the source data stays unchanged, as it does during the call below.
    const LocalTexts texts{[this](int i) { return codes[static_cast<std::size_t>(i)]; },
                           [this](int i) { return names[static_cast<std::size_t>(i)]; },
                           [this](int i) {
                               return nameWidth(static_cast<std::size_t>(i));
                           }};
    paintLocalContent(painter, view, scene, numbers, drawnGrid, drawnMunicipalities, texts,
                      *metrics, dpi, area);
}

MapRenderer::MapRenderer(const MapSurface& surface)
    : m_cache(std::make_unique<Cache>())
{
    setSurface(surface);
}

MapRenderer::~MapRenderer() = default;

const MapSurface& MapRenderer::surface() const
{
    return m_cache->surface;
}

void MapRenderer::setSurface(const MapSurface& surface)
{
    Cache& c = *m_cache;
    // The null test matters for the call from the constructor: a surface equal to the default one
    // would otherwise return here without any pictures being made.
    if (!c.picture1.isNull() && surface == c.surface) {
        return;
    }
    // The source data does not depend on the surface and is kept. Both pictures are replaced by
    // white ones, so their views go as well.
    c.surface = surface;
    c.hasMetrics = false;
    c.layerView.reset();
    c.layer = QImage();
    c.picture1 = makePicture(surface.picture1, surface);
    c.picture2 = makePicture(surface.picture2, surface);
    c.picture1View.reset();
    c.picture2View.reset();
}

void MapRenderer::invalidate()
{
    // The pictures and their views stay as they are until the next Draw, which then takes
    // everything anew.
    m_cache->hasSource = false;
    m_cache->hasMetrics = false;
    m_cache->layerView.reset();
}

void MapRenderer::Draw(MapView& view, const MapScene& scene)
{
    Cache& c = *m_cache;
    // The order is fixed: the measures are computed from the names and codes that takeSource has
    // just brought up to date.
    c.takeSource(scene);
    c.takeMetrics();

    // Only the extent is copied; fitToArea works on the scale and offsets. For an empty grid the
    // caller's extent is left alone.
    if (c.gridExtent) {
        view.LonMax = c.gridExtent->LonMax;
        view.LonMin = c.gridExtent->LonMin;
        view.LatMax = c.gridExtent->LatMax;
        view.LatMin = c.gridExtent->LatMin;
    }
    fitToArea(view, c.surface.picture1.widthTwips, c.surface.picture1.heightTwips);
    // The scale may come from the previous local map (a grid of one position), so the layer is
    // tied to the whole view, not to the grid alone.
    if (!c.layerView || !(*c.layerView == view)) {
        c.layer = makePicture(c.surface.picture1, c.surface);
        // This painter ends with the block, so the layer is complete before it is copied below.
        QPainter painter;
        const QSize area = c.surface.pixelSize(c.surface.picture1);
        beginPicture(painter, c.layer, area, c.surface.font);
        paintGridLayer(painter, view, scene.grid, c.numbers, scene.coast, c.surface.dotsPerInch,
                       area);
        c.layerView = view;
    }
    // QImage shares its pixels until one side is written to. Painting the site therefore detaches
    // picture1, and the layer stays free of the site for the next call.
    c.picture1 = c.layer;
    if (!scene.nearestCode.empty() || scene.island != nullptr) {
        QPainter painter(&c.picture1);
        paintSite(painter, view, siteLonDeg(scene.site), siteLatDeg(scene.site),
                  c.surface.dotsPerInch);
    }
    c.picture1View.reset();
    // A scale of 0 cannot turn a pixel back into degrees, so no view is offered for such a
    // picture.
    if (view.DegPerTwip != 0.0F) {
        c.picture1View = view;
    }
    // Comes last because it overwrites the view, which up to here holds the whole-grid values.
    c.drawLocal(view, scene);
}

const QImage& MapRenderer::picture1() const
{
    return m_cache->picture1;
}

const QImage& MapRenderer::picture2() const
{
    return m_cache->picture2;
}

std::optional<MapView> MapRenderer::picture1View() const
{
    return m_cache->picture1View;
}

std::optional<MapView> MapRenderer::picture2View() const
{
    return m_cache->picture2View;
}

} // namespace velmaro::maps
