#pragma once

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

class QPaintDevice;

namespace velmaro::maps {

// The whole-grid map, redrawn in full into `picture1` (an area of kPicture1Size at the surface's
// DPI): cleared to white, then every grid point (grey dot, 1 px), every municipality (grey, 4 px),
// the provincial capitals (black, 3 px: a municipality named exactly like a province, once per
// such province) and, when scene.nearestCode is not empty, the site (red dot, 5 px, and a red cross
// of 120-twip arms). `view` is overwritten with the grid's extent, scale and offsets; when every
// grid point has one position the scale already in `view` is kept. Then DrawLocal draws into
// `picture2`, so `view` ends with the local map's values unless that map is blank. Operations whose
// values cannot be computed (a zero scale, an index outside a list) are skipped; nothing is
// reported. This is the plain full redraw; MapRenderer gives the same pictures faster.
void Draw(QPaintDevice& picture1,
          QPaintDevice& picture2,
          MapView& view,
          const MapScene& scene,
          const MapSurface& surface);

// The local map, redrawn in full into `picture2` (an area of kPicture2Size): cleared to white and
// left blank when scene.nearestCode is empty or no grid point and no municipality lies strictly
// within 0.1 degree of the site in both latitude and longitude. Otherwise `view` takes the extent
// of what lies in that window and every grid point is drawn as a grey cross with its code below,
// every municipality as a black dot with its name centred under it, then the site in red and the
// four nearest points as red crosses labelled "ID1 - " .. "ID4 - " and their codes. When the window
// holds one position only, the scale already in `view` is kept.
void DrawLocal(QPaintDevice& picture2,
               MapView& view,
               const MapScene& scene,
               const MapSurface& surface);

} // namespace velmaro::maps
