/*
 * Finds the four grid points nearest to a site, either by plain passes over the grid or through a
 * prebuilt index that must give bit-identical answers. Both routes share the same conversion to
 * radians and the same rounding to single precision, so a change to the arithmetic of one must be
 * made in the other. The index comes from sorting the grid or from a stored point order that is
 * checked against the grid; both ways must cut the same strips. A search starts in the strip
 * around the site's latitude and widens up and down until the fourth best distance rules out the
 * rest.
 */
#include "velmaro/engine/NearestPoints.h"

#include "velmaro/engine/CacheBytes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace velmaro::engine {

namespace {

// Element 0 of the arrays is unused, so an array of size 5 offers four points. The shortest array
// limits the count, which keeps every index from 1 to the result readable in all four.
int usableCount(const HazardGrid& grid)
{
    std::size_t n = grid.count > 0 ? static_cast<std::size_t>(grid.count) : 0;
    for (std::size_t size :
         {grid.ID.size(), grid.Codice.size(), grid.Latitudine.size(), grid.Longitudine.size()}) {
        n = std::min(n, size > 0 ? size - 1 : 0);
    }
    return static_cast<int>(n);
}

// Widens to double before dividing. The index stores these doubles, so its differences to the site
// equal those formed directly from the grid.
double toRadians(float degrees)
{
    return static_cast<double>(degrees) / 180.0 * kPi;
}

// Squares and adds in double and rounds once at the end; equal distances, and so the tie rule, are
// decided on this rounded value.
float combine(float dx, float dy)
{
    const double x = static_cast<double>(dx);
    const double y = static_cast<double>(dy);
    return static_cast<float>(std::sqrt(x * x + y * y));
}

// The four best (distance, index) pairs so far, in order; a lower index wins on equal distances.
struct BestFour
{
    std::array<float, 4> distance{};
    std::array<int, 4> index{};
    int size = 0;

    // Infinity until four points are held, so no bound can skip a point or a strip too early.
    float worst() const { return size < 4 ? std::numeric_limits<float>::infinity() : distance[3]; }

    void offer(float d, int i)
    {
        // Walks up from the end past each entry the new pair beats. With distances 1, 2, 2, 5 at
        // indices 7, 3, 9, 4, the offer (2, 5) passes 5, passes the 2 of index 9 and stops behind
        // the 2 of index 3, at position 2.
        int pos = size;
        while (pos > 0
               && (d < distance[static_cast<std::size_t>(pos - 1)]
                   || (d == distance[static_cast<std::size_t>(pos - 1)]
                       && i < index[static_cast<std::size_t>(pos - 1)]))) {
            --pos;
        }
        // Reached only when four are held and the new pair beats none of them.
        if (pos >= 4) {
            return;
        }
        // Shifts from the back so that nothing is overwritten before it is copied; with four held,
        // the last one drops out. The example above ends as indices 7, 3, 5, 9.
        for (int k = std::min(size, 3); k > pos; --k) {
            distance[static_cast<std::size_t>(k)] = distance[static_cast<std::size_t>(k - 1)];
            index[static_cast<std::size_t>(k)] = index[static_cast<std::size_t>(k - 1)];
        }
        distance[static_cast<std::size_t>(pos)] = d;
        index[static_cast<std::size_t>(pos)] = i;
        size = std::min(size + 1, 4);
    }
};

} // namespace

float gridDistanceKm(const HazardGrid& grid,
                     int index,
                     float siteLatitudeRad,
                     float siteLongitudeRad)
{
    const auto i = static_cast<std::size_t>(index);
    const double site = static_cast<double>(siteLatitudeRad);
    // The cosine is multiplied by the radius first, as find() does with its scale; another
    // grouping could change the last bit of the result.
    const auto dx = static_cast<float>(
        std::fabs(toRadians(grid.Longitudine[i]) - static_cast<double>(siteLongitudeRad))
        * (std::cos(site) * kEarthRadiusKm));
    const auto dy =
        static_cast<float>(std::fabs(toRadians(grid.Latitudine[i]) - site) * kEarthRadiusKm);
    return combine(dx, dy);
}

