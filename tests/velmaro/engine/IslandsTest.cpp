#include "velmaro/engine/Islands.h"

#include "common/Database.h"
#include "tests/support/db/FixtureDatabase.h"
#include "tests/velmaro/engine/RealDatabaseSuite.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/SiteComputation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::engine {
namespace {

using namespace test_support;

// Four grid nodes 0.5 degrees apart (codes 101..104 from the south west); node 104 carries the
// values of group "D", so an island of that group and a site on that node must agree. Two
// square islands share the edge lon 9.2: "Quadra" (group A, flat values, with an islet ring far
// east, beyond 100 km of every node) and "Tonda" (group D).
FixtureData islandData(bool withIslands)
{
    FixtureData data;
    const PeriodColumns groupD = risingValues(2.47, 2.70, 0.40);
    data.grid = {GridNode{101, "9", "45", risingValues(1.0, 2.4, 0.25)},
                 GridNode{102, "9.5", "45", risingValues(1.5, 2.5, 0.27)},
                 GridNode{103, "9", "45.5", risingValues(2.0, 2.6, 0.29)},
                 GridNode{104, "9.5", "45.5", groupD}};
    data.regions = {{"Lombardia"}, {"Sardegna"}};
    data.provinces = {{"Milano", "MI", 1}};
    data.municipalities = {{"Milano", "45.4642", "9.19", 1}};
    if (withIslands) {
        data.islandGroups = {{"A", flatValues(0.5, 2.88, 0.34)}, {"D", groupD}};
        data.islandRings = {rectangleRing("A", "Quadra", 1, "9.1", "45.1", "9.2", "45.2"),
                            rectangleRing("A", "Quadra", 2, "12.0", "45.0", "12.05", "45.05"),
                            rectangleRing("D", "Tonda", 1, "9.2", "45.1", "9.3", "45.2")};
    }
    return data;
}

SiteInput typed(std::string lon, std::string lat, std::string region = "")
{
    return SiteInput{std::move(lon), std::move(lat), std::move(region), "50", "II", "SLV"};
}

class IslandRuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto built = buildFixtureDatabase(m_folder.path(), islandData(true));
        ASSERT_TRUE(built.has_value()) << built.error().detail;
        m_file = *built;
        auto plain = buildFixtureDatabase(m_plainFolder.path(), islandData(false));
        ASSERT_TRUE(plain.has_value()) << plain.error().detail;
        m_plainFile = *plain;
        m_grid = loadHazardGrid(m_file);
        ASSERT_EQ(m_grid.count, 4);
    }

    TempFolder m_folder;
    TempFolder m_plainFolder;
    std::filesystem::path m_file;
    std::filesystem::path m_plainFile; // the same grid without island tables
    HazardGrid m_grid;
};

