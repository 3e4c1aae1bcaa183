/*
 * These tests hold MapRenderer, which keeps its pictures between calls, to what the free function
 * Draw gives when it paints both pictures from nothing. The first two build a grid and a
 * catalogue, list the steps of a session and hand them to expectSameAsFullRedraw; the others drive
 * a renderer directly. The MapView passed to a drawing is both input and output: it can supply the
 * scale for the next one, so the order of the steps is part of what is tested.
 */
#include "velmaro/maps/MapRenderer.h"

#include "tests/support/maps/MapPainters.h"
#include "tests/velmaro/maps/MapFixtures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmaro::maps {
namespace {

using namespace test;

// The second surface changes the pixel ratio alone, the third the DPI as well, so a mix-up of the
// two shows. At 144 DPI and ratio 1.5 an inch takes 144 * 1.5 = 216 device pixels.
std::vector<MapSurface> surfaces()
{
    MapSurface hiDpi = testSurface();
    hiDpi.devicePixelRatio = 2.0;
    MapSurface large = testSurface();
    large.dotsPerInch = 144.0;
    large.devicePixelRatio = 1.5;
    return {testSurface(), hiDpi, large};
}

TEST(MapRenderer, GivesTheFullRedrawsPicturesOnAFixture)
{
    std::vector<Node> nodes;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 12; ++col) {
            // The number encodes the place: row 7, column 11 gives 2000 + 700 + 11 = 2711 at 44.35
            // N, 10.55 E, the 96th and last node.
            nodes.push_back(
                {2000 + row * 100 + col, 44.0F + 0.05F * float(row), 10.0F + 0.05F * float(col)});
        }
    }
    const engine::HazardGrid grid = gridOf(nodes);
    const catalogue::Catalogue catalogue =
        catalogueOf({{"Pontremoli", "44.20", "10.20"},
                     {"Massa", "44.03", "10.14"},
                     {"Una cittadina dal nome molto lungo", "44.10", "10.33"},
                     {"Carrara", "44.08", "10.10"},
                     {"Senza coordinate", "", ""},
                     // West of the local map of the first site, yet its name reaches into it.
                     {"Borgo dal nome lunghissimo sul confine occidentale", "44.12", "10.04"}},
                    {"Massa", "Carrara"});
    // The local map's view for the first site, as the full redraw gives it.
    MapView zoomFrom;
    {
        QImage picture1 = makePicture(kPicture1Size, testSurface());
        QImage picture2 = makePicture(kPicture2Size, testSurface());
        // Same site and neighbours as the "site among the grid" step, so the zoomed steps below
        // start from a view that step really shows.
        const engine::SiteResult first = siteAt(44.12, 10.22, {30, 31, 18, 19});
        Draw(picture1, picture2, zoomFrom, {grid, catalogue, first, "2202"}, testSurface());
    }
    // Order matters: each site follows a different situation, so anything wrongly kept from the
    // step before would show. The last three steps also pass a view of their own for the local
    // map; a factor below 1 (0.3) zooms in, one above 1 (6.0) zooms out.
    const std::vector<Step> steps = {
        {"start-up", {}, ""},
        {"site among the grid", siteAt(44.12, 10.22, {30, 31, 18, 19}), "2202"},
        {"typed one more digit", siteAt(44.121, 10.22, {30, 31, 18, 19}), "2202"},
        {"site at the grid's east edge", siteAt(44.30, 10.56, {96, 84, 95, 83}), "2711"},
        {"too far: blank local map", siteAt(46.0, 12.0, {96, 0, 0, 0}), ""},
        {"within 100 km, nothing in the window", siteAt(44.6, 10.2, {96, 0, 0, 0}), "2711"},
        {"one position in the window", siteAt(43.91, 9.91, {1, 0, 0, 0}), "2000"},
        {"back among the grid", siteAt(44.05, 10.12, {14, 2, 13, 1}), "2101"},
        {"zoomed in around a point", siteAt(44.12, 10.22, {30, 31, 18, 19}), "2202",
         zoomedAround(zoomFrom, 0.3, 2000.0, 1500.0)},
        {"zoomed out: the whole fixture and beyond", siteAt(44.12, 10.22, {30, 31, 18, 19}), "2202",
         zoomedAround(zoomFrom, 6.0, 3000.0, 2000.0)},
        {"a held view the site has left", siteAt(44.30, 10.56, {96, 84, 95, 83}), "2711", zoomFrom},
    };
    expectSameAsFullRedraw(grid, catalogue, steps, surfaces());
}

