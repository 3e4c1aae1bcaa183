#include "velmaro/engine/Datum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmaro::engine {
namespace {

TEST(Datum, Wgs84ToEd50MatchesCs2csForTheExplicitOperation)
{
    // cs2cs -f "%.9f" +proj=longlat +datum=WGS84 +to +proj=longlat +ellps=intl
    // +towgs84=-87,-98,-121 (the parameters of EPSG:1133), PROJ 9.1.1.
    struct Case
    {
        const char* place;
        GeoDegrees wgs84;
        GeoDegrees ed50;
    };
    const Case cases[] = {
        {"L'Aquila", {42.354, 13.392}, {42.354972767, 13.392912529}},
        {"Milano", {45.4642, 9.19}, {45.465134366, 9.191059303}},
        {"Catania", {37.5, 15.09}, {37.501058718, 15.090813906}},
    };
    auto converter = DatumConverter::create();
    ASSERT_TRUE(converter.has_value()) << converter.error().detail;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const auto ed50 = (*converter)->wgs84ToEd50(c.wgs84);
        ASSERT_TRUE(ed50.has_value()) << ed50.error().detail;
        // 1e-8 degrees is a millimetre; PROJ's own pick for L'Aquila lies 4e-6 degrees away.
        EXPECT_NEAR(ed50->latitude, c.ed50.latitude, 1e-8);
        EXPECT_NEAR(ed50->longitude, c.ed50.longitude, 1e-8);
    }
}

TEST(Datum, TextsAreTheSettingsValues)
{
    EXPECT_EQ(datumFromText("ED50"), Datum::Ed50);
    EXPECT_EQ(datumFromText("WGS84"), Datum::Wgs84);
    EXPECT_EQ(datumFromText("wgs84"), std::nullopt); // compared exactly, as settings are
    EXPECT_EQ(datumFromText(""), std::nullopt);
    EXPECT_EQ(datumText(Datum::Wgs84), "WGS84");
    EXPECT_EQ(convertedDegreesText(42.3549727671), "42.354973");
    EXPECT_EQ(convertedDegreesText(-0.5), "-0.500000");
}

} // namespace
} // namespace velmaro::engine