TEST_F(IslandRuleTest, ValuesComeFromTheRegionAnIslandOrTheGrid)
{
    struct Case
    {
        const char* label;
        SiteInput input;
        const char* island; // empty: no island
        ValueSource source;
    };
    const Case cases[] = {
        {"inside Quadra", typed("9.15", "45.15"), "Quadra", ValueSource::Island},
        {"inside Tonda", typed("9.25", "45.15"), "Tonda", ValueSource::Island},
        {"an outer corner of Quadra", typed("9.1", "45.1"), "Quadra", ValueSource::Island},
        // 400 m and 600 m west of Quadra's west edge (78.5 km per degree of longitude there).
        {"400 m off shore", typed("9.0949", "45.15"), "Quadra", ValueSource::Island},
        {"600 m off shore", typed("9.0923", "45.15"), "", ValueSource::Grid},
        {"400 m north of Tonda", typed("9.25", "45.2036"), "Tonda", ValueSource::Island},
        // No node within 100 km: the island still has its values.
        {"Quadra's far islet", typed("12.02", "45.02"), "Quadra", ValueSource::Island},
        {"the sea beyond 100 km", typed("12.3", "45.3"), "", ValueSource::None},
        {"among the nodes", typed("9.4", "45.4"), "", ValueSource::Grid},
        // The region's fixed values come before the island's.
        {"region Sardegna inside Quadra", typed("9.15", "45.15", "Sardegna"), "",
         ValueSource::Region},
        {"region Sardegna at the far islet", typed("12.02", "45.02", "Sardegna"), "",
         ValueSource::Region},
    };
    SiteComputer computer(m_grid, m_file);
    SiteComputer plain(m_grid, m_plainFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SiteOutput out = computer.Calcola(c.input);
        EXPECT_EQ(out.island, c.island);
        EXPECT_EQ(out.source, c.source);
        const SiteOutput without = plain.Calcola(c.input);
        if (c.source == ValueSource::Island) {
            EXPECT_EQ(out.islandGroup, c.island == std::string("Tonda") ? "D" : "A");
            // No grid point is used.
            EXPECT_EQ(out.nearestCode, "");
            EXPECT_EQ(out.nearestDistance, "");
            EXPECT_EQ(out.site.Nearest, (std::array<std::int16_t, 5>{}));
            EXPECT_TRUE(out.drawRequested);
            const PeriodValues expected = computer.islands().valuesAt(*out.islandIndex, 475);
            EXPECT_EQ(out.site.Ag, expected.ag);
            EXPECT_EQ(out.site.F0, expected.F0);
            EXPECT_EQ(out.site.Tc, expected.Tc);
            continue;
        }
        EXPECT_EQ(out.islandGroup, "");
        EXPECT_FALSE(out.islandIndex.has_value());
        // Off the islands every text is what a database without islands gives.
        for (const auto member :
             {&SiteOutput::referencePeriod, &SiteOutput::exceedanceProbability,
              &SiteOutput::returnPeriod, &SiteOutput::nearestCode, &SiteOutput::nearestLongitude,
              &SiteOutput::nearestLatitude, &SiteOutput::nearestDistance, &SiteOutput::agMs2,
              &SiteOutput::f0, &SiteOutput::tcStar, &SiteOutput::agG}) {
            EXPECT_EQ(out.*member, without.*member);
        }
        EXPECT_EQ(out.site.Nearest, without.site.Nearest);
        EXPECT_EQ(out.drawRequested, without.drawRequested);
        EXPECT_EQ(without.source, c.source);
    }
    const SiteOutput quadra = computer.Calcola(typed("9.15", "45.15"));
    EXPECT_EQ(quadra.agMs2, "0.490"); // 0.05 g
    EXPECT_EQ(quadra.f0, "2.880");
    EXPECT_EQ(quadra.tcStar, "0.340");
}

// A site on an edge or a vertex that two islands share, or on an island's own edge, gets
// exactly one island, with that island's group values, the same every time.
TEST_F(IslandRuleTest, ASiteOnAnEdgeOrVertexGetsExactlyOneIsland)
{
    const std::pair<const char*, const char*> sites[] = {
        {"9.2", "45.15"}, {"9.2", "45.1"}, {"9.2", "45.2"},    {"9.15", "45.1"},
        {"9.3", "45.2"},  {"9.1", "45.2"}, {"12.05", "45.05"}, {"12.025", "45.025"}};
    SiteComputer computer(m_grid, m_file);
    for (const auto& [lon, lat] : sites) {
        SCOPED_TRACE(std::string(lat) + " N " + lon + " E");
        const SiteOutput out = computer.Calcola(typed(lon, lat));
        ASSERT_TRUE(out.island == "Quadra" || out.island == "Tonda") << out.island;
        EXPECT_EQ(out.source, ValueSource::Island);
        EXPECT_EQ(out.islandGroup, out.island == "Tonda" ? "D" : "A");
        const SiteOutput again = computer.Calcola(typed(std::string(lon) + "0", lat));
        EXPECT_EQ(again.island, out.island);
    }
}