TEST(MapRenderer, FollowsAGridOfOnePositionWhoseScaleComesFromTheLocalMap)
{
    // Both spans of the grid are 0: the whole-grid scale is whatever the last local map left.
    const engine::HazardGrid grid = gridOf({{1, 44.0F, 10.0F}, {2, 44.0F, 10.0F}});
    const catalogue::Catalogue catalogue =
        catalogueOf({{"Vicino", "44.05", "10.05"}, {"Accanto", "43.97", "10.02"}});
    // The first two steps have identical input on purpose: only the view left by the first
    // differs, and it gives the second its scale. Reordering or merging them would lose that case.
    const std::vector<Step> steps = {
        {"no scale yet", siteAt(44.01, 10.01, {1, 2, 0, 0}), "1"},
        {"scale from the local map", siteAt(44.01, 10.01, {1, 2, 0, 0}), "1"},
        {"a local map of other extent", siteAt(44.03, 10.04, {1, 2, 0, 0}), "1"},
        {"blank local map", siteAt(44.01, 10.01, {1, 2, 0, 0}), ""},
    };
    expectSameAsFullRedraw(grid, catalogue, steps, {testSurface()});
}

TEST(MapRenderer, RedrawsAfterTheGridChangesInPlaceOnceInvalidated)
{
    engine::HazardGrid grid = gridOf({{1, 44.0F, 10.0F}, {2, 45.0F, 11.0F}});
    const catalogue::Catalogue catalogue = catalogueOf({{"Vicino", "44.05", "10.05"}});
    const engine::SiteResult site = siteAt(44.01, 10.01, {1, 2, 0, 0});
    MapRenderer renderer(testSurface());
    MapView view;
    renderer.Draw(view, {grid, catalogue, site, "1"});
    // Moves the second node from 45 to 46 degrees inside the same grid object, so its address
    // cannot reveal the change; the renderer has to be told by invalidate().
    grid.Latitudine[2] = 46.0F;
    renderer.invalidate();
    renderer.Draw(view, {grid, catalogue, site, "1"});

    // A fresh view is a fair start here: both spans of the grid are above 0, so its scale does not
    // depend on an earlier drawing.
    MapView fullView;
    QImage picture1 = makePicture(kPicture1Size, testSurface());
    QImage picture2 = makePicture(kPicture2Size, testSurface());
    Draw(picture1, picture2, fullView, {grid, catalogue, site, "1"}, testSurface());
    EXPECT_TRUE(renderer.picture1() == picture1);
    EXPECT_TRUE(renderer.picture2() == picture2);
}

TEST(MapRenderer, KnowsWhichViewEachPictureShows)
{
    const engine::HazardGrid grid = gridOf({{1, 44.0F, 10.0F}, {2, 45.0F, 11.0F}});
    const catalogue::Catalogue catalogue = catalogueOf({{"Vicino", "44.05", "10.05"}});
    MapRenderer renderer(testSurface());
    EXPECT_FALSE(renderer.picture1View());
    MapView view;
    renderer.Draw(view, {grid, catalogue, {}, ""});
    ASSERT_TRUE(renderer.picture1View());
    EXPECT_FALSE(renderer.picture2View()) << "blank local map";
    // Copied before the next Draw, to be compared with the grid picture's view afterwards.
    const MapView gridView = *renderer.picture1View();

    renderer.Draw(view, {grid, catalogue, siteAt(44.01, 10.01, {1, 2, 0, 0}), "1"});
    ASSERT_TRUE(renderer.picture2View());
    // With a site drawn, the caller's view ends as the local map's, while the first picture still
    // reports the grid's.
    EXPECT_EQ(*renderer.picture2View(), view);
    EXPECT_EQ(*renderer.picture1View(), gridView);
    EXPECT_NE(view, gridView);
}

} // namespace
} // namespace velmaro::maps
