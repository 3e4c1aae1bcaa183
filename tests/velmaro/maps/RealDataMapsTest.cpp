#include "tests/velmaro/maps/MapFixtures.h"
#include "tests/velmaro/maps/RealData.h"
#include "velmaro/maps/MapImages.h"
#include "velmaro/maps/MapRenderer.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace velmaro::maps {
namespace {

using namespace test;

const std::filesystem::path kGoldenDir =
    std::filesystem::path(VELMARO_SOURCE_DIR) / "tests/velmaro/maps/golden";

// Share of pixels whose colour differs by more than a glyph's edge may from one FreeType build
// to the next.
double differingShare(const QImage& a, const QImage& b)
{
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
    if (std::getenv("VELMARO_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(kGoldenDir);
        ASSERT_TRUE(picture.save(file, "PNG"));
        return;
    }
    const QImage golden(file);
    ASSERT_FALSE(golden.isNull()) << "missing " << file.toStdString();
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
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
    std::vector<Step> steps = {{"start-up", {}, ""}};
    // Every 800th municipality, and a coordinate typed key by key.
    for (std::size_t i = 1; i < data->catalogue.Comuni.size(); i += 800) {
        const std::string& name = data->catalogue.Comuni[i].Comune;
        const RealSite s = realSite(*data, name);
        steps.push_back({name, s.site, s.nearestCode});
    }
    const std::string typed = "41.9028";
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        const RealSite s = realSiteAt(*data, typed.substr(0, n), "12.4964");
        steps.push_back({"typed " + typed.substr(0, n), s.site, s.nearestCode});
    }
    MapSurface hiDpi = testSurface();
    hiDpi.devicePixelRatio = 2.0;
    expectSameAsFullRedraw(data->grid, data->catalogue, steps, {testSurface(), hiDpi});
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
    renderer.Draw(view, {data->grid, data->catalogue, none, ""});
    expectLikeGolden(sideBySide(renderer.picture1(), renderer.picture2()), "startup.png");

    const RealSite site = realSite(*data, "L'Aquila");
    ASSERT_FALSE(site.nearestCode.empty());
    renderer.Draw(view, {data->grid, data->catalogue, site.site, site.nearestCode});
    expectLikeGolden(sideBySide(renderer.picture1(), renderer.picture2()), "laquila.png");
}

} // namespace
} // namespace velmaro::maps