// Group D's values equal node 104's: an island site and a site on that node agree at every
// design situation, the periods between the tabulated ones included.
TEST_F(IslandRuleTest, IslandValuesAreInterpolatedInThePeriodLikeANodes)
{
    SiteComputer computer(m_grid, m_file);
    int interpolated = 0;
    for (const char* vn : {"10", "50", "100"}) {
        for (const char* cu : {"I ", "II", "III", "IV"}) {
            for (const char* ls : {"SLO", "SLD", "SLV", "SLC"}) {
                SCOPED_TRACE(std::string(vn) + " " + cu + " " + ls);
                const SiteOutput island =
                    computer.Calcola(SiteInput{"9.25", "45.15", "", vn, cu, ls});
                const SiteOutput node = computer.Calcola(SiteInput{"9.5", "45.5", "", vn, cu, ls});
                ASSERT_EQ(island.source, ValueSource::Island);
                ASSERT_EQ(node.source, ValueSource::Grid);
                EXPECT_EQ(island.site.Ag, node.site.Ag);
                EXPECT_EQ(island.site.F0, node.site.F0);
                EXPECT_EQ(island.site.Tc, node.site.Tc);
                EXPECT_EQ(island.agMs2, node.agMs2);
                interpolated += tabulatedPeriodIndex(std::stoi(island.returnPeriod)) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(interpolated, 20) << "most situations fall between tabulated periods";
}

TEST_F(IslandRuleTest, WithoutALimitStateTheIslandIsNamedAndNoNodeShown)
{
    SiteComputer computer(m_grid, m_file);
    const SiteOutput out = computer.Calcola(SiteInput{"9.15", "45.15", "", "50", "II", ""});
    EXPECT_EQ(out.island, "Quadra");
    EXPECT_EQ(out.source, ValueSource::None);
    EXPECT_EQ(out.nearestCode, "");
    EXPECT_EQ(out.agMs2, "");
    EXPECT_FALSE(out.drawRequested);
}

// A straightforward reference: every ring, every edge; the first ring holding the site, else the
// nearest ring within the shore distance (the earlier on equal distances).
std::optional<std::size_t> referenceIslandAt(const IslandMap& map, double lat, double lon)
{
    const double kmPerDegree = 6377.0 * kPi / 180.0;
    const double kmPerLonDegree = std::cos(lat * kPi / 180.0) * kmPerDegree;
    std::optional<std::size_t> nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < map.islands().size(); ++i) {
        for (const auto& ring : map.islands()[i].rings) {
            bool inside = false;
            double closest = std::numeric_limits<double>::infinity();
            for (std::size_t e = 0; e + 1 < ring.size(); ++e) {
                const OutlinePoint& a = ring[e];
                const OutlinePoint& b = ring[e + 1];
                if ((a.lat > lat) != (b.lat > lat)
                    && a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat) > lon) {
                    inside = !inside;
                }
                const double ax = (a.lon - lon) * kmPerLonDegree;
                const double ay = (a.lat - lat) * kmPerDegree;
                const double dx = (b.lon - lon) * kmPerLonDegree - ax;
                const double dy = (b.lat - lat) * kmPerDegree - ay;
                const double length = dx * dx + dy * dy;
                const double t =
                    length > 0.0 ? std::clamp(-(ax * dx + ay * dy) / length, 0.0, 1.0) : 0.0;
                const double x = ax + t * dx;
                const double y = ay + t * dy;
                closest = std::min(closest, x * x + y * y);
            }
            if (inside) {
                return i;
            }
            // The islands' rings are walked in the map's ring order: island by island.
            if (closest <= kIslandShoreKm * kIslandShoreKm && closest < nearestDistance) {
                nearestDistance = closest;
                nearest = i;
            }
        }
    }
    return nearest;
}

// Star-shaped islands with many jagged edges, some overlapping, checked at random points
// clustered around their shores: the indexed look-up must give the reference's answer.
TEST(IslandMap, IndexedLookUpGivesTheReferenceAnswer)
{
    std::mt19937 random(20261231);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Island> islands;
    for (int i = 0; i < 12; ++i) {
        Island island{"I" + std::to_string(i), i % 2 == 0 ? "A" : "B", {}};
        const double centreLon = 8.0 + 0.3 * i;
        const double centreLat = 38.0 + 0.15 * (i % 5);
        std::vector<OutlinePoint> ring;
        const int points = 20 + 40 * i;
        for (int k = 0; k < points; ++k) {
            const double angle = 2.0 * kPi * k / points;
            const double radius = 0.05 + 0.1 * unit(random);
            ring.push_back(
                {centreLon + radius * std::cos(angle), centreLat + radius * std::sin(angle)});
        }
        ring.push_back(ring.front());
        island.rings.push_back(ring);
        islands.push_back(island);
    }
    const IslandGroup a{"A", {}};
    const IslandGroup b{"B", {}};
    const IslandMap map({a, b}, islands);
    ASSERT_EQ(map.islands().size(), 12U);
    int onIslands = 0;
    for (int n = 0; n < 20000; ++n) {
        const auto& ring = map.islands()[static_cast<std::size_t>(n) % 12].rings[0];
        const OutlinePoint& near = ring[static_cast<std::size_t>(n) % (ring.size() - 1)];
        const double lat = near.lat + (unit(random) - 0.5) * 0.03;
        const double lon = near.lon + (unit(random) - 0.5) * 0.03;
        SCOPED_TRACE(testing::Message() << lat << " N " << lon << " E");
        const std::optional<std::size_t> expected = referenceIslandAt(map, lat, lon);
        ASSERT_EQ(map.islandAt(lat, lon), expected);
        onIslands += expected ? 1 : 0;
    }
    EXPECT_GT(onIslands, 5000);
    EXPECT_LT(onIslands, 19000);
    EXPECT_FALSE(map.islandAt(std::nan(""), 9.0).has_value());
    EXPECT_FALSE(IslandMap().islandAt(38.0, 8.0).has_value());
}

// The real database: sites with the island they lie on, or none.
class IslandsOnRealData : public RealDatabaseSuite
{
protected:
    static void SetUpTestSuite() { buildFromData("island_outlines.csv"); }

    // The coordinate texts of the comune with this ISTAT code, as the catalogue has them.
    static std::pair<std::string, std::string> comuneSite(const std::string& istat)
    {
        auto db = common::Database::open(s_file);
        auto rows = db->readTable("Tabella comuni");
        while (*rows->next()) {
            if (rows->field("CodiceISTAT")->toText() == istat) {
                return {rows->field("Longitudine")->toText().value_or(""),
                        rows->field("Latitudine")->toText().value_or("")};
            }
        }
        return {};
    }
};

TEST_F(IslandsOnRealData, SitesGetTheirIslandsGroup)
{
    struct Case
    {
        const char* label;
        std::string istat; // a comune's coordinates, or empty for the typed ones
        std::string lon, lat;
        const char* group; // empty: the grid; "-": no values at all
        const char* agG;   // SLV, VN 50, class II
    };
    const Case cases[] = {
        {"Portoferraio", "049014", "", "", "A", "0.050"},
        {"Favignana", "081009", "", "", "A", "0.050"},
        {"Pantelleria", "081014", "", "", "A", "0.050"},
        // No grid node within 100 km of Lampedusa.
        {"Lampedusa", "084020", "", "", "A", "0.050"},
        {"Linosa", "", "12.8667", "35.8667", "A", "0.050"},
        // The comune's point lies 202 m off Ponza's shore.
        {"Ponza", "059018", "", "", "A", "0.050"},
        {"Ventotene", "059033", "", "", "B", "0.060"},
        {"Ustica", "082075", "", "", "C", "0.150"},
        // Isole Tremiti's point lies 102 m off San Domino.
        {"Isole Tremiti", "071026", "", "", "C", "0.150"},
        {"San Domino", "", "15.4880", "42.1130", "C", "0.150"},
        {"Alicudi", "", "14.35", "38.545", "D", "0.247"},
        {"Filicudi", "", "14.565", "38.565", "D", "0.247"},
        {"Lipari", "083041", "", "", "E", "0.220"},
        {"Stromboli", "", "15.215", "38.79", "E", "0.220"},
        // Typed coordinates in Sardinia, on its islets too.
        {"La Maddalena", "090035", "", "", "A", "0.050"},
        {"Carloforte", "111010", "", "", "A", "0.050"},
        {"inland Sardinia", "", "9.0", "40.0", "A", "0.050"},
        {"Gorgona", "", "9.90", "43.43", "A", "0.050"},
        {"Piombino", "049012", "", "", "", nullptr},
        {"Milazzo", "083049", "", "", "", nullptr},
        {"Trapani", "081021", "", "", "", nullptr},
        {"Capri", "063014", "", "", "", nullptr},
        {"Ischia", "063037", "", "", "", nullptr},
        {"Procida", "063061", "", "", "", nullptr},
        {"Messina", "083048", "", "", "", nullptr},
        {"Reggio di Calabria", "080063", "", "", "", nullptr},
        {"the sea between Elba and Piombino", "", "10.45", "42.87", "", nullptr},
        {"the Strait of Messina", "", "15.62", "38.2", "", nullptr},
        {"Corsica", "", "9.1", "42.15", "-", nullptr},
    };
    SiteComputer computer(*s_grid, s_file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto [lon, lat] = c.istat.empty() ? std::make_pair(c.lon, c.lat) : comuneSite(c.istat);
        ASSERT_FALSE(lon.empty());
        const SiteOutput out = computer.Calcola(typed(lon, lat));
        if (std::string(c.group) == "-") {
            EXPECT_EQ(out.source, ValueSource::None);
            EXPECT_EQ(out.island, "");
            EXPECT_EQ(out.agG, "");
        } else if (std::string(c.group).empty()) {
            EXPECT_EQ(out.source, ValueSource::Grid);
            EXPECT_EQ(out.island, "");
            EXPECT_NE(out.nearestCode, "");
        } else {
            EXPECT_EQ(out.source, ValueSource::Island);
            EXPECT_EQ(out.islandGroup, c.group);
            EXPECT_EQ(out.agG, c.agG);
            EXPECT_EQ(out.nearestCode, "");
        }
    }
    const SiteOutput alicudi = computer.Calcola(typed("14.35", "38.545"));
    EXPECT_EQ(alicudi.island, "Alicudi");
}

// Every comune of the islands' list, at its catalogue point, lies on an island of its group;
// Lipari's holds two groups. The Sardinian ones keep the region's values when chosen by name.
TEST_F(IslandsOnRealData, EveryIslandComuneGetsItsGroup)
{
    auto db = common::Database::open(s_file);
    auto rows = db->readTable("Tabella comuni isole");
    ASSERT_TRUE(rows.has_value());
    std::map<std::string, std::pair<std::string, std::string>> sites;
    {
        auto comuni = db->readTable("Tabella comuni");
        while (*comuni->next()) {
            sites[comuni->field("CodiceISTAT")->toText().value_or("")] = {
                comuni->field("Longitudine")->toText().value_or(""),
                comuni->field("Latitudine")->toText().value_or("")};
        }
    }
    SiteComputer computer(*s_grid, s_file);
    int count = 0;
    while (*rows->next()) {
        const std::string group = rows->field("Gruppo")->toText().value_or("");
        const std::string istat = rows->field("CodiceISTAT")->toText().value_or("");
        SCOPED_TRACE(istat + " " + rows->field("Comune")->toText().value_or(""));
        ASSERT_EQ(sites.count(istat), 1U);
        const auto& [lon, lat] = sites[istat];
        const SiteOutput typedSite = computer.Calcola(typed(lon, lat));
        EXPECT_EQ(typedSite.source, ValueSource::Island);
        EXPECT_NE(group.find(typedSite.islandGroup), std::string::npos) << typedSite.islandGroup;
        const bool sardinian =
            rows->field("Isola")->toText().value_or("").rfind("Sardegna", 0) == 0;
        if (sardinian) {
            const SiteOutput chosen = computer.Calcola(typed(lon, lat, "Sardegna"));
            EXPECT_EQ(chosen.source, ValueSource::Region);
            EXPECT_EQ(chosen.agG, typedSite.agG) << "group A equals the Sardinian values";
        }
        ++count;
    }
    EXPECT_EQ(count, 397);
}

} // namespace
} // namespace velmaro::engine
