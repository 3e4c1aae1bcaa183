#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmaro::maps {

// Extent, scale and offsets of a longitude/latitude chart, shared by the two maps: each drawing
// overwrites them with its own. Positions are in twips from the area's top-left corner, y down.
struct MapView
{
    float LonMax = 0.0F; // degrees
    float LonMin = 0.0F;
    float LatMax = 0.0F;
    float LatMin = 0.0F;
    float DegPerTwip = 0.0F;  // degrees per twip on both axes; 0 before the first drawing
    std::int32_t OffsetX = 0; // twips: where longitude 0 lies
    std::int32_t OffsetY = 0; // twips: where latitude 0 lies

    bool operator==(const MapView&) const = default;
};

struct TwipPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct GeoPoint
{
    double latDeg = 0.0;
    double lonDeg = 0.0;
};

// Scale and offsets for an area of widthTwips x heightTwips from the extent held in `view`: the
// greater of the two spans x 1.1 / side decides (the latitude on a tie); when both spans are 0
// DegPerTwip keeps its value. The offsets put the middle of the extent on the middle of the area,
// rounded half to even; they keep their values when the scale is 0 or they do not fit 32 bits.
void fitToArea(MapView& view, int widthTwips, int heightTwips);

// x = lon / DegPerTwip + OffsetX, y = OffsetY - lat / DegPerTwip. Nothing when the scale is 0 or
// the result is not a finite number.
std::optional<TwipPoint> positionTwips(const MapView& view, double lonDeg, double latDeg);

// The longitude and latitude drawn at a position in twips (the inverse of positionTwips). Nothing
// when the scale is 0.
std::optional<GeoPoint> geoAt(const MapView& view, double xTwips, double yTwips);

// The view scaled by `factor` around a position in twips: the same degrees stay under
// (xTwips, yTwips) and the scale becomes DegPerTwip x factor (below 1 zooms in). The extent
// members are kept. The view itself when its scale or the factor is 0 or not a number.
MapView zoomedAround(const MapView& view, double factor, double xTwips, double yTwips);

// The nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4).
double roundHalfEven(double value);

// A coordinate as the user would type it: four decimals, "." as decimal mark ("45.1234");
// never "-0.0000".
std::string coordinateText(double degrees);

} // namespace velmaro::maps
