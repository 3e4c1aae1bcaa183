/*
 * Converts between degrees and twips on a linear longitude/latitude chart whose whole state is one
 * MapView value. fitToArea derives the scale and offsets from the extent; positionTwips and geoAt
 * then apply them in opposite directions, and zoomedAround builds a new view from geoAt's answer.
 * Latitude enters with the opposite sign to longitude because y grows downwards. Both conversions
 * refuse a scale of 0, so a view has to be fitted before it can place anything.
 */
#include "velmaro/maps/MapView.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmaro::maps {

namespace {

// The deciding span fills 1/1.1 of its side, about 91%, which leaves roughly 4.5% blank at either
// end.
constexpr double kMargin = 1.1;

// Has to pass before a cast to int32, which is undefined for a double out of range. Both limits
// are exact as doubles.
bool fitsInt32(double value)
{
    return std::isfinite(value) && value >= std::numeric_limits<std::int32_t>::min()
           && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

double roundHalfEven(double value)
{
    // floor goes towards minus infinity, so the fraction is never negative: -2.5 gives lower -3
    // and fraction 0.5, and as -3 is odd the result is -2.
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5) {
        return lower + 1.0;
    }
    if (fraction < 0.5) {
        return lower;
    }
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

void fitToArea(MapView& view, int widthTwips, int heightTwips)
{
    if (widthTwips > 0 && heightTwips > 0) {
        const float sx = static_cast<float>(static_cast<double>(view.LonMax - view.LonMin) * kMargin
                                            / widthTwips);
        const float sy = static_cast<float>(static_cast<double>(view.LatMax - view.LatMin) * kMargin
                                            / heightTwips);
        if (sx != 0.0F || sy != 0.0F) {
            view.DegPerTwip = sx > sy ? sx : sy;
        }
    }
    if (view.DegPerTwip == 0.0F) {
        return; // a division by a zero scale: the offsets keep their values
    }
    const double scale = view.DegPerTwip;
    // With longitudes 10 to 12, width 2200 and the longitude deciding, the scale is 2 x 1.1 / 2200
    // = 0.001 and the offset 1100 - 11 / 0.001 = -9900, so longitude 11 lands on 1100, the middle.
    const double offsetX =
        widthTwips / 2.0 - (static_cast<double>(view.LonMax) + view.LonMin) / 2.0 / scale;
    const double offsetY =
        heightTwips / 2.0 + (static_cast<double>(view.LatMax) + view.LatMin) / 2.0 / scale;
    const double roundedX = roundHalfEven(offsetX);
    const double roundedY = roundHalfEven(offsetY);
    if (fitsInt32(roundedX)) {
        view.OffsetX = static_cast<std::int32_t>(roundedX);
    }
    if (fitsInt32(roundedY)) {
        view.OffsetY = static_cast<std::int32_t>(roundedY);
    }
}

std::optional<TwipPoint> positionTwips(const MapView& view, double lonDeg, double latDeg)
{
    if (view.DegPerTwip == 0.0F) {
        return std::nullopt;
    }
    const double scale = view.DegPerTwip;
    const TwipPoint point{lonDeg / scale + view.OffsetX, view.OffsetY - latDeg / scale};
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return std::nullopt;
    }
    return point;
}

std::optional<GeoPoint> geoAt(const MapView& view, double xTwips, double yTwips)
{
    if (view.DegPerTwip == 0.0F) {
        return std::nullopt;
    }
    const double scale = view.DegPerTwip;
    return GeoPoint{(view.OffsetY - yTwips) * scale, (xTwips - view.OffsetX) * scale};
}

MapView zoomedAround(const MapView& view, double factor, double xTwips, double yTwips)
{
    const auto geo = geoAt(view, xTwips, yTwips);
    const double scale = static_cast<double>(view.DegPerTwip) * factor;
    // Written as !(factor > 0.0) so that NaN is refused along with zero and negative factors. The
    // last test catches a product too small for a float.
    if (!geo || !(factor > 0.0) || !std::isfinite(scale) || static_cast<float>(scale) == 0.0F) {
        return view;
    }
    MapView zoomed = view;
    zoomed.DegPerTwip = static_cast<float>(scale);
    // Divides by the stored float, not the double product, because later conversions read that
    // float. Rounding the offset can shift the held position by up to half a twip.
    const double offsetX = roundHalfEven(xTwips - geo->lonDeg / zoomed.DegPerTwip);
    const double offsetY = roundHalfEven(yTwips + geo->latDeg / zoomed.DegPerTwip);
    if (!fitsInt32(offsetX) || !fitsInt32(offsetY)) {
        return view;
    }
    zoomed.OffsetX = static_cast<std::int32_t>(offsetX);
    zoomed.OffsetY = static_cast<std::int32_t>(offsetY);
    return zoomed;
}

std::string coordinateText(double degrees)
{
    if (!std::isfinite(degrees)) {
        return "0.0000";
    }
    // The largest double has 309 integer digits; with sign, point and four decimals that is 315
    // characters, so the conversion always fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, degrees,
                                      std::chars_format::fixed, 4); // never follows the locale
    std::string text(buffer, result.ptr);
    if (text == "-0.0000") {
        text = "0.0000";
    }
    return text;
}

} // namespace velmaro::maps
