/*
 * Builds the small grids, catalogues, sites and surfaces that the map tests draw with, and holds
 * the comparison of the cached renderer with a full redraw. Grid rows and province ids count from
 * 1, matching the 1-based row numbers that a site keeps in Nearest. Colours are compared exactly,
 * so a blended edge pixel is not counted.
 */
#include "tests/velmaro/maps/MapFixtures.h"

#include "tests/support/maps/MapPainters.h"
#include "velmaro/maps/MapRenderer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmaro::maps::test {

engine::HazardGrid gridOf(const std::vector<Node>& nodes)
{
    engine::HazardGrid grid;
    std::int16_t id = 0;
    for (const Node& node : nodes) {
        grid.ID.push_back(++id);
        grid.Codice.push_back(node.code);
        grid.Latitudine.push_back(node.latDeg);
        grid.Longitudine.push_back(node.lonDeg);
    }
    // id has gone up once per node, so it is also their number, and 0 for an empty list.
    grid.count = id;
    return grid;
}

catalogue::Catalogue catalogueOf(const std::vector<Town>& towns,
                                 const std::vector<std::string>& provinces)
{
    catalogue::Catalogue catalogue;
    catalogue.Regioni.push_back({1, "Regione"});
    std::int16_t id = 0;
    for (const std::string& province : provinces) {
        catalogue.Province.push_back({++id, province, "PR", "1"});
    }
    for (const Town& town : towns) {
        catalogue.Comuni.push_back({town.name, town.latitude, town.longitude, 1});
    }
    return catalogue;
}

engine::SiteResult siteAt(double latDeg, double lonDeg, std::array<std::int16_t, 4> nearest)
{
    constexpr double kPi = 3.14159265358979;
    engine::SiteResult site;
    // Degrees go to radians and are then narrowed to float, so the stored position can differ
    // slightly from the one given; a test that needs the exact pixel converts it back from the
    // site.
    site.SiteLatitude = static_cast<float>(latDeg * kPi / 180.0);
    site.SiteLongitude = static_cast<float>(lonDeg * kPi / 180.0);
    for (std::size_t k = 0; k < 4; ++k) {
        // Slots 1 to 4 are filled; a 0, the default, means no such point.
        site.Nearest[k + 1] = nearest[k];
    }
    return site;
}

MapSurface testSurface()
{
    MapSurface surface;
    surface.dotsPerInch = 96.0;
    surface.devicePixelRatio = 1.0;
    surface.font = QFont(u"DejaVu Sans"_s);
    // 8 points at 96 DPI are 8 x 96 / 72, about 10.7 pixels.
    surface.font.setPointSizeF(8.0);
    surface.font.setStyleHint(QFont::SansSerif);
    return surface;
}

int countPixels(const QImage& image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == rgb) {
                ++n;
            }
        }
    }
    return n;
}

bool isAllWhite(const QImage& image)
{
    return countPixels(image, kWhite) == image.width() * image.height();
}

void expectSameAsFullRedraw(const engine::HazardGrid& grid,
                            const catalogue::Catalogue& catalogue,
                            const std::vector<Step>& steps,
                            const std::vector<MapSurface>& surfaces,
                            const Coastline* coast)
{
    // Needs at least one surface. One renderer lives through all surfaces and steps, so anything
    // stale it kept from the step before shows up as a difference; a new one per step would hide
    // that.
    MapRenderer renderer(surfaces.front());
    MapView fullView;
    MapView cachedView;
    for (const MapSurface& surface : surfaces) {
        renderer.setSurface(surface);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.label << " at " << surface.dotsPerInch
                                            << " DPI x " << surface.devicePixelRatio);
            const MapScene scene{grid,      catalogue,
                                 step.site, step.nearestCode,
                                 coast,     step.localView ? &*step.localView : nullptr};
            QImage picture1 = makePicture(surface.picture1, surface);
            QImage picture2 = makePicture(surface.picture2, surface);
            Draw(picture1, picture2, fullView, scene, surface);
            renderer.Draw(cachedView, scene);
            // A failed ASSERT leaves this function but not the test that called it.
            ASSERT_EQ(cachedView, fullView);
            ASSERT_TRUE(renderer.picture1() == picture1) << "whole-grid map differs";
            ASSERT_TRUE(renderer.picture2() == picture2) << "local map differs";
        }
    }
}

} // namespace velmaro::maps::test
