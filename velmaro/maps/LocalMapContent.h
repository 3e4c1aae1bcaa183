#pragma once

// The local map's marks and labels, shared by the full redraw and the cached renderer so both
// paint the same pixels. Internal to the maps library.

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapStrokes.h"
#include "velmaro/maps/MapView.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace velmaro::maps::detail {

// The texts of the local map by item index: the cached renderer keeps them, the full redraw
// makes them when asked.
struct LocalTexts
{
    std::function<QString(int)> code;     // grid row -> its code as drawn
    std::function<QString(int)> name;     // municipality row -> its name as drawn
    std::function<double(int)> nameWidth; // municipality row -> the name's width in pixels
};

// The scale bar's length for a map: a round distance (1, 2 or 5 times a power of ten km) whose
// bar is at most `maxPixels` long, and that length in pixels. Nothing when the scale is 0 or
// not a number.
struct ScaleBar
{
    double km = 0.0;
    int pixels = 0;
    QString text; // "5 km", "500 m"
};
std::optional<ScaleBar> scaleBarFor(double kmPerPixel, int maxPixels);

// Kilometres per logical pixel along the parallel through the middle of an area of `area`
// pixels, with the earth's radius of 6377 km.
double kmPerPixelAcross(const MapView& view, double dotsPerInch, QSize area);

// Paints the local map into a cleared picture of `area` logical pixels whose view is set: the
// coastline; the grid points' grey crosses; the municipalities' black dots; the site in red and
// the red crosses of the nearest points, all where the formulas put them; a scale bar in a
// corner; and the labels, placed so that none overlaps another or leaves the picture: first the
// "IDk - code" labels of the nearest points (always drawn, beside their crosses), then the
// municipality names (below their dots, else right, left or above, else dropped), then the grid
// codes (below right of their crosses, else right, left, above or below, else dropped). A label
// keeps clear of every mark where it can and of the red marks, the dots and the scale bar always.
// `gridItems` and `municipalityItems` hold row indices in ascending order: every row, or only
// those whose marks and labels can reach the area, which gives the same picture.
void paintLocalContent(QPainter& painter,
                       const MapView& view,
                       const MapScene& scene,
                       const CatalogueNumbers& numbers,
                       const std::vector<int>& gridItems,
                       const std::vector<int>& municipalityItems,
                       const LocalTexts& texts,
                       const QFontMetricsF& metrics,
                       double dotsPerInch,
                       QSize area);

// How far, in logical pixels, a label may lie from the extent of its mark: the gap.
inline constexpr int kLabelGapPixels = 2;

} // namespace velmaro::maps::detail
