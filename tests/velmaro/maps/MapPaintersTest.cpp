/*
 * Checks what the free function Draw puts into the whole-grid map (picture1) and the local map
 * (picture2), and the MapView it leaves behind. A test builds a grid, a catalogue and a site,
 * draws them, and then uses the view with positionTwips and pixel to find the spot whose colour it
 * checks. The view is set for the whole grid first and, when the local map has something to show,
 * changed to the local one, so after a call it belongs to the map drawn last. Labels are checked
 * with a RecordingDevice, which keeps texts with their position and colour.
 */
#include "tests/support/maps/MapPainters.h"

#include "tests/support/QStringPrinter.h"
#include "tests/velmaro/maps/MapFixtures.h"
#include "tests/velmaro/maps/RecordingDevice.h"
#include "velmaro/maps/MapRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmaro::maps {
namespace {

using namespace test;

// The pixel the formulas give for a position in twips at 96 DPI.
int pixel(double twips)
{
    // An inch has 1440 twips, so at 96 DPI a pixel is 15. floor also rounds negative positions
    // down: -1 gives pixel -1, where a plain cast would give 0.
    return static_cast<int>(std::floor(twips / 15.0));
}

struct Pictures
{
    QImage picture1 = makePicture(kPicture1Size, testSurface());
    QImage picture2 = makePicture(kPicture2Size, testSurface());
};

// The rectangle a recorded text covers: its advance by the font's height, from its top-left.
QRect rectOf(const RecordingDevice::Text& t, const QFontMetricsF& metrics)
{
    // The recorded position is the baseline, so the ascent is taken off to get the top edge. Width
    // and height are rounded up so that the box does not come out smaller than the text.
    return QRect(static_cast<int>(t.baseline.x()),
                 static_cast<int>(std::lround(t.baseline.y() - metrics.ascent())),
                 static_cast<int>(std::ceil(metrics.horizontalAdvance(t.text))),
                 static_cast<int>(std::ceil(metrics.height())));
}

// True when `label` keeps clear of the box of a mark and touches the box widened by the gap
// (2 px) on one side: right, left, above or below it.
bool isBeside(const QRect& label, const QRect& mark)
{
    // QRect counts its last pixel as inside, so widening by 3 matches a gap of 2: with the mark
    // ending at pixel 10 and the label starting at 13, pixels 11 and 12 are free and the widened
    // box, ending at 13, just touches it.
    const QRect near = mark.adjusted(-3, -3, 3, 3);
    return !label.intersects(mark) && label.intersects(near);
}

// The scale and offsets that the formulas give for a grid extent in Picture1, worked out here
// on their own.
MapView expectedGridView(float lonMin, float lonMax, float latMin, float latMax)
{
    MapView v{lonMax, lonMin, latMax, latMin, 0.0F, 0, 0};
    // The factor 1.1 leaves a margin around the extent. The larger scale wins so that both
    // directions fit: for 4 by 2 degrees sx is 0.001459 and sy 0.000702, so the width decides. The
    // products are taken in double and then narrowed to float, because the tests compare views for
    // exact equality.
    const float sx = static_cast<float>((lonMax - lonMin) * 1.1 / 3015);
    const float sy = static_cast<float>((latMax - latMin) * 1.1 / 3135);
    v.DegPerTwip = sx > sy ? sx : sy;
    v.OffsetX = static_cast<std::int32_t>(
        roundHalfEven(3015 / 2.0 - (double(lonMax) + lonMin) / 2.0 / v.DegPerTwip));
    // Plus and not minus as for X, since latitude grows upwards and y downwards. For latitudes 40
    // to 42 at the scale above, 1567.5 + 28094.3 gives 29662.
    v.OffsetY = static_cast<std::int32_t>(
        roundHalfEven(3135 / 2.0 + (double(latMax) + latMin) / 2.0 / v.DegPerTwip));
    return v;
}

// Twice as wide as high, one municipality named like its province, one differing in case only.
struct WideFixture
{
    engine::HazardGrid grid = gridOf({{1, 40.0F, 10.0F},
                                      {2, 40.0F, 14.0F},
                                      {3, 42.0F, 10.0F},
                                      {4, 42.0F, 14.0F},
                                      {5, 41.0F, 12.0F}});
    catalogue::Catalogue catalogue =
        catalogueOf({{"Roma", "41.5", "11.0"}, {"latina", "40.5", "13.0"}, {"Vuoto", "", ""}},
                    {"Roma", "Latina"});
};

// The wide fixture's maps as the start-up draws them, before any site.
struct WideStartUp : WideFixture, Pictures
{
    MapView view;
    WideStartUp()
    {
        const engine::SiteResult none;
        Draw(picture1, picture2, view, {grid, catalogue, none, ""}, testSurface());
    }
};

TEST(GridMap, AtStartUpShowsGridAndMunicipalitiesWithoutSiteAndABlankLocalMap)
{
    const WideStartUp m;

    const MapView expected = expectedGridView(10.0F, 14.0F, 40.0F, 42.0F);
    EXPECT_EQ(m.view, expected);
    EXPECT_EQ(countPixels(m.picture1, kRed), 0);
    EXPECT_TRUE(isAllWhite(m.picture2));
    for (const Node& n : std::vector<Node>{{1, 40.0F, 10.0F}, {5, 41.0F, 12.0F}}) {
        const auto at = positionTwips(m.view, n.lonDeg, n.latDeg);
        EXPECT_EQ(m.picture1.pixel(pixel(at->x), pixel(at->y)), kGrey) << "grid point " << n.code;
    }
}

TEST(GridMap, ATwiceAsWideGridIsCentredVerticallyWithEmptyBands)
{
    const WideStartUp m;

    const auto top = positionTwips(m.view, 10.0, 42.0);
    const auto bottom = positionTwips(m.view, 10.0, 40.0);
    const auto left = positionTwips(m.view, 10.0, 41.0);
    // The width takes the 5 % margins; the height is centred with equal bands.
    EXPECT_NEAR(left->x, 3015 * 0.05 / 1.1, 1.0);
    // Here the top row is near 882 twips and the bottom row near 2253, which leaves 882 below it;
    // 1 twip of tolerance covers the rounding of the offset to whole twips.
    EXPECT_NEAR(top->y, 3135 - bottom->y, 1.0);
    EXPECT_GT(top->y, 3135 / 4.0);
    // Stops short of the top grid row, whose dots reach above their own centre pixel.
    for (int y = 0; y < pixel(top->y) - 2; ++y) {
        for (int x = 0; x < m.picture1.width(); ++x) {
            ASSERT_EQ(m.picture1.pixel(x, y), kWhite) << "band above, pixel " << x << "," << y;
        }
    }
}

TEST(GridMap, CapitalsAreBlackOverTheirGreyDotsAndNamesCompareExactly)
{
    const WideStartUp m;

    const auto roma = positionTwips(m.view, 11.0, 41.5);
    const int x = pixel(roma->x);
    const int y = pixel(roma->y);
    EXPECT_EQ(m.picture1.pixel(x, y), kBlack);
    EXPECT_EQ(m.picture1.pixel(x - 1, y - 1), kBlack); // 3 px black dot
    // The grey dot covers -1 to +2 around the pixel and the black one -1 to +1, so a grey edge
    // remains to the right and below.
    EXPECT_EQ(m.picture1.pixel(x + 2, y), kGrey);      // the 4 px grey dot shows around it
    EXPECT_EQ(m.picture1.pixel(x, y + 2), kGrey);

    // "latina" is not "Latina": grey only.
    const auto latina = positionTwips(m.view, 13.0, 40.5);
    EXPECT_EQ(m.picture1.pixel(pixel(latina->x), pixel(latina->y)), kGrey);
    // Nine black pixels are a single 3 x 3 dot, so Roma is the one capital drawn.
    EXPECT_EQ(countPixels(m.picture1, kBlack), 9);
}

TEST(GridMap, TheSiteIsARedDotWithACrossOf120TwipArmsOverEverything)
{
    WideFixture f;
    const engine::SiteResult site = siteAt(41.0, 12.0, {5, 1, 2, 3});
    Pictures p;
    MapView view;
    Draw(p.picture1, p.picture2, view, {f.grid, f.catalogue, site, "5"}, testSurface());

    MapView grid = expectedGridView(10.0F, 14.0F, 40.0F, 42.0F);
    // The site holds radians as float, so the degrees are worked back from it; using 12.0 and 41.0
    // directly could land in a neighbouring pixel.
    const double lon = double(site.SiteLongitude) * 180 / 3.14159265358979;
    const double lat = double(site.SiteLatitude) * 180 / 3.14159265358979;
    // Written out without positionTwips, so an error there cannot cancel itself out here.
    const double x = lon / grid.DegPerTwip + grid.OffsetX;
    const double y = grid.OffsetY - lat / grid.DegPerTwip;
    const QImage& im = p.picture1;
    EXPECT_EQ(im.pixel(pixel(x), pixel(y)), kRed) << "over the grey grid point";
    // This pixel is inside the dot, which reaches 2 pixels each way, but off both arms of the
    // cross.
    EXPECT_EQ(im.pixel(pixel(x) + 2, pixel(y) + 1), kRed) << "5 px dot";
    EXPECT_EQ(im.pixel(pixel(x + 120), pixel(y)), kRed) << "right end of the cross";
    EXPECT_EQ(im.pixel(pixel(x - 120), pixel(y)), kRed) << "left end";
    EXPECT_EQ(im.pixel(pixel(x), pixel(y - 120)), kRed) << "top end";
    EXPECT_EQ(im.pixel(pixel(x), pixel(y + 120)), kRed) << "bottom end";
    EXPECT_NE(im.pixel(pixel(x + 120) + 1, pixel(y)), kRed) << "no further";
    EXPECT_NE(im.pixel(pixel(x), pixel(y + 120) + 1), kRed);
    // 60 twips down is 4 pixels, already outside the dot, so the pixel beside the arm tells the
    // width of the arm alone.
    EXPECT_NE(im.pixel(pixel(x) + 1, pixel(y + 60)), kRed) << "arms are one pixel wide";
}

TEST(GridMap, AGridOfOnePositionKeepsTheScaleItHad)
{
    // Two points in one place give an extent of 0 and so no scale of their own; a scale of 0 could
    // not be divided by.
    const engine::HazardGrid grid = gridOf({{1, 41.0F, 12.0F}, {2, 41.0F, 12.0F}});
    const catalogue::Catalogue catalogue = catalogueOf({});
    const engine::SiteResult none;
    Pictures p;
    MapView view;
    view.DegPerTwip = 0.001F;
    Draw(p.picture1, p.picture2, view, {grid, catalogue, none, ""}, testSurface());
    EXPECT_EQ(view.DegPerTwip, 0.001F);
    const auto at = positionTwips(view, 12.0, 41.0);
    EXPECT_NEAR(at->x, 1507.5, 0.5);
    EXPECT_NEAR(at->y, 1567.5, 0.5);
    EXPECT_EQ(p.picture1.pixel(pixel(at->x), pixel(at->y)), kGrey);

    // Before any scale exists nothing can be placed: the area stays white.
    MapView fresh;
    // The picture still holds the grey dot of the first drawing, so this also shows that it is
    // cleared when there is no scale.
    Draw(p.picture1, p.picture2, fresh, {grid, catalogue, none, ""}, testSurface());
    EXPECT_TRUE(isAllWhite(p.picture1));
}

TEST(GridMap, AnEmptyGridLeavesBothAreasCleared)
{
    const engine::HazardGrid grid;
    // A municipality alone does not make a map: without a grid there is no extent, so Roma is not
    // drawn and the scale stays 0.
    const catalogue::Catalogue catalogue = catalogueOf({{"Roma", "41.9", "12.5"}}, {"Roma"});
    const engine::SiteResult none;
    Pictures p;
    p.picture1.fill(Qt::blue); // what an earlier drawing left must go
    p.picture2.fill(Qt::blue);
    MapView view;
    Draw(p.picture1, p.picture2, view, {grid, catalogue, none, ""}, testSurface());
    EXPECT_TRUE(isAllWhite(p.picture1));
    EXPECT_TRUE(isAllWhite(p.picture2));
    EXPECT_EQ(view.DegPerTwip, 0.0F);
}

TEST(GridMap, IndicesOutsideTheListsAreSkipped)
{
    // A count beyond the arrays and nearest points beyond the grid: those drawings are skipped.
    engine::HazardGrid grid = gridOf({{1, 42.30F, 13.35F}, {2, 42.35F, 13.40F}});
    // The count claims nine rows while the arrays have two. Row 3 among the nearest points is
    // therefore within the count but past the data, and 32000 is past both.
    grid.count = 9;
    const catalogue::Catalogue catalogue = catalogueOf({{"Vicino", "42.33", "13.37"}});
    const engine::SiteResult site = siteAt(42.33, 13.38, {2, 1, 3, 32000});
    QImage picture1 = makePicture(kPicture1Size, testSurface());
    RecordingDevice picture2(449, 257, 96.0);
    MapView view;
    Draw(picture1, picture2, view, {grid, catalogue, site, "2"}, testSurface());
    EXPECT_EQ(view.LatMax, 42.35F) << "the extent of the two points there are";
    // A label is the rank and the point's code: the nearest is row 2, whose code is 2.
    EXPECT_EQ(picture2.find(u"ID1 - 2"_s).size(), 1U);
    EXPECT_EQ(picture2.find(u"ID2 - 1"_s).size(), 1U);
    for (const RecordingDevice::Text& t : picture2.texts()) {
        EXPECT_FALSE(t.text.startsWith(u"ID3"_s) || t.text.startsWith(u"ID4"_s))
            << t.text.toStdString();
    }

    MapRenderer renderer(testSurface());
    MapView cachedView;
    renderer.Draw(cachedView, {grid, catalogue, site, "2"});
    EXPECT_EQ(cachedView, view);
    EXPECT_TRUE(renderer.picture1() == picture1);
}

// A regular grid of 0.05 degrees around (42.35, 13.40), codes 1000 + row x 10 + column.
struct LocalFixture
{
    engine::HazardGrid grid;
    catalogue::Catalogue catalogue = catalogueOf({{"L'Aquila", "42.3498", "13.3995"},
                                                  {"  Paganica ", "42.36", "13.47"},
                                                  {"Lontano", "45.0", "9.0"}});
    LocalFixture()
    {
        // The order of these loops, columns inside rows, is what node() below counts on.
        std::vector<Node> nodes;
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 5; ++col) {
                nodes.push_back({1000 + row * 10 + col, 42.25F + 0.05F * float(row),
                                 13.30F + 0.05F * float(col)});
            }
        }
        grid = gridOf(nodes);
    }
    // Row index (1-based) of the node at (row, col).
    static std::int16_t node(int row, int col)
    {
        // Row 2, column 1 is index 2 x 5 + 1 + 1 = 12 and has code 1021.
        return static_cast<std::int16_t>(row * 5 + col + 1);
    }
};

