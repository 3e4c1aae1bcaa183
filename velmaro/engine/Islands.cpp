/*
 * Finds the island a site belongs to and supplies the constant spectral values of that island's
 * group. loadIslandMap reads values and outlines from the database and hands them to the IslandMap
 * constructor, which drops unusable islands and rings and builds two levels of index: a coarse
 * cell grid over all rings, and latitude bands within each ring. islandAt goes from cell to
 * candidate rings to one band of edges, then tests for containment and shore distance. The index
 * it returns is what valuesAt takes. Both index levels are built from boxes widened by the shore
 * margin, so a site just off the coast still meets its ring.
 */
#include "velmaro/engine/Islands.h"

#include "common/Database.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace velmaro::engine {

namespace {

constexpr double kEarthRadiusKm = 6377.0;
// About 111.3 km, which makes the 0.5 km shore margin roughly 0.0045 degrees of latitude.
constexpr double kKmPerDegree = kEarthRadiusKm * kPi / 180.0;
// The margin in latitude that kIslandShoreKm spans.
constexpr double kLatMarginDeg = kIslandShoreKm / kKmPerDegree;
// Side of a cell of the coarse index, in degrees.
constexpr double kCellDeg = 0.25;

// Starts inverted, with minima at the largest double and maxima at the lowest, so an empty box
// holds nothing and the first point added sets all four sides.
struct Box
{
    double minLon = std::numeric_limits<double>::max();
    double minLat = std::numeric_limits<double>::max();
    double maxLon = -std::numeric_limits<double>::max();
    double maxLat = -std::numeric_limits<double>::max();

    void add(const OutlinePoint& p)
    {
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
        minLat = std::min(minLat, p.lat);
        maxLat = std::max(maxLat, p.lat);
    }
    bool holds(double lat, double lon) const
    {
        // Each comparison is false for a NaN, so a coordinate that is not a number lies in no box.
        return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon;
    }
};

// Squared distance in km² from the origin to the segment a–b, both given in km on the plane.
double squaredDistanceToSegment(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    double t = 0.0;
    if (length > 0.0) {
        // The projection of the origin onto the line is clamped to the segment's ends. For a =
        // (-1, 1) and b = (3, 1), t is 4 / 16 = 0.25, the nearest point is (0, 1) and the result
        // is 1. An edge of zero length keeps t = 0 and measures to a.
        t = std::clamp(-(ax * dx + ay * dy) / length, 0.0, 1.0);
    }
    const double x = ax + t * dx;
    const double y = ay + t * dy;
    return x * x + y * y;
}

} // namespace

// One ring with its box widened by the shore margin and its edges sorted into latitude bands:
// band b lists every edge whose latitude span, widened by the margin, reaches into the band, so
// the band of a site holds every edge that can cross the site's parallel or lie within the margin.
struct IslandMap::Ring
{
    std::size_t island = 0;
    // Points into the storage of a ring vector in m_islands. Adding points to that ring after
    // construction could leave this dangling.
    const OutlinePoint* points = nullptr; // of the island's ring, which the map holds unchanged
    Box box;                              // widened
    double bandHeightDeg = 1.0;
    std::size_t bands = 1;
    std::vector<std::uint32_t> bandStart; // bands + 1 offsets into bandEdges
    std::vector<std::uint32_t> bandEdges; // edge i joins points[i] and points[i + 1]

    std::size_t bandOf(double lat) const
    {
        const double b = std::floor((lat - box.minLat) / bandHeightDeg);
        // Clamped at both ends: a latitude on the box's upper edge computes to `bands` and belongs
        // to the last band.
        return b <= 0.0 ? 0 : std::min(static_cast<std::size_t>(b), bands - 1);
    }
};

// The rings whose widened box reaches into each cell of a coarse grid over all rings.
struct IslandMap::Index
{
    Box box;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<std::uint32_t> cellStart; // cells + 1 offsets into cellRings
    std::vector<std::uint32_t> cellRings;
};