NearestPoints
findNearestFourPasses(const HazardGrid& grid, float siteLatitudeRad, float siteLongitudeRad)
{
    NearestPoints result;
    const int n = usableCount(grid);
    for (std::size_t k = 1; k <= 4; ++k) {
        float best = 0.0F;
        for (int i = 1; i <= n; ++i) {
            bool taken = false;
            for (std::size_t j = 1; j < k; ++j) {
                taken = taken || result.Nearest[j] == i;
            }
            if (taken) {
                continue;
            }
            const float d = gridDistanceKm(grid, i, siteLatitudeRad, siteLongitudeRad);
            // Index 0 marks that this pass has no candidate yet, so the first free point is taken
            // whatever its distance. The strict comparison keeps the earlier index on a tie.
            if (result.Nearest[k] == 0 || d < best) {
                result.Nearest[k] = static_cast<std::int16_t>(i);
                best = d;
            }
        }
        result.distanceKm[k] = result.Nearest[k] != 0 ? best : 0.0F;
    }
    return result;
}

// Keeps pointers into the grid without owning it, so the grid must outlive the index.
NearestPointIndex::NearestPointIndex(const HazardGrid& grid)
    : m_grid(&grid)
    , m_count(grid.count)
    , m_latitudes(grid.Latitudine.data())
    , m_longitudes(grid.Longitudine.data())
{
    const int n = usableCount(grid);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::vector<double> latRad(static_cast<std::size_t>(n) + 1);
    std::vector<double> lonRad(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // A NaN key has no place in a sort order. Leaving here keeps the strips empty, and the
        // flag sends find() to the four passes.
        if (!std::isfinite(grid.Latitudine[u]) || !std::isfinite(grid.Longitudine[u])) {
            m_useFourPasses = true;
            return;
        }
        latRad[u] = toRadians(grid.Latitudine[u]);
        lonRad[u] = toRadians(grid.Longitudine[u]);
    }
    // Sorted as (key, index) pairs side by side: the same order as by the keys held apart.
    std::vector<std::pair<double, int>> byLatitude(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        byLatitude[static_cast<std::size_t>(i - 1)] = {latRad[static_cast<std::size_t>(i)], i};
    }
    // Pairs compare by latitude, then by index, so equal latitudes still have one definite order.
    // fromBytes() relies on that to recognise a stored order.
    std::sort(byLatitude.begin(), byLatitude.end());
    for (std::size_t k = 0; k < byLatitude.size(); ++k) {
        order[k] = byLatitude[k].second;
    }
    // About sqrt(n / 2) strips of equal size: a few strips and a few points in each per search.
    const std::size_t stripCount =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(static_cast<double>(n) / 2.0)));
    // Rounded up, so only the last strip can be shorter. For 200 points there are 10 strips of 20;
    // for 10 points, sqrt(5) is cut to 2 strips of 5. With no points this is 0, but the loop below
    // then never runs.
    const std::size_t perStrip = (static_cast<std::size_t>(n) + stripCount - 1) / stripCount;
    m_longitudeRad.reserve(static_cast<std::size_t>(n));
    m_latitudeRad.reserve(static_cast<std::size_t>(n));
    m_index.reserve(static_cast<std::size_t>(n));
    for (std::size_t begin = 0; begin < order.size(); begin += perStrip) {
        const std::size_t end = std::min(order.size(), begin + perStrip);
        Strip strip;
        // The block is still in latitude order here, so its first and last points give the bounds;
        // the sort by longitude that follows would lose them.
        strip.minLatitudeRad = latRad[static_cast<std::size_t>(order[begin])];
        strip.maxLatitudeRad = latRad[static_cast<std::size_t>(order[end - 1])];
        std::vector<std::pair<double, int>> byLongitude;
        byLongitude.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) {
            byLongitude.emplace_back(lonRad[static_cast<std::size_t>(order[k])], order[k]);
        }
        std::sort(byLongitude.begin(), byLongitude.end());
        // The three point arrays grow in step, so one position means the same point in each of
        // them.
        strip.begin = m_index.size();
        for (const auto& [longitude, i] : byLongitude) {
            m_longitudeRad.push_back(longitude);
            m_latitudeRad.push_back(latRad[static_cast<std::size_t>(i)]);
            m_index.push_back(static_cast<std::int16_t>(i));
        }
        strip.end = m_index.size();
        m_strips.push_back(strip);
    }
}

