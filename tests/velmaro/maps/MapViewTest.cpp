#include "velmaro/maps/MapView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmaro::maps {
namespace {

TEST(MapView, RoundsOffsetsHalfToEven)
{
    struct Case
    {
        double value;
        double rounded;
    };
    const Case cases[] = {
        {2.5, 2.0},    // half goes to the even neighbour, down
        {3.5, 4.0},    // and up
        {-2.5, -2.0},  // negative halves as well
        {-3.5, -4.0},  //
        {2.4999, 2.0}, // not a half: plain nearest
        {-0.5, -0.0},  //
        {1507.5, 1508.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.rounded);
    }
}

TEST(MapView, TheTighterAxisDecidesTheScaleAndTheExtentIsCentred)
{
    struct Case
    {
        const char* label = nullptr;
        MapView extent;
        int width = 0, height = 0;
    };
    const Case cases[] = {
        {"twice as wide as high: the width decides", {14.0F, 10.0F, 42.0F, 40.0F}, 3015, 3135},
        {"twice as high as wide: the height decides", {11.0F, 10.0F, 44.0F, 40.0F}, 3015, 3135},
        {"negative degrees", {-1.0F, -5.0F, -30.0F, -32.0F}, 6735, 3855},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapView view = c.extent;
        fitToArea(view, c.width, c.height);
        const float sx = static_cast<float>((c.extent.LonMax - c.extent.LonMin) * 1.1 / c.width);
        const float sy = static_cast<float>((c.extent.LatMax - c.extent.LatMin) * 1.1 / c.height);
        EXPECT_EQ(view.DegPerTwip, std::max(sx, sy));
        // The middle of the extent lands on the middle of the area, within the rounding.
        const auto middle = positionTwips(view, (c.extent.LonMax + c.extent.LonMin) / 2.0,
                                          (c.extent.LatMax + c.extent.LatMin) / 2.0);
        ASSERT_TRUE(middle);
        EXPECT_NEAR(middle->x, c.width / 2.0, 0.5);
        EXPECT_NEAR(middle->y, c.height / 2.0, 0.5);
        // The deciding axis keeps a 5 % margin on each side; the other has more.
        const auto corner = positionTwips(view, c.extent.LonMin, c.extent.LatMax);
        ASSERT_TRUE(corner);
        const double marginX = corner->x / c.width;
        const double marginY = corner->y / c.height;
        EXPECT_NEAR(std::min(marginX, marginY), 0.05 / 1.1, 0.001);
    }
}

TEST(MapView, ASinglePositionKeepsTheScaleAndIsCentred)
{
    MapView view{12.5F, 12.5F, 41.25F, 41.25F, 0.002F, 7, 9};
    fitToArea(view, 3015, 3135);
    EXPECT_EQ(view.DegPerTwip, 0.002F);
    EXPECT_EQ(view.OffsetX, static_cast<std::int32_t>(roundHalfEven(1507.5 - 12.5 / 0.002F)));
    EXPECT_EQ(view.OffsetY, static_cast<std::int32_t>(roundHalfEven(1567.5 + 41.25 / 0.002F)));

    // No scale at all yet: nothing can be placed and the offsets stay.
    MapView blank{12.5F, 12.5F, 41.25F, 41.25F, 0.0F, 7, 9};
    fitToArea(blank, 3015, 3135);
    EXPECT_EQ(blank.DegPerTwip, 0.0F);
    EXPECT_EQ(blank.OffsetX, 7);
    EXPECT_EQ(blank.OffsetY, 9);
    EXPECT_FALSE(positionTwips(blank, 12.5, 41.25));
    EXPECT_FALSE(geoAt(blank, 10, 10));
}

TEST(MapView, GeoAtUndoesThePosition)
{
    MapView view{18.5F, 6.6F, 47.1F, 36.6F, 0.0F, 0, 0};
    fitToArea(view, 3015, 3135);
    const auto at = positionTwips(view, 13.3995, 42.3498);
    ASSERT_TRUE(at);
    const auto geo = geoAt(view, at->x, at->y);
    ASSERT_TRUE(geo);
    EXPECT_NEAR(geo->lonDeg, 13.3995, 1e-9);
    EXPECT_NEAR(geo->latDeg, 42.3498, 1e-9);
}

TEST(MapView, CoordinateTextsHaveFourDecimalsAndAPoint)
{
    struct Case
    {
        double degrees;
        const char* text;
    };
    const Case cases[] = {
        {45.12344, "45.1234"},   // cut to four decimals by rounding
        {45.12346, "45.1235"},   //
        {9.0, "9.0000"},         // trailing zeros kept: a typed coordinate looks so
        {-0.00001, "0.0000"},    // no "-0.0000"
        {-12.34567, "-12.3457"}, // west and south stay negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(coordinateText(c.degrees), c.text);
    }
}

} // namespace
} // namespace velmaro::maps