TEST(LocalMap, IsBlankWithoutANearbyGridPointOrWithNothingInTheWindow)
{
    LocalFixture f;
    struct Case
    {
        const char* label = nullptr;
        engine::SiteResult site;
        const char* nearestCode = nullptr;
    };
    // The second site is 0.55 degrees north and 0.7 degrees east of the grid's last point, so
    // neither grid points nor municipalities fall into the window, though it has a nearest code.
    const Case cases[] = {
        {"no grid point within 100 km: Text6 empty", siteAt(42.35, 13.40), ""},
        {"nothing strictly within 0.1 degree, not even the site", siteAt(43.0, 14.2), "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pictures p;
        p.picture2.fill(Qt::blue);
        MapView view;
        Draw(p.picture1, p.picture2, view, {f.grid, f.catalogue, c.site, c.nearestCode},
             testSurface());
        EXPECT_TRUE(isAllWhite(p.picture2));
        // The shared view keeps the whole-grid values.
        EXPECT_EQ(view, expectedGridView(13.30F, 13.50F, 42.25F, 42.45F));
    }
}

TEST(LocalMap, APointExactly01DegreeNorthIsOutsideTheWindowButStillDrawn)
{
    const engine::SiteResult site = siteAt(42.0, 13.0, {1, 0, 0, 0});
    const double lat = double(site.SiteLatitude) * 180 / 3.14159265358979;
    const double lon = double(site.SiteLongitude) * 180 / 3.14159265358979;
    const float inside = static_cast<float>(lat + 0.01);
    const float north = static_cast<float>(lat + 0.1); // the window's bound itself
    // The far point gives a whole-grid scale wide enough for the north point to show.
    const engine::HazardGrid grid =
        gridOf({{7, inside, static_cast<float>(lon)},
                {8, north, static_cast<float>(lon)},
                {9, static_cast<float>(lat + 1.0), static_cast<float>(lon + 1.0)}});
    const catalogue::Catalogue catalogue = catalogueOf({});
    Pictures p;
    MapView view;
    Draw(p.picture1, p.picture2, view, {grid, catalogue, site, "7"}, testSurface());

    // One point in the window gives no extent, so the whole-grid scale stays: 1 degree x 1.1 /
    // 3015 = 0.000365. At that scale the north point, 0.09 degrees higher, is about 247 twips or
    // 16 pixels above the centre.
    EXPECT_EQ(view.LatMax, inside) << "the north point took no part in the extent";
    EXPECT_EQ(view.LatMin, inside);
    const auto at = positionTwips(view, lon, north);
    ASSERT_GT(at->y, 0.0);
    EXPECT_EQ(p.picture2.pixel(pixel(at->x), pixel(at->y)), kGrey) << "yet its cross is drawn";
}

TEST(LocalMap, OnePositionInTheWindowKeepsTheWholeGridScaleAndIsCentred)
{
    LocalFixture f;
    const catalogue::Catalogue none = catalogueOf({});
    // Beside the grid's south-west corner: only that node lies strictly within 0.1 degree.
    const engine::SiteResult corner = siteAt(42.19, 13.24, {1, 0, 0, 0});
    Pictures p;
    MapView view;
    // The corner node is 0.06 degrees from the site in both directions; the next row and column
    // are 0.11 away, outside the window.
    Draw(p.picture1, p.picture2, view, {f.grid, none, corner, "1000"}, testSurface());
    const MapView grid = expectedGridView(13.30F, 13.50F, 42.25F, 42.45F);
    EXPECT_EQ(view.DegPerTwip, grid.DegPerTwip);
    EXPECT_EQ(view.LonMin, 13.30F);
    EXPECT_EQ(view.LonMax, 13.30F);
    const auto at = positionTwips(view, 13.30F, 42.25F);
    EXPECT_NEAR(at->x, 6735 / 2.0, 0.5);
    EXPECT_NEAR(at->y, 3855 / 2.0, 0.5);
    EXPECT_EQ(p.picture2.pixel(pixel(at->x), pixel(at->y) - 3), kRed) << "its red cross";
}

TEST(LocalMap, WithoutGridPointsInTheWindowTheMunicipalitiesSetTheExtent)
{
    LocalFixture f;
    const catalogue::Catalogue towns =
        catalogueOf({{"Alfa", "42.62", "13.62"}, {"Beta", "42.58", "13.70"}});
    // Row 25 is the grid's north-east corner, 0.15 degrees from the site both ways and so outside
    // the window; both municipalities lie within it, at most 0.05 away.
    const engine::SiteResult site = siteAt(42.60, 13.65, {25, 0, 0, 0});
    Pictures p;
    MapView view;
    Draw(p.picture1, p.picture2, view, {f.grid, towns, site, "1044"}, testSurface());
    EXPECT_EQ(view.LatMax, 42.62F);
    EXPECT_EQ(view.LatMin, 42.58F);
    EXPECT_EQ(view.LonMax, 13.70F);
    EXPECT_EQ(view.LonMin, 13.62F);
    EXPECT_GT(countPixels(p.picture2, kRed), 0) << "the site is drawn";

    // The nearest points lie off the picture; their labels still show, apart, inside it.
    const engine::SiteResult farPoints = siteAt(42.60, 13.65, {25, 24, 20, 19});
    QImage picture1 = makePicture(kPicture1Size, testSurface());
    RecordingDevice picture2(449, 257, 96.0);
    MapView shown;
    // Rows 25, 24, 20 and 19 have codes 1044, 1043, 1034 and 1033. The picture shows about 0.05
    // degrees of latitude around 42.60, far less than the 0.15 or more down to these points.
    Draw(picture1, picture2, shown, {f.grid, towns, farPoints, "1044"}, testSurface());
    // Font metrics depend on the device's resolution, so they are taken for the one that was drawn
    // on.
    const QFontMetricsF metrics(testSurface().font, &picture2);
    std::vector<QRect> labels;
    for (const char* label : {"ID1 - 1044", "ID2 - 1043", "ID3 - 1034", "ID4 - 1033"}) {
        const auto found = picture2.find(QString::fromLatin1(label));
        ASSERT_EQ(found.size(), 1U) << label;
        const QRect r = rectOf(found[0], metrics);
        EXPECT_TRUE(QRect(0, 0, 449, 257).contains(r)) << label;
        for (const QRect& other : labels) {
            EXPECT_FALSE(r.intersects(other)) << label;
        }
        labels.push_back(r);
    }
}

TEST(LocalMap, ATypicalSiteShowsFourLabelledRedCrossesCodesAndCentredNames)
{
    LocalFixture f;
    const std::array<std::int16_t, 4> nearest{LocalFixture::node(2, 2), LocalFixture::node(2, 1),
                                              LocalFixture::node(1, 2), LocalFixture::node(1, 1)};
    const engine::SiteResult site = siteAt(42.34, 13.37, nearest);
    QImage picture1 = makePicture(kPicture1Size, testSurface());
    RecordingDevice picture2(449, 257, 96.0);
    MapView view;
    const MapSurface surface = testSurface();
    Draw(picture1, picture2, view, {f.grid, f.catalogue, site, "1022"}, surface);

    const QFontMetricsF metrics(surface.font, &picture2);
    const int codes[] = {1022, 1021, 1012, 1011};
    for (int k = 0; k < 4; ++k) {
        const QString label = u"ID%1 - %2"_s.arg(k + 1).arg(codes[k]);
        SCOPED_TRACE(label.toStdString());
        const auto found = picture2.find(label);
        ASSERT_EQ(found.size(), 1U);
        const int i = nearest[static_cast<std::size_t>(k)];
        const auto at = positionTwips(view, f.grid.Longitudine[i], f.grid.Latitudine[i]);
        // Both corner pixels belong to the rectangle, so it is 17 pixels wide: 8 on each side of
        // the centre.
        const QRect cross(QPoint(pixel(at->x - 120), pixel(at->y - 120)),
                          QPoint(pixel(at->x + 120), pixel(at->y + 120)));
        EXPECT_TRUE(isBeside(rectOf(found[0], metrics), cross)) << "beside its red cross";
        EXPECT_EQ(found[0].colour, QColor(255, 0, 0));

        // The grey code below right of the cross where that is free, else beside it.
        const auto code = picture2.find(QString::number(codes[k]));
        ASSERT_EQ(code.size(), 1U);
        // 90 twips are 6 pixels; the ascent turns the top of the text into the baseline that was
        // recorded.
        const QPointF below(pixel(at->x), pixel(at->y + 90) + metrics.ascent());
        EXPECT_TRUE(code[0].baseline == below || isBeside(rectOf(code[0], metrics), cross))
            << code[0].baseline.x() << "," << code[0].baseline.y();
        EXPECT_EQ(code[0].colour, QColor(192, 192, 192));
    }
    EXPECT_EQ(picture2.find(u"ID5 - 1000"_s).size(), 0U);

    // Names without their blanks, in black, centred under the dot where that is free (here a
    // code's cross is in the way), else beside the dot.
    const auto name = picture2.find(u"Paganica"_s);
    ASSERT_EQ(name.size(), 1U);
    const auto dotAt = positionTwips(view, 13.47, 42.36);
    const double width = metrics.horizontalAdvance(u"Paganica"_s);
    const QPointF below(pixel(dotAt->x - width * 15.0 / 2.0),
                        pixel(dotAt->y + 60) + metrics.ascent());
    const QRect dot(pixel(dotAt->x) - 1, pixel(dotAt->y) - 1, 4, 4);
    EXPECT_TRUE(name[0].baseline == below || isBeside(rectOf(name[0], metrics), dot))
        << name[0].baseline.x() << "," << name[0].baseline.y();
    EXPECT_EQ(name[0].colour, QColor(0, 0, 0));
    EXPECT_EQ(picture2.find(u"  Paganica "_s).size(), 0U);
}

TEST(LocalMap, RedCrossesAndTheSiteShowInThePicture)
{
    LocalFixture f;
    // The 0 in the last slot stands for a missing point and must not be taken for a row.
    const std::array<std::int16_t, 4> nearest{LocalFixture::node(2, 2), LocalFixture::node(2, 1),
                                              LocalFixture::node(1, 2), 0};
    const engine::SiteResult site = siteAt(42.34, 13.37, nearest);
    Pictures p;
    MapView view;
    Draw(p.picture1, p.picture2, view, {f.grid, f.catalogue, site, "1022"}, testSurface());

    for (int k = 0; k < 3; ++k) {
        const int i = nearest[static_cast<std::size_t>(k)];
        const auto at = positionTwips(view, f.grid.Longitudine[i], f.grid.Latitudine[i]);
        SCOPED_TRACE(testing::Message() << "nearest " << k + 1);
        // A red cross with arms shorter than 120 twips would leave this end grey.
        EXPECT_EQ(p.picture2.pixel(pixel(at->x), pixel(at->y - 120)), kRed);
        EXPECT_EQ(p.picture2.pixel(pixel(at->x), pixel(at->y + 60)), kRed);
    }
    // A missing fourth point (a grid of three) draws no cross: its neighbour stays grey.
    const auto fourth = positionTwips(view, f.grid.Longitudine[LocalFixture::node(1, 1)],
                                      f.grid.Latitudine[LocalFixture::node(1, 1)]);
    // The grey cross reaches 120 twips as well, so grey here also proves that the point itself is
    // drawn.
    EXPECT_EQ(p.picture2.pixel(pixel(fourth->x), pixel(fourth->y - 120)), kGrey);
    const auto s = positionTwips(view, 13.37, 42.34);
    EXPECT_EQ(p.picture2.pixel(pixel(s->x) + 2, pixel(s->y) + 1), kRed) << "the site's dot";
}

} // namespace
} // namespace velmaro::maps