// Stores only the order, since coordinates and strip bounds can be derived again from the grid.
void NearestPointIndex::appendBytes(std::string& out) const
{
    CacheWriter(out).putArray(m_index);
}

std::optional<NearestPointIndex> NearestPointIndex::fromBytes(CacheReader& in,
                                                              const HazardGrid& grid)
{
    std::vector<std::int16_t> order;
    if (!in.getArray(order)) {
        return std::nullopt;
    }
    NearestPointIndex index;
    index.m_grid = &grid;
    index.m_count = grid.count;
    index.m_latitudes = grid.Latitudine.data();
    index.m_longitudes = grid.Longitudine.data();
    const int n = usableCount(grid);
    // Must come before the size check: an index with the four-pass flag stores an empty order,
    // which would otherwise be refused for a grid that has points.
    for (int i = 1; i <= n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (!std::isfinite(grid.Latitudine[u]) || !std::isfinite(grid.Longitudine[u])) {
            return NearestPointIndex(grid); // searched by the four passes: nothing to keep
        }
    }
    if (order.size() != static_cast<std::size_t>(n)) {
        return std::nullopt;
    }
    // With the size already equal to n, distinct values within 1 to n mean that each point occurs
    // exactly once.
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
    for (const std::int16_t i : order) {
        if (i < 1 || i > n || seen[static_cast<std::size_t>(i)]) {
            return std::nullopt;
        }
        seen[static_cast<std::size_t>(i)] = true;
    }
    index.m_index = std::move(order);
    index.m_latitudeRad.resize(index.m_index.size());
    index.m_longitudeRad.resize(index.m_index.size());
    for (std::size_t k = 0; k < index.m_index.size(); ++k) {
        const auto u = static_cast<std::size_t>(index.m_index[k]);
        index.m_latitudeRad[k] = toRadians(grid.Latitudine[u]);
        index.m_longitudeRad[k] = toRadians(grid.Longitudine[u]);
    }
    // The constructor's strips: blocks of the order by (latitude, index), each sorted by
    // (longitude, index). So each block must be sorted so, and lie wholly below the next.
    const std::size_t stripCount =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(static_cast<double>(n) / 2.0)));
    // Must stay the same formula as in the constructor, or orders written by appendBytes() would
    // be tested against the wrong blocks.
    const std::size_t perStrip = (static_cast<std::size_t>(n) + stripCount - 1) / stripCount;
    using Key = std::pair<double, std::int16_t>;
    std::optional<Key> below; // the highest (latitude, index) of the strips so far
    for (std::size_t begin = 0; begin < index.m_index.size(); begin += perStrip) {
        const std::size_t end = std::min(index.m_index.size(), begin + perStrip);
        Key lowest{index.m_latitudeRad[begin], index.m_index[begin]};
        Key highest = lowest;
        for (std::size_t k = begin; k < end; ++k) {
            const Key at{index.m_latitudeRad[k], index.m_index[k]};
            lowest = std::min(lowest, at);
            highest = std::max(highest, at);
            // Strictly ascending by longitude, then index, as the constructor sorts.
            if (k > begin
                && !(std::tie(index.m_longitudeRad[k - 1], index.m_index[k - 1])
                     < std::tie(index.m_longitudeRad[k], index.m_index[k]))) {
                return std::nullopt;
            }
        }
        // The whole of the previous block must lie below this one. If two points were swapped
        // between neighbouring blocks, the lower block's highest key would exceed the upper
        // block's lowest, and the order is refused.
        if (below && !(*below < lowest)) {
            return std::nullopt;
        }
        below = highest;
        index.m_strips.push_back(Strip{begin, end, lowest.first, highest.first});
    }
    return index;
}

// Compares addresses and the count without reading a coordinate, so the check costs the same for a
// grid of any size.
bool NearestPointIndex::builtFor(const HazardGrid& grid) const
{
    return m_grid == &grid && m_count == grid.count && m_latitudes == grid.Latitudine.data()
           && m_longitudes == grid.Longitudine.data();
}

