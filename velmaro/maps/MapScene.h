#pragma once

#include <QFont>
#include <QSize>

#include <string_view>

class QImage;

namespace velmaro::engine {
struct HazardGrid;
struct Island;
struct SiteResult;
} // namespace velmaro::engine

namespace velmaro::catalogue {
struct Catalogue;
}

namespace velmaro::maps {

struct Coastline;
struct MapView;

// The unit of every position and size on the maps: 1440 twips make an inch.
inline constexpr double kTwipsPerInch = 1440.0;

// Outer size of a drawing area in twips.
struct PictureSize
{
    int widthTwips = 0;
    int heightTwips = 0;
    bool operator==(const PictureSize&) const = default;
};

inline constexpr PictureSize kPicture1Size{3015, 3135}; // whole-grid map
inline constexpr PictureSize kPicture2Size{6735, 3855}; // local map

// What the two maps read and never write; the references must outlive the drawing call.
// `nearestCode` is the code of the nearest grid point: empty unless the last computation found a
// grid point within 100 km. `coast`, when not null, is drawn thinly under the points of both maps.
// `localView`, when not null, is the view the local map shows (zoomed by the user, or held while
// the site is dragged) instead of the extent of what lies within 0.1 degree of the site.
// `island`, when not null, is the island the site lies on (whose constant values no grid point
// gives): the whole-grid map shows the site, and the local map the island's outline with the site
// instead of the grid points around it.
struct MapScene
{
    const engine::HazardGrid& grid;
    const catalogue::Catalogue& catalogue;
    const engine::SiteResult& site;
    std::string_view nearestCode;
    const Coastline* coast = nullptr;
    const MapView* localView = nullptr;
    const engine::Island* island = nullptr;
};

// How twips become pixels and which font the texts use. A position of t twips lies in logical
// pixel floor(t x dotsPerInch / 1440); pen widths are logical pixels. devicePixelRatio only sets
// how many device pixels the pictures made by makePicture hold per logical pixel, so they stay
// sharp on high-DPI screens; it changes no position. The areas' sizes default to those of the
// window laid out in twips; a resized window gives its own.
struct MapSurface
{
    double dotsPerInch = 96.0; // the screen's logical DPI
    double devicePixelRatio = 1.0;
    QFont font;
    // The outer sizes of the two drawing areas: W and H of the scale and offset formulas.
    PictureSize picture1 = kPicture1Size;
    PictureSize picture2 = kPicture2Size;

    // The logical pixel size of an area: its twips at dotsPerInch, rounded.
    QSize pixelSize(PictureSize size) const;
    bool operator==(const MapSurface&) const = default;
};

// A white picture of the area's logical pixel size at the surface's device pixel ratio, whose
// dots per inch are the surface's logical DPI, so point-sized fonts match the twips.
QImage makePicture(PictureSize size, const MapSurface& surface);

} // namespace velmaro::maps