// An index is allocated even for an empty map because islandAt dereferences m_index before it
// looks at m_rings.
IslandMap::IslandMap()
    : m_index(std::make_unique<Index>())
{}

// The special members are defined here, where Ring and Index are complete types, as the vector and
// unique_ptr members need. Moving hands over the vectors' buffers, so the point pointers in the
// rings stay valid in the new owner; the map moved from is left without an index and must be
// assigned again before a look-up.
IslandMap::~IslandMap() = default;
IslandMap::IslandMap(IslandMap&&) noexcept = default;
IslandMap& IslandMap::operator=(IslandMap&&) noexcept = default;

IslandMap::IslandMap(std::vector<IslandGroup> groups, std::vector<Island> islands)
    : m_groups(std::move(groups))
    , m_index(std::make_unique<Index>())
{
    for (Island& island : islands) {
        const auto group =
            std::find_if(m_groups.begin(), m_groups.end(),
                         [&island](const IslandGroup& g) { return g.name == island.group; });
        if (group == m_groups.end()) {
            continue;
        }
        for (std::vector<OutlinePoint>& ring : island.rings) {
            // A ring read from a damaged table may lack its closing point.
            if (!ring.empty()
                && (ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat)) {
                ring.push_back(ring.front());
            }
        }
        // Checked after closing: the smallest ring with an area is a triangle, three corners plus
        // the repeated first point.
        std::erase_if(island.rings, [](const auto& ring) { return ring.size() < 4; });
        if (island.rings.empty()) {
            continue;
        }
        // Pushed together with the island so that m_groupOf and m_islands keep the same indices;
        // skipped islands enter neither.
        m_groupOf.push_back(static_cast<std::size_t>(group - m_groups.begin()));
        m_islands.push_back(std::move(island));
    }

    // Rings are built only once m_islands is complete, because each one keeps a raw pointer to its
    // points.
    std::size_t ringCount = 0;
    for (const Island& island : m_islands) {
        ringCount += island.rings.size();
    }
    m_rings.reserve(ringCount);
    std::vector<std::uint32_t> next;                        // per band, where its next edge goes
    std::vector<std::pair<std::size_t, std::size_t>> spans; // per edge, its first and last band
    for (std::size_t i = 0; i < m_islands.size(); ++i) {
        for (const std::vector<OutlinePoint>& points : m_islands[i].rings) {
            Ring ring;
            ring.island = i;
            ring.points = points.data();
            Box box;
            for (const OutlinePoint& p : points) {
                box.add(p);
            }
            // The widest degree of longitude that the margin spans on the ring's parallels.
            const double farthest =
                std::min(89.0, std::max(std::abs(box.minLat), std::abs(box.maxLat)) + 0.01);
            // A degree of longitude shrinks towards the poles, so the margin in degrees is taken
            // at the ring's latitude farthest from the equator. The extra 0.01 degrees covers the
            // shore margin itself, and the cap at 89 keeps the cosine away from zero. At 45
            // degrees the margin comes to about 0.0064 degrees of longitude.
            const double lonMargin = kLatMarginDeg / std::cos(farthest * kPi / 180.0);
            ring.box = Box{box.minLon - lonMargin, box.minLat - kLatMarginDeg,
                           box.maxLon + lonMargin, box.maxLat + kLatMarginDeg};
            const std::size_t edges = points.size() - 1;
            // About four edges per band: 40 edges give 10 bands, while a triangle gets a single
            // one.
            const std::size_t bands = std::max<std::size_t>(1, edges / 4);
            ring.bands = bands;
            ring.bandHeightDeg = (ring.box.maxLat - ring.box.minLat) / static_cast<double>(bands);
            if (!(ring.bandHeightDeg > 0.0)) {
                ring.bandHeightDeg = 1.0;
            }
            // Counted first, then filled: each band's edges in increasing order, no list per band.
            spans.resize(edges);
            ring.bandStart.assign(bands + 1, 0);
            for (std::size_t e = 0; e < edges; ++e) {
                const double lo = std::min(points[e].lat, points[e + 1].lat) - kLatMarginDeg;
                const double hi = std::max(points[e].lat, points[e + 1].lat) + kLatMarginDeg;
                spans[e] = {ring.bandOf(lo), ring.bandOf(hi)};
                for (std::size_t b = spans[e].first; b <= spans[e].second; ++b) {
                    // Counts are stored one place to the right so that the running sum below turns
                    // them into start offsets: counts 2, 0, 3 become 0, 2, 2, 5.
                    ++ring.bandStart[b + 1];
                }
            }
            for (std::size_t b = 0; b < bands; ++b) {
                ring.bandStart[b + 1] += ring.bandStart[b];
            }
            ring.bandEdges.resize(ring.bandStart[bands]);
            // A working copy of the start offsets, without the final total; it advances as edges
            // are placed while bandStart stays intact.
            next.assign(ring.bandStart.begin(), ring.bandStart.end() - 1);
            for (std::size_t e = 0; e < edges; ++e) {
                for (std::size_t b = spans[e].first; b <= spans[e].second; ++b) {
                    ring.bandEdges[next[b]++] = static_cast<std::uint32_t>(e);
                }
            }
            // Adding two opposite corners of the widened box is enough to extend the overall box
            // around the ring.
            m_index->box.add({ring.box.minLon, ring.box.minLat});
            m_index->box.add({ring.box.maxLon, ring.box.maxLat});
            m_rings.push_back(std::move(ring));
        }
    }
    if (m_rings.empty()) {
        return;
    }
    Index& index = *m_index;
    // The added column takes the remainder and the upper edge: a width of 1.1 degrees is 4.4 cells
    // and gets 5 columns. The rows follow the same rule.
    index.columns =
        static_cast<std::size_t>(std::floor((index.box.maxLon - index.box.minLon) / kCellDeg)) + 1;
    index.rows =
        static_cast<std::size_t>(std::floor((index.box.maxLat - index.box.minLat) / kCellDeg)) + 1;
    std::vector<std::vector<std::uint32_t>> perCell(index.columns * index.rows);
    const auto cellColumn = [&index](double lon) {
        return std::min(index.columns - 1, static_cast<std::size_t>(
                                               std::max(0.0, (lon - index.box.minLon) / kCellDeg)));
    };
    const auto cellRow = [&index](double lat) {
        return std::min(index.rows - 1, static_cast<std::size_t>(
                                            std::max(0.0, (lat - index.box.minLat) / kCellDeg)));
    };
    // Rings are entered in increasing order, so each cell lists its candidates in table order.
    // islandAt depends on this for its rule that the earlier ring wins.
    for (std::size_t r = 0; r < m_rings.size(); ++r) {
        const Box& box = m_rings[r].box;
        for (std::size_t row = cellRow(box.minLat); row <= cellRow(box.maxLat); ++row) {
            for (std::size_t column = cellColumn(box.minLon); column <= cellColumn(box.maxLon);
                 ++column) {
                perCell[row * index.columns + column].push_back(static_cast<std::uint32_t>(r));
            }
        }
    }
    // The per-cell lists are flattened into one array; cell c owns the entries from cellStart[c]
    // up to cellStart[c + 1], and an empty cell has two equal offsets.
    index.cellStart.push_back(0);
    for (const auto& cell : perCell) {
        index.cellRings.insert(index.cellRings.end(), cell.begin(), cell.end());
        index.cellStart.push_back(static_cast<std::uint32_t>(index.cellRings.size()));
    }
}

