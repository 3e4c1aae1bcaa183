/*
 * Checks the maps drawn from the real data in three ways: against a full redraw, against the
 * positions the formulas give, and against stored pictures. Each test takes the shared data from
 * realData() and skips when it is null. Sites come from realSite() or realSiteAt() and go with the
 * grid, catalogue and coast into a scene, which is drawn either to images or to a device that
 * records the texts.
 */
#include "tests/support/maps/MapPainters.h"
#include "tests/velmaro/maps/MapFixtures.h"
#include "tests/velmaro/maps/RealData.h"
#include "tests/velmaro/maps/RecordingDevice.h"
#include "velmaro/maps/MapImages.h"
#include "velmaro/maps/MapRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace velmaro::maps {
namespace {

using namespace test;

// Lies in the source tree, so rewritten pictures replace the ones the next run compares with.
const std::filesystem::path kGoldenDir =
    std::filesystem::path(VELMARO_SOURCE_DIR) / "tests/velmaro/maps/golden";

// Share of pixels whose colour differs by more than a glyph's edge may from one FreeType build
// to the next.
double differingShare(const QImage& a, const QImage& b)
{
    // Different sizes count as wholly different; the loop below also relies on equal sizes, as it
    // reads b at a's coordinates.
    if (a.size() != b.size()) {
        return 1.0;
    }
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            // The largest channel difference decides: (200, 100, 50) against (200, 164, 50) gives
            // 64 and passes, while a green of 165 counts as differing.
            if (d > 64) {
                ++differing;
            }
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// Compares with the golden picture; VELMARO_UPDATE_GOLDEN=1 writes it afresh instead.
void expectLikeGolden(const QImage& picture, const char* name)
{
    const QString file = QString::fromStdString((kGoldenDir / name).string());
    // Only the variable's presence matters, so a value of 0 also writes the picture, and nothing
    // is compared in that run.
    if (std::getenv("VELMARO_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(kGoldenDir);
        ASSERT_TRUE(picture.save(file, "PNG"));
        return;
    }
    const QImage golden(file);
    ASSERT_FALSE(golden.isNull()) << "missing " << file.toStdString();
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
    // The limit is strict: in a picture of 10,000 pixels, 29 differing ones pass and 30 fail. Both
    // sides are brought to RGB32 first so that they are compared in one format.
    EXPECT_LT(differingShare(actual, golden.convertToFormat(QImage::Format_RGB32)), 0.003)
        << "compare with " << file.toStdString()
        << "; VELMARO_UPDATE_GOLDEN=1 rewrites it after a deliberate change";
}

TEST(MapRenderer, GivesTheFullRedrawsPicturesOnTheRealData)
{
    const RealData* data = realData();
    if (data == nullptr) {
        GTEST_SKIP() << "no real data in " << VELMARO_TEST_DATA_DIR;
    }
    // The first step has no site and an empty code, the state before anything is entered.
    std::vector<Step> steps = {{"start-up", {}, ""}};
    // Every 800th municipality, and a coordinate typed key by key.
    for (std::size_t i = 1; i < data->catalogue.Comuni.size(); i += 800) {
        const std::string& name = data->catalogue.Comuni[i].Comune;
        const RealSite s = realSite(*data, name);
        steps.push_back({name, s.site, s.nearestCode});
    }
    // Gives seven steps, "4", "41", "41." and so on up to the full latitude, with the longitude
    // held fixed, so unfinished input is drawn as well.
    const std::string typed = "41.9028";
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        const RealSite s = realSiteAt(*data, typed.substr(0, n), "12.4964");
        steps.push_back({"typed " + typed.substr(0, n), s.site, s.nearestCode});
    }
    MapSurface hiDpi = testSurface();
    hiDpi.devicePixelRatio = 2.0;
    MapSurface larger = testSurface();
    // Sizes are in twips, 15 to a pixel at 96 DPI: 13470 by 7710 makes picture 2 898 by 514
    // pixels, twice the 449 by 257 used in the test below.
    larger.picture1 = {6030, 6270};
    larger.picture2 = {13470, 7710};
    expectSameAsFullRedraw(data->grid, data->catalogue, steps, {testSurface(), hiDpi, larger},
                           &data->coast);
}

// The pixel of a position in twips at 96 DPI.
int pixel(double twips)
{
    // Floor, not a plain cast, keeps positions just left of or above the picture outside it: -10
    // twips gives -1, where a cast would give 0 and pass the area check.
    return static_cast<int>(std::floor(twips / 15.0));
}

// Draws each scene twice: first with picture 2 going to a recording device, which yields the texts
// and their baselines, then through MapRenderer, which yields real pixels.
TEST(LocalMap, LabelsNeverCollideAndTheMarksStayWhereTheFormulasPutThem)
{
    const RealData* data = realData();
    if (data == nullptr) {
        GTEST_SKIP() << "no real data in " << VELMARO_TEST_DATA_DIR;
    }
    struct Case
    {
        const char* municipality;
        const char* why;
    };
    const Case cases[] = {
        {"L'Aquila", "many small towns close together"},
        {"Messina", "the strait: names on both shores, the coast across"},
        {"Castrignano del Capo", "the grid's south-east corner: points at the picture's edges"},
        {"Courmayeur", "the grid's north-west edge, among the mountains"},
    };
    const MapSurface surface = testSurface();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.municipality << ": " << c.why);
        const RealSite site = realSite(*data, c.municipality);
        // An unknown municipality would come back with an empty code, and the rest would then test
        // a scene without a site.
        ASSERT_FALSE(site.nearestCode.empty());
        const MapScene scene{data->grid, data->catalogue, site.site, site.nearestCode,
                             &data->coast};
        QImage picture1 = makePicture(kPicture1Size, surface);
        RecordingDevice recorded(449, 257, 96.0);
        MapView view;
        Draw(picture1, recorded, view, scene, surface);

        const QFontMetricsF metrics(surface.font, &recorded);
        const QRect area(0, 0, 449, 257);
        const std::vector<RecordingDevice::Text>& texts = recorded.texts();
        // Guards the loops below, which would pass without checking anything if no text had been
        // recorded.
        ASSERT_GT(texts.size(), 8U);
        std::vector<QRect> rects;
        for (const RecordingDevice::Text& t : texts) {
            // The recorded point is on the baseline, so the ascent is taken off to reach the top:
            // baseline 100 and ascent 11.6 give 88. Width and height are rounded up so the box
            // isn't cut short.
            const QRect r(static_cast<int>(t.baseline.x()),
                          static_cast<int>(std::lround(t.baseline.y() - metrics.ascent())),
                          static_cast<int>(std::ceil(metrics.horizontalAdvance(t.text))),
                          static_cast<int>(std::ceil(metrics.height())));
            EXPECT_TRUE(area.contains(r)) << t.text.toStdString() << " leaves the picture";
            // Comparing with the earlier boxes alone covers each pair once. Each text adds one
            // box, so j indexes both lists.
            for (std::size_t j = 0; j < rects.size(); ++j) {
                EXPECT_FALSE(r.intersects(rects[j]))
                    << t.text.toStdString() << " over " << texts[j].text.toStdString();
            }
            rects.push_back(r);
        }
        // Nearest is read from 1 to 4, matching the ID numbers in the labels; each label must
        // appear exactly once.
        for (std::size_t k = 1; k <= 4; ++k) {
            const int i = site.site.Nearest[k];
            const QString label = QStringLiteral("ID%1 - %2")
                                      .arg(k)
                                      .arg(data->grid.Codice[static_cast<std::size_t>(i)]);
            EXPECT_EQ(recorded.find(label).size(), 1U) << label.toStdString();
        }

        // The pixels: the site's dot and the four red crosses where the formulas put them.
        MapRenderer renderer(surface);
        MapView shown;
        renderer.Draw(shown, scene);
        // The positions below are worked out from the first drawing's view but looked up in the
        // second drawing's image, so the two views must agree.
        ASSERT_EQ(shown, view);
        const QImage& image = renderer.picture2();
        // The site's coordinates are in radians and positionTwips takes degrees: 0.2334 becomes
        // about 13.37.
        const auto s = positionTwips(view, double(site.site.SiteLongitude) * 180 / 3.14159265358979,
                                     double(site.site.SiteLatitude) * 180 / 3.14159265358979);
        EXPECT_EQ(image.pixel(pixel(s->x), pixel(s->y)), kRed) << "the site's dot";
        for (std::size_t k = 1; k <= 4; ++k) {
            const auto i = static_cast<std::size_t>(site.site.Nearest[k]);
            const auto at =
                positionTwips(view, data->grid.Longitudine[i], data->grid.Latitudine[i]);
            // Probes each cross 120 twips, or 8 pixels, left, right, above and below its centre.
            for (const auto& [x, y] :
                 {std::pair{at->x - 120, at->y}, std::pair{at->x + 120, at->y},
                  std::pair{at->x, at->y - 120}, std::pair{at->x, at->y + 120}}) {
                // Points near the edge can have arms outside the picture, where there is no pixel
                // to read.
                if (area.contains(pixel(x), pixel(y))) {
                    EXPECT_EQ(image.pixel(pixel(x), pixel(y)), kRed) << "cross of ID" << k;
                }
            }
        }
    }
}

