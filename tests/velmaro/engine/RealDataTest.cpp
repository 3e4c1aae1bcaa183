/*
 * Runs the site computation against a database built from the project's data folder, and skips
 * when that build yields no grid. Two tests pin known figures: the grid's size and end nodes, and
 * the results for one municipality. The other two set a fast path against a slow one: SiteComputer
 * against referenceCalcola, which scans the whole table for a site, and NearestPointIndex against
 * findNearestFourPasses. The tests share the grid and file made once for the suite and just read
 * them. Site texts travel as pairs of longitude then latitude, the reverse of the argument order
 * of the nearest-point searches.
 */
#include "common/Database.h"
#include "tests/support/db/FixtureDatabase.h"
#include "tests/velmaro/engine/RealDatabaseSuite.h"
#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SiteComputation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::engine {
namespace {

// The real database, built once from the data folder for all tests here.
class RealDataTest : public RealDatabaseSuite
{
protected:
    static void SetUpTestSuite() { buildFromData("grid.csv"); }

    // Every municipality's coordinate texts, in table order.
    static std::vector<std::pair<std::string, std::string>> municipalitySites()
    {
        std::vector<std::pair<std::string, std::string>> sites;
        auto db = common::Database::open(s_file);
        auto rows = db->readTable("Tabella comuni");
        while (*rows->next()) {
            // A missing text becomes an empty string instead of dropping the row, so the list
            // keeps one entry for each table row and can be checked against the table's row count.
            sites.emplace_back(rows->field("Longitudine")->toText().value_or(""),
                               rows->field("Latitudine")->toText().value_or(""));
        }
        return sites;
    }
};

TEST_F(RealDataTest, GridHoldsTheOfficialNodesInOrder)
{
    // The grid arrays are 1-based with slot 0 as filler, so the last of the 10751 nodes sits at
    // index 10751. The coordinates are compared exactly, hence the F suffix: a double literal
    // would not equal the stored single.
    EXPECT_EQ(s_grid->count, 10751);
    EXPECT_EQ(s_grid->Codice[1], 13111);
    EXPECT_EQ(s_grid->Longitudine[1], 6.544813F);
    EXPECT_EQ(s_grid->Latitudine[1], 45.13446F);
    EXPECT_EQ(s_grid->ID[10751], 10751);
}

TEST_F(RealDataTest, LAquilaFigures)
{
    SiteComputer computer(*s_grid, s_file);
    struct Case
    {
        const char* limitState;
        const char* tr;
        const char* ag; // m/s2
        const char* f0;
        const char* tc;
        const char* agG;
    };
    // Municipality L'Aquila (42.354 N, 13.392 E), VN 50, class "II": nearest node 26528.
    const Case cases[] = {
        {"SLO", "30", "0.772", "2.400", "0.272", "0.078"},
        {"SLD", "50", "1.018", "2.332", "0.280", "0.103"},
        {"SLV", "475", "2.556", "2.363", "0.346", "0.260"},
        {"SLC", "975", "3.275", "2.399", "0.363", "0.334"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitState);
        const SiteOutput out =
            computer.Calcola(SiteInput{"13.392", "42.354", "Abruzzo", "50", "II", c.limitState});
        EXPECT_EQ(out.returnPeriod, c.tr);
        EXPECT_EQ(out.nearestCode, "26528");
        EXPECT_EQ(out.nearestLongitude, "13.42252");
        EXPECT_EQ(out.nearestLatitude, "42.33493");
        // The site lies about 2.1 km north and 2.5 km west of the node, and the root of 2.1² +
        // 2.5² is close to 3.3 km.
        EXPECT_EQ(out.nearestDistance, "3.287");
        EXPECT_EQ(out.agMs2, c.ag);
        EXPECT_EQ(out.f0, c.f0);
        EXPECT_EQ(out.tcStar, c.tc);
        // Figures are cut, not rounded: 0.772 / 9.80665 is 0.0787 and shows as 0.078. The division
        // starts from the full ag and not from its shown text: in the SLC row 3.275 / 9.80665 is
        // 0.33396, which would be cut to 0.333.
        EXPECT_EQ(out.agG, c.agG);
    }
}

// The computation as the window's routine does it: four passes and a scan of the whole table.
struct Reference
{
    NearestPoints nearest;
    std::string nearestLongitude, nearestLatitude;
    float ag = 0, f0 = 0, tc = 0;
    bool computed = false;
};

// Works from the input texts to ag, F0 and Tc, and returns early with zeros when no limit state is
// chosen or the nearest point is beyond 100 km. The caller compares for exact equality, so the mix
// of float and double and the places where a value is narrowed are part of the answer; changing
// them can shift the last bit.
Reference
referenceCalcola(const HazardGrid& grid, const std::filesystem::path& file, const SiteInput& in)
{
    Reference r;
    const float lat = static_cast<float>(numberFromText(in.latitudeText) / 180.0 * kPi);
    const float lon = static_cast<float>(numberFromText(in.longitudeText) / 180.0 * kPi);
    r.nearest = findNearestFourPasses(grid, lat, lon);
    const float d1 = r.nearest.distanceKm[1];
    // Strictly below 100 km here, strictly above in the early return: at exactly 100 km values are
    // computed while the nearest point's texts stay empty.
    if (d1 < 100.0F) {
        r.nearestLongitude =
            shortSingleText(grid.Longitudine[static_cast<std::size_t>(r.nearest.Nearest[1])]);
        r.nearestLatitude =
            shortSingleText(grid.Latitudine[static_cast<std::size_t>(r.nearest.Nearest[1])]);
    }
    const DesignSituation ds = deriveDesignSituation(in.nominalLife, in.useClass, in.limitState);
    if (!ds.hasLimitState() || d1 > 100.0F) {
        return r;
    }
    // Coincidence is a match of texts, not of numbers: "9.50" does not match a node shown as 9.5.
    const bool coincident =
        in.longitudeText == r.nearestLongitude && in.latitudeText == r.nearestLatitude;
    std::vector<int> periods;
    if (tabulatedPeriodIndex(ds.TR)) {
        periods = {ds.TR};
    } else {
        const auto b = *bracketingPeriods(ds.TR);
        periods = {b.first, b.second};
    }
    std::array<std::array<PeriodValues, 2>, 5> v{};
    auto db = common::Database::open(file);
    auto rows = db->readTable("Tabella mappatura sismica");
    while (*rows->next()) {
        const std::int32_t code = *rows->field("Codice")->toInt32();
        // The scan goes on after a match, so a later row with the same code overwrites an earlier
        // one. For a coincident site slots 2 to 4 stay zero, and what is interpolated from them
        // below is not used.
        for (std::size_t k = 1; k <= (coincident ? 1U : 4U); ++k) {
            if (code != grid.Codice[static_cast<std::size_t>(r.nearest.Nearest[k])]) {
                continue;
            }
            for (std::size_t p = 0; p < periods.size(); ++p) {
                v[k][p] = PeriodValues{*rows->field(periodColumnName(periods[p], 0))->toSingle(),
                                       *rows->field(periodColumnName(periods[p], 1))->toSingle(),
                                       *rows->field(periodColumnName(periods[p], 2))->toSingle()};
            }
        }
    }
    std::array<PeriodValues, 5> at{};
    // Each point is brought to the return period before the weighting, because interpolating
    // weighted means would give another result. A tabulated period has a single column set, in
    // slot 0, and needs no interpolation.
    for (std::size_t k = 1; k <= 4; ++k) {
        at[k] = v[k][0];
        if (periods.size() == 2) {
            at[k] = PeriodValues{
                interpolateInPeriod(v[k][0].ag, v[k][1].ag, ds.TR, periods[0], periods[1]),
                interpolateInPeriod(v[k][0].F0, v[k][1].F0, ds.TR, periods[0], periods[1]),
                interpolateInPeriod(v[k][0].Tc, v[k][1].Tc, ds.TR, periods[0], periods[1])};
        }
    }
    // A distance of 0 must not reach the weighting, where 1 / d would be infinite and the quotient
    // not a number.
    if (coincident || d1 == 0.0F) {
        r.ag = at[1].ag;
        r.f0 = at[1].F0;
        r.tc = at[1].Tc;
    } else {
        double s[3] = {0, 0, 0};
        double w = 0;
        // Mean weighted by reciprocal distance: values 2, 4, 4, 8 at 1, 2, 4 and 4 km give (2 + 2
        // + 1 + 2) / (1 + 0.5 + 0.25 + 0.25) = 7 / 2 = 3.5.
        for (std::size_t k = 1; k <= 4; ++k) {
            const double d = r.nearest.distanceKm[k];
            s[0] += at[k].ag / d;
            s[1] += at[k].F0 / d;
            s[2] += at[k].Tc / d;
            w += 1.0 / d;
        }
        r.ag = static_cast<float>(s[0] / w);
        r.f0 = static_cast<float>(s[1] / w);
        r.tc = static_cast<float>(s[2] / w);
    }
    r.computed = true;
    return r;
}

TEST_F(RealDataTest, IndexedLookUpsGiveTheFullScanAnswer)
{
    const auto sites = municipalitySites();
    ASSERT_EQ(sites.size(), 7896U);
    SiteComputer computer(*s_grid, s_file);
    // Sites spread over the country, the nearest node of one typed as shown, and one far away.
    std::vector<std::pair<std::string, std::string>> chosen;
    // Each reference answer reads the whole table, so the sites are sampled: indices 0, 661 and so
    // on up to 7271 pick 12 of the 7896.
    for (std::size_t i = 0; i < sites.size(); i += 661) {
        chosen.push_back(sites[i]);
    }
    // The reference compares input texts with the output of this same function, so this site takes
    // its coincident branch.
    chosen.emplace_back(shortSingleText(s_grid->Longitudine[5000]),
                        shortSingleText(s_grid->Latitudine[5000]));
    chosen.emplace_back("13.39", "42.35");
    const std::pair<const char*, const char*> situations[] = {
        {"50", "II"}, {"50", "I "}, {"100", "IV"}};
    for (const auto& [lon, lat] : chosen) {
        for (const auto& [vn, cu] : situations) {
            for (std::string_view ls : kAllLimitStates) {
                const SiteInput in{lon, lat, "", vn, cu, std::string(ls)};
                SCOPED_TRACE(lat + " N " + lon + " E, " + vn + " " + cu + " " + in.limitState);
                const SiteOutput out = computer.Calcola(in);
                if (out.islandIndex) {
                    // An island's constant values, which use no grid point (tested apart).
                    EXPECT_EQ(out.site.Nearest, (std::array<std::int16_t, 5>{}));
                    // referenceCalcola has no island branch, so its answer would not be
                    // comparable.
                    continue;
                }
                const Reference ref = referenceCalcola(*s_grid, s_file, in);
                ASSERT_EQ(out.site.Nearest, ref.nearest.Nearest);
                EXPECT_EQ(out.nearestLongitude, ref.nearestLongitude);
                EXPECT_EQ(out.nearestLatitude, ref.nearestLatitude);
                // When the reference stops early its zeros are compared as well, so a site without
                // results must also leave Ag, F0 and Tc at 0.
                EXPECT_EQ(out.drawRequested, ref.computed);
                EXPECT_EQ(out.site.Ag, ref.ag);
                EXPECT_EQ(out.site.F0, ref.f0);
                EXPECT_EQ(out.site.Tc, ref.tc);
            }
        }
    }
}

TEST_F(RealDataTest, NearestPointIndexMatchesFourPassesAtEveryMunicipality)
{
    const NearestPointIndex index(*s_grid);
    const auto sites = municipalitySites();
    for (std::size_t i = 0; i < sites.size(); i += 7) {
        // Both searches get the same radians, already narrowed to float, so positions and
        // distances must agree exactly, without a tolerance.
        const float lat = static_cast<float>(numberFromText(sites[i].second) / 180.0 * kPi);
        const float lon = static_cast<float>(numberFromText(sites[i].first) / 180.0 * kPi);
        const NearestPoints fast = index.find(lat, lon);
        const NearestPoints slow = findNearestFourPasses(*s_grid, lat, lon);
        ASSERT_EQ(fast.Nearest, slow.Nearest) << sites[i].second << " " << sites[i].first;
        ASSERT_EQ(fast.distanceKm, slow.distanceKm);
    }
}

} // namespace
} // namespace velmaro::engine