NearestPoints NearestPointIndex::find(float siteLatitudeRad, float siteLongitudeRad) const
{
    if (m_grid == nullptr) {
        return {};
    }
    if (m_strips.empty() && !m_useFourPasses) {
        return {}; // an empty grid has no point
    }
    const double siteLat = static_cast<double>(siteLatitudeRad);
    const double siteLon = static_cast<double>(siteLongitudeRad);
    const double scale = std::cos(siteLat) * kEarthRadiusKm;
    if (m_useFourPasses || !std::isfinite(siteLat) || !std::isfinite(siteLon)
        || !std::isfinite(scale)) {
        return findNearestFourPasses(*m_grid, siteLatitudeRad, siteLongitudeRad);
    }
    // The sign of the east-west scale vanishes in the square, so its magnitude gives the bounds.
    const double absScale = std::fabs(scale);
    BestFour best;

    const auto searchStrip = [&](const Strip& strip) {
        const auto first = m_longitudeRad.begin() + static_cast<std::ptrdiff_t>(strip.begin);
        const auto last = m_longitudeRad.begin() + static_cast<std::ptrdiff_t>(strip.end);
        // The first point at or east of the site's longitude; the two loops below walk away from
        // it in both directions.
        const auto split = static_cast<std::size_t>(std::lower_bound(first, last, siteLon)
                                                    - m_longitudeRad.begin());
        const auto visit = [&](std::size_t p) {
            // dx only grows away from the site along the strip, and a distance is never below it.
            const auto dx = static_cast<float>(std::fabs(m_longitudeRad[p] - siteLon) * absScale);
            // Strictly greater, because a point at exactly the fourth best distance can still win
            // by its lower index.
            if (dx > best.worst()) {
                return false;
            }
            const auto dy =
                static_cast<float>(std::fabs(m_latitudeRad[p] - siteLat) * kEarthRadiusKm);
            best.offer(combine(dx, dy), m_index[p]);
            return true;
        };
        for (std::size_t p = split; p < strip.end; ++p) {
            if (!visit(p)) {
                break;
            }
        }
        // Looks at p - 1 so that the unsigned position never has to go below the strip's start.
        for (std::size_t p = split; p > strip.begin; --p) {
            if (!visit(p - 1)) {
                break;
            }
        }
    };

    // The first strip whose top reaches the site's latitude (the last one when none does).
    const auto reaching =
        std::partition_point(m_strips.begin(), m_strips.end() - 1,
                             [&](const Strip& strip) { return strip.maxLatitudeRad < siteLat; });
    const auto home = static_cast<std::size_t>(reaching - m_strips.begin());
    searchStrip(m_strips[home]);
    std::size_t up = home + 1;
    std::size_t down = home;
    bool upOpen = up < m_strips.size();
    bool downOpen = down > 0;
    // Takes one strip above and one below in turn, so near strips on both sides tighten the fourth
    // best early. A side once closed stays closed, since strips farther out have gaps at least as
    // large.
    while (upOpen || downOpen) {
        if (upOpen) {
            const Strip& strip = m_strips[up];
            const double gap =
                strip.minLatitudeRad > siteLat ? strip.minLatitudeRad - siteLat : 0.0;
            // dy of the strip's lowest point bounds every distance in this strip and beyond.
            if (static_cast<float>(std::fabs(gap) * kEarthRadiusKm) > best.worst()) {
                upOpen = false;
            } else {
                searchStrip(strip);
                ++up;
                upOpen = up < m_strips.size();
            }
        }
        if (downOpen) {
            const Strip& strip = m_strips[down - 1];
            const double gap =
                strip.maxLatitudeRad < siteLat ? siteLat - strip.maxLatitudeRad : 0.0;
            // Rounded to single like dy, so bound and distance compare on equal terms. A gap of
            // 0.002 rad is about 12.75 km: with a fourth best of 12 km this side closes, with 13
            // km the strip is searched.
            if (static_cast<float>(gap * kEarthRadiusKm) > best.worst()) {
                downOpen = false;
            } else {
                searchStrip(strip);
                --down;
                downOpen = down > 0;
            }
        }
    }

    NearestPoints result;
    // Moves from positions 0 to 3 to elements 1 to 4; elements without a point keep index 0 and
    // distance 0.
    for (int k = 0; k < best.size; ++k) {
        const auto u = static_cast<std::size_t>(k);
        result.Nearest[u + 1] = static_cast<std::int16_t>(best.index[u]);
        result.distanceKm[u + 1] = best.distance[u];
    }
    return result;
}

} // namespace velmaro::engine