TEST(Coastline, ComesFromTheDatabaseInLines)
{
    const RealData* data = realData();
    if (data == nullptr) {
        GTEST_SKIP() << "no real data in " << VELMARO_TEST_DATA_DIR;
    }
    // The peninsula, Sicily and Sardinia (1,047 points), then the 472 rings of the islands'
    // outlines (8,904 points); each line with its extent.
    ASSERT_EQ(data->coast.lines.size(), 3U + 472U);
    std::size_t points = 0;
    for (const CoastLine& line : data->coast.lines) {
        points += line.points.size();
        for (const CoastPoint& p : line.points) {
            ASSERT_TRUE(p.lonDeg >= line.lonMin && p.lonDeg <= line.lonMax);
            ASSERT_TRUE(p.latDeg >= line.latMin && p.latDeg <= line.latMax);
        }
    }
    EXPECT_EQ(points, 1047U + 8904U);
    // Index 3 is the first ring, after the three lines at 0 to 2.
    const std::vector<CoastPoint>& firstRing = data->coast.lines[3].points;
    EXPECT_EQ(firstRing.front().lonDeg, firstRing.back().lonDeg) << "a ring closes";
    // The folder exists and only the file is missing: loading must then give an empty coastline,
    // not throw.
    EXPECT_TRUE(loadCoastline(data->database.parent_path() / "missing.mdb").empty());
}

TEST(GoldenImage, RealDataAtStartUpAndWithASite)
{
    const RealData* data = realData();
    if (data == nullptr) {
        GTEST_SKIP() << "no real data in " << VELMARO_TEST_DATA_DIR;
    }
    MapRenderer renderer(testSurface());
    MapView view;
    const engine::SiteResult none;
    renderer.Draw(view, {data->grid, data->catalogue, none, "", &data->coast});
    expectLikeGolden(sideBySide(renderer.picture1(), renderer.picture2()), "startup.png");

    const RealSite site = realSite(*data, "L'Aquila");
    ASSERT_FALSE(site.nearestCode.empty());
    // Uses the same renderer and view as the start-up picture, so this one is drawn as a change
    // from that state; swapping the two would test different transitions.
    renderer.Draw(view, {data->grid, data->catalogue, site.site, site.nearestCode, &data->coast});
    expectLikeGolden(sideBySide(renderer.picture1(), renderer.picture2()), "laquila.png");
}

} // namespace
} // namespace velmaro::maps
