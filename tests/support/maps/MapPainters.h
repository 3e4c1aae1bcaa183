#pragma once

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

class QPaintDevice;

namespace velmaro::maps {

// The whole-grid map, redrawn in full into `picture1` (an area of surface.picture1 at the
// surface's DPI): cleared to white, then the coastline (scene.coast) thinly, every grid point (grey
// dot, 1 px), every municipality (grey, 4 px), the provincial capitals (black, 3 px: a municipality
// named exactly like a province, once per such province) and, when scene.nearestCode is not empty,
// the site (red dot, 5 px, and a red cross of 120-twip arms). `view` is overwritten with the grid's
// extent, scale and offsets; when every grid point has one position the scale already in `view` is
// kept. Then DrawLocal draws into `picture2`, so `view` ends with the local map's values unless
// that map is blank. Operations whose values cannot be computed (a zero scale, an index outside a
// list) are skipped; nothing is reported. This is the plain full redraw; MapRenderer gives the same
// pictures faster.
void Draw(QPaintDevice& picture1,
          QPaintDevice& picture2,
          MapView& view,
          const MapScene& scene,
          const MapSurface& surface);

// The local map, redrawn in full into `picture2` (an area of surface.picture2): cleared to white
// and left blank when scene.nearestCode is empty or, without scene.localView, no grid point and
// no municipality lies strictly within 0.1 degree of the site in both latitude and longitude.
// Otherwise `view` takes the extent of what lies in that window (or scene.localView as it is)
// and the map shows the coastline, every grid point as a grey cross, every municipality as a
// black dot, the site in red and the four nearest points as red crosses, all where the formulas
// put them, a scale bar in km, and the labels: "ID1 - " .. "ID4 - " with the nearest points'
// codes (always), the names and the grid codes, placed so that none overlaps another or leaves
// the picture (a label without a free place is dropped, names before the "ID" labels). When the
// window holds one position only, the scale already in `view` is kept.
void DrawLocal(QPaintDevice& picture2,
               MapView& view,
               const MapScene& scene,
               const MapSurface& surface);

} // namespace velmaro::maps
