/*
 * Checks the search for the four grid points nearest to a site, with findNearestFourPasses as the
 * reference and NearestPointIndex as the route that must agree with it. Grids hold degrees and
 * number their rows from 1, while sites are passed as float radians. Small tables pin the distance
 * formula and the order of ties; seeded grids then compare both routes site by site. The index is
 * also written to bytes and read back, and must come back empty when the saved row order does not
 * fit the grid.
 */
#include "velmaro/engine/NearestPoints.h"

#include "velmaro/engine/CacheBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace velmaro::engine {
namespace {

// The count rises before it is stored, so the first pair becomes row 1 with code 1001. That leaves
// 0 free to mean "no point" in the results. An empty list gives a grid with count 0.
HazardGrid gridOf(const std::vector<std::pair<float, float>>& latLon)
{
    HazardGrid grid;
    for (const auto& [lat, lon] : latLon) {
        ++grid.count;
        grid.ID.push_back(grid.count);
        grid.Codice.push_back(1000 + grid.count);
        grid.Latitudine.push_back(lat);
        grid.Longitudine.push_back(lon);
    }
    return grid;
}

// The division runs in double and is narrowed once at the end, so both searches receive the very
// same float for a site.
float radians(double degrees)
{
    return static_cast<float>(degrees / 180.0 * kPi);
}

TEST(NearestPoints, DistanceIsFlatWithTheSiteLatitudeCosine)
{
    const HazardGrid grid = gridOf({{45.0F, 9.0F}, {46.0F, 10.0F}});
    // One degree of longitude at 45 degrees and one degree of latitude, earth radius 6377 km.
    EXPECT_NEAR(gridDistanceKm(grid, 1, radians(45.0), radians(10.0)), 78.7007, 0.001);
    EXPECT_NEAR(gridDistanceKm(grid, 1, radians(46.0), radians(9.0)), 111.300, 0.001);
    // The east-west scale is that of the site, not of the point.
    EXPECT_NEAR(gridDistanceKm(grid, 2, radians(46.0), radians(9.0)), 77.3155, 0.001);
}

TEST(NearestPoints, EqualDistancesGoToTheEarlierRow)
{
    struct Case
    {
        const char* why;
        std::vector<std::pair<float, float>> points;
        // Slot 0 stays 0; slots 1 to 4 hold row numbers from nearest to farthest, and 0 fills the
        // places left over. Two points at (2, 2) and (1, 1) therefore give 0, 2, 1, 0, 0.
        std::array<std::int16_t, 5> nearest;
    };
    const Case cases[] = {
        {"east and west at the same distance",
         {{0.0F, 1.0F}, {0.0F, -1.0F}, {5.0F, 5.0F}},
         {0, 1, 2, 3, 0}},
        {"the same pair in the other order",
         {{0.0F, -1.0F}, {0.0F, 1.0F}, {5.0F, 5.0F}},
         {0, 1, 2, 3, 0}},
        {"the same position twice",
         {{3.0F, 3.0F}, {1.0F, 1.0F}, {1.0F, 1.0F}, {2.0F, 2.0F}},
         {0, 2, 3, 4, 1}},
        {"no point at all", {}, {0, 0, 0, 0, 0}},
        {"fewer than four points", {{2.0F, 2.0F}, {1.0F, 1.0F}}, {0, 2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const HazardGrid grid = gridOf(c.points);
        // At latitude 0 the cosine is 1 and points at longitude 1 and -1 are exactly as far away,
        // so only the row number can decide between them.
        const NearestPoints slow = findNearestFourPasses(grid, 0.0F, 0.0F);
        EXPECT_EQ(slow.Nearest, c.nearest);
        const NearestPoints fast = NearestPointIndex(grid).find(0.0F, 0.0F);
        EXPECT_EQ(fast.Nearest, c.nearest);
        EXPECT_EQ(fast.distanceKm, slow.distanceKm);
    }
}

// The index must give the four passes' result on grids full of ties and duplicates.
TEST(NearestPoints, IndexMatchesFourPassesEverywhere)
{
    std::mt19937 random(12345);
    std::vector<std::pair<float, float>> lattice;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 50; ++j) {
            lattice.emplace_back(36.0F + 0.2F * static_cast<float>(i),
                                 6.0F + 0.25F * static_cast<float>(j));
        }
    }
    // Duplicated points, and a few far outliers.
    for (int k = 0; k < 200; ++k) {
        // The list grows while it is drawn from, so a copy can be copied again and one position
        // can end up with three or more rows.
        lattice.push_back(lattice[random() % lattice.size()]);
    }
    lattice.emplace_back(-80.0F, 170.0F);
    lattice.emplace_back(89.9F, -179.0F);
    // Shuffling separates row number from position; otherwise a tie broken by latitude or
    // longitude could pass for one broken by row.
    std::shuffle(lattice.begin(), lattice.end(), random);
    const HazardGrid grid = gridOf(lattice);
    const NearestPointIndex index(grid);
    // The comparisons below mean nothing if the index does not belong to this grid, so the test
    // stops here.
    ASSERT_TRUE(index.builtFor(grid));

    std::uniform_real_distribution<double> lat(30.0, 50.0);
    std::uniform_real_distribution<double> lon(0.0, 25.0);
    std::vector<std::pair<double, double>> sites;
    for (int k = 0; k < 3000; ++k) {
        sites.emplace_back(lat(random), lon(random));
    }
    for (int k = 0; k < 500; ++k) { // sites on points and midway between lattice points
        const auto& p = lattice[random() % lattice.size()];
        sites.emplace_back(p.first, p.second);
        // Half of the 0.2 and 0.25 degree steps: the site lands in the middle of a cell, where
        // neighbours to the east and west are equally far apart from rounding.
        sites.emplace_back(p.first + 0.1, p.second + 0.125);
    }
    // Sites far outside the lattice, some beyond any real coordinate. Even -1e30 degrees stays
    // finite as float radians, about -1.7e28.
    for (const auto& site : std::vector<std::pair<double, double>>{
             {0.0, 0.0}, {90.0, 0.0}, {-90.0, 10.0}, {45.0, 190.0}, {1e6, 1e6}, {-1e30, 3.0}}) {
        sites.push_back(site);
    }
    for (const auto& [la, lo] : sites) {
        const float siteLat = radians(la);
        const float siteLon = radians(lo);
        const NearestPoints slow = findNearestFourPasses(grid, siteLat, siteLon);
        const NearestPoints fast = index.find(siteLat, siteLon);
        ASSERT_EQ(fast.Nearest, slow.Nearest) << "site " << la << ", " << lo;
        // Exact equality, with no tolerance: a difference in the last bit of a distance could
        // reverse a near tie.
        ASSERT_EQ(fast.distanceKm, slow.distanceKm) << "site " << la << ", " << lo;
    }
}

// An index kept as bytes comes back as the same index; an order that is not the one the
// constructor makes for these very points is refused, not searched with wrong answers.
TEST(NearestPoints, IndexKeptAsBytesIsTheSameOrNone)
{
    std::mt19937 random(777);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 30; ++j) {
            points.emplace_back(40.0F + 0.1F * static_cast<float>(i),
                                9.0F + 0.1F * static_cast<float>(j));
        }
    }
    for (int k = 0; k < 100; ++k) { // ties in latitude and in longitude across strips
        points.push_back(points[random() % points.size()]);
    }
    std::shuffle(points.begin(), points.end(), random);
    const HazardGrid grid = gridOf(points);
    std::string bytes;
    NearestPointIndex(grid).appendBytes(bytes);
    std::vector<std::int16_t> order;
    {
        // The row order is the first array in the bytes. It is read out here so that the cases
        // below can each spoil a valid one.
        CacheReader in(bytes);
        ASSERT_TRUE(in.getArray(order));
    }
    ASSERT_EQ(order.size(), points.size());

    // A new reader is needed because the one above has already moved past the order.
    CacheReader in(bytes);
    const std::optional<NearestPointIndex> kept = NearestPointIndex::fromBytes(in, grid);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(kept->builtFor(grid));
    // The box reaches about half a degree beyond the lattice, which spans 40 to 42.9 and 9 to
    // 11.9, so sites outside the edges are searched too.
    std::uniform_real_distribution<double> lat(39.5, 43.5);
    std::uniform_real_distribution<double> lon(8.5, 12.5);
    for (int k = 0; k < 2000; ++k) {
        const float siteLat = radians(lat(random));
        const float siteLon = radians(lon(random));
        const NearestPoints slow = findNearestFourPasses(grid, siteLat, siteLon);
        const NearestPoints fast = kept->find(siteLat, siteLon);
        ASSERT_EQ(fast.Nearest, slow.Nearest);
        ASSERT_EQ(fast.distanceKm, slow.distanceKm);
    }

    HazardGrid moved = grid;
    moved.Latitudine[static_cast<std::size_t>(order.front())] = 45.0F;
    struct Case
    {
        const char* why;
        std::function<void(std::vector<std::int16_t>&)> change;
        // The grid the order is checked against. Only the last case uses another one: its order is
        // untouched and the grid alone has changed.
        const HazardGrid* over;
    };
    const Case cases[] = {
        {"two neighbours of a strip swapped",
         [](std::vector<std::int16_t>& o) { std::swap(o[3], o[4]); }, &grid},
        {"points of the first and the last strip swapped",
         [](std::vector<std::int16_t>& o) { std::swap(o.front(), o.back()); }, &grid},
        {"a point twice", [](std::vector<std::int16_t>& o) { o[5] = o[6]; }, &grid},
        {"no such point", [](std::vector<std::int16_t>& o) { o[0] = 0; }, &grid},
        {"beyond the last point",
         [](std::vector<std::int16_t>& o) { o[0] = static_cast<std::int16_t>(o.size() + 1); },
         &grid},
        {"one point short", [](std::vector<std::int16_t>& o) { o.pop_back(); }, &grid},
        {"the points moved since", [](std::vector<std::int16_t>&) {}, &moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh copy for each case, so that every refusal comes from one change and not from
        // those before it.
        std::vector<std::int16_t> changed = order;
        c.change(changed);
        std::string changedBytes;
        CacheWriter(changedBytes).putArray(changed);
        CacheReader changedIn(changedBytes);
        EXPECT_FALSE(NearestPointIndex::fromBytes(changedIn, *c.over).has_value());
    }
    // The view shortens the bytes by one without copying them, so the last element is incomplete;
    // `bytes` must outlive the reader.
    CacheReader cut(std::string_view(bytes).substr(0, bytes.size() - 1));
    EXPECT_FALSE(NearestPointIndex::fromBytes(cut, grid).has_value());
}

TEST(NearestPoints, IndexFallsBackOnCoordinatesThatAreNoNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Row 2 has no usable latitude. NaN compares false with everything, so sorting by latitude has
    // no valid order to rely on.
    const HazardGrid grid =
        gridOf({{45.0F, 9.0F}, {nan, 9.0F}, {45.5F, 9.5F}, {44.0F, 8.0F}, {46.0F, 9.0F}});
    const NearestPoints slow = findNearestFourPasses(grid, radians(45.0), radians(9.0));
    const NearestPoints fast = NearestPointIndex(grid).find(radians(45.0), radians(9.0));
    // Rows alone are compared here, since a NaN distance would not even equal itself.
    EXPECT_EQ(fast.Nearest, slow.Nearest);
    const float infinite = std::numeric_limits<float>::infinity();
    EXPECT_EQ(NearestPointIndex(grid).find(infinite, 0.0F).Nearest,
              findNearestFourPasses(grid, infinite, 0.0F).Nearest);
}

} // namespace
} // namespace velmaro::engine
