#pragma once

// The local map of a site on an island of the islands' table. Internal to the maps library.

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QSize>

class QPainter;

namespace velmaro::engine {
struct Island;
} // namespace velmaro::engine

namespace velmaro::maps::detail {

// Paints, into a cleared picture of `area` logical pixels (an area of `size` twips), the
// island's outline (every ring, filled light and edged black) and the site in red, with the
// island's name and group in the top-left corner. `view` takes the extent of the rings and the
// site and the scale and offsets that fit it to the area. No grid point and no municipality is
// drawn: no grid point gives the island's values.
void paintIslandMap(QPainter& painter,
                    MapView& view,
                    const engine::Island& island,
                    double siteLonDeg,
                    double siteLatDeg,
                    PictureSize size,
                    double dotsPerInch,
                    QSize area);

} // namespace velmaro::maps::detail