std::optional<std::size_t> IslandMap::islandAt(double latitudeDeg, double longitudeDeg) const
{
    const Index& index = *m_index;
    if (m_rings.empty() || !index.box.holds(latitudeDeg, longitudeDeg)) {
        return std::nullopt; // also a coordinate that is not a number
    }
    // Must use the same origin, cell size and clamping as the constructor, or a site would look in
    // a cell its ring was not entered in. The box check above already rules out negative offsets.
    const auto column = std::min(
        index.columns - 1, static_cast<std::size_t>((longitudeDeg - index.box.minLon) / kCellDeg));
    const auto row = std::min(
        index.rows - 1, static_cast<std::size_t>((latitudeDeg - index.box.minLat) / kCellDeg));
    const std::size_t cell = row * index.columns + column;
    // Longitude is scaled by the cosine of the site's latitude, so at 60 degrees a degree of
    // longitude counts half as many kilometres as one of latitude.
    const double kmPerLonDegree = std::cos(latitudeDeg * kPi / 180.0) * kKmPerDegree;
    // Distances are compared squared, 0.25 km², which saves a square root per edge.
    const double limit = kIslandShoreKm * kIslandShoreKm;
    std::optional<std::size_t> nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (std::uint32_t c = index.cellStart[cell]; c < index.cellStart[cell + 1]; ++c) {
        const Ring& ring = m_rings[index.cellRings[c]];
        if (!ring.box.holds(latitudeDeg, longitudeDeg)) {
            continue;
        }
        const std::size_t band = ring.bandOf(latitudeDeg);
        bool inside = false;
        double closest = std::numeric_limits<double>::infinity();
        for (std::uint32_t k = ring.bandStart[band]; k < ring.bandStart[band + 1]; ++k) {
            const OutlinePoint& a = ring.points[ring.bandEdges[k]];
            const OutlinePoint& b = ring.points[ring.bandEdges[k] + 1];
            // Half-open in latitude, so a vertex on the site's parallel counts once.
            if ((a.lat > latitudeDeg) != (b.lat > latitudeDeg)) {
                // The division cannot meet a zero: edges along a parallel have both ends on the
                // same side and never get here.
                const double crossLon =
                    a.lon + (latitudeDeg - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
                // Only crossings east of the site are counted; an odd number means the site is
                // inside. For a square around the site just the eastern side counts, giving one.
                if (crossLon > longitudeDeg) {
                    inside = !inside;
                }
            }
            closest =
                std::min(closest, squaredDistanceToSegment((a.lon - longitudeDeg) * kmPerLonDegree,
                                                           (a.lat - latitudeDeg) * kKmPerDegree,
                                                           (b.lon - longitudeDeg) * kmPerLonDegree,
                                                           (b.lat - latitudeDeg) * kKmPerDegree));
        }
        // Containment ends the search even if an earlier ring was within the margin. Each ring is
        // judged alone, so a ring drawn within another cuts no hole in it.
        if (inside) {
            return ring.island;
        }
        // The limit is inclusive, while the strict comparison with nearestDistance keeps the
        // earlier ring when two are equally far.
        if (closest <= limit && closest < nearestDistance) {
            nearestDistance = closest;
            nearest = ring.island;
        }
    }
    return nearest;
}

PeriodValues IslandMap::valuesAt(std::size_t island, int periodYears) const
{
    // The island index is not checked; it must come from islandAt on this same map.
    return valuesAtPeriod(m_groups[m_groupOf[island]].rows, periodYears);
}

IslandMap loadIslandMap(const std::filesystem::path& databaseFile)
{
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db || !db->hasTable(kIslandValuesTable) || !db->hasTable(kIslandOutlinesTable)) {
        return IslandMap();
    }
    common::Expected<common::TableReader> values =
        db->readTable(kIslandValuesTable, {"Gruppo", "TR", "Ag", "F0", "Tc"});
    if (!values) {
        return IslandMap();
    }
    const int groupAt = values->column("Gruppo").value_or(-1);
    const int periodAt = values->column("TR").value_or(-1);
    const int agAt = values->column("Ag").value_or(-1);
    const int f0At = values->column("F0").value_or(-1);
    const int tcAt = values->column("Tc").value_or(-1);
    // One group while it is being collected; `seen` tells a period that was read from one still at
    // its default zeros.
    struct Rows
    {
        std::array<PeriodValues, 9> rows{};
        std::array<bool, 9> seen{};
    };
    // The map orders groups by name, so groupOrder separately records the order in which they
    // first appear in the table.
    std::map<std::string, Rows> byGroup;
    std::vector<std::string> groupOrder;
    std::string group;
    for (;;) {
        const common::Expected<bool> hasRow = values->next();
        if (!hasRow) {
            // A read error part way discards everything, so a partly read table never serves some
            // sites and not others.
            return IslandMap();
        }
        if (!*hasRow) {
            break;
        }
        const std::optional<std::size_t> slot =
            tabulatedPeriodIndex(values->int16(periodAt).value_or(0));
        const std::optional<float> ag = values->single(agAt);
        const std::optional<float> f0 = values->single(f0At);
        const std::optional<float> tc = values->single(tcAt);
        if (!values->text(groupAt, group) || !slot || !ag || !f0 || !tc) {
            continue;
        }
        auto [entry, added] = byGroup.try_emplace(group);
        if (added) {
            groupOrder.push_back(group);
        }
        // When a group repeats a period, the later row replaces the earlier one.
        entry->second.rows[*slot] = PeriodValues{*ag, *f0, *tc};
        entry->second.seen[*slot] = true;
    }
    std::vector<IslandGroup> groups;
    for (const std::string& name : groupOrder) {
        const Rows& rows = byGroup[name];
        // Interpolation needs all nine rows, so an incomplete group is dropped here, and the
        // constructor then leaves out its islands.
        if (std::all_of(rows.seen.begin(), rows.seen.end(), [](bool seen) { return seen; })) {
            groups.push_back(IslandGroup{name, rows.rows});
        }
    }

    common::Expected<common::TableReader> outline = db->readTable(
        kIslandOutlinesTable, {"Gruppo", "Isola", "Anello", "Longitudine", "Latitudine"});
    if (!outline) {
        return IslandMap();
    }
    const int outlineGroupAt = outline->column("Gruppo").value_or(-1);
    const int islandAt = outline->column("Isola").value_or(-1);
    const int ringAt = outline->column("Anello").value_or(-1);
    const int lonAt = outline->column("Longitudine").value_or(-1);
    const int latAt = outline->column("Latitudine").value_or(-1);
    std::vector<Island> islands;
    std::map<std::string, std::size_t> islandIndex;
    std::string name;
    std::size_t currentIsland = 0;
    std::int32_t currentRing = 0;
    bool hasRing = false;
    for (;;) {
        const common::Expected<bool> hasRow = outline->next();
        if (!hasRow) {
            return IslandMap();
        }
        if (!*hasRow) {
            break;
        }
        const std::optional<std::int32_t> ring = outline->int32(ringAt);
        const std::optional<double> lon = outline->number(lonAt);
        const std::optional<double> lat = outline->number(latAt);
        if (!outline->text(islandAt, name) || !outline->text(outlineGroupAt, group) || !ring || !lon
            || !lat) {
            continue;
        }
        // Islands are told apart by name alone. The size before insertion is the index a new
        // island will get, and the group from its first usable row stands even if later rows name
        // another.
        const auto [known, added] = islandIndex.try_emplace(name, islands.size());
        if (added) {
            islands.push_back(Island{name, group, {}});
        }
        // Rows of one ring follow each other; a new ring number or island starts a ring.
        if (!hasRing || known->second != currentIsland || *ring != currentRing) {
            // Returning to an earlier ring does not resume it: ring numbers 1, 1, 2, 1 on one
            // island produce three rings.
            islands[known->second].rings.emplace_back();
            currentIsland = known->second;
            currentRing = *ring;
            hasRing = true;
        }
        islands[known->second].rings.back().push_back(OutlinePoint{*lon, *lat});
    }
    return IslandMap(std::move(groups), std::move(islands));
}

} // namespace velmaro::engine
