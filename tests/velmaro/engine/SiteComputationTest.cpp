/*
 * Tests the site computation from input texts to shown figures on small databases whose expected
 * values can be worked out by hand. SiteComputationTest builds a nine-node lattice for each test,
 * loads it as the grid and hands grid and file path to a SiteComputer; HandGridTest writes its own
 * rows for data the lattice cannot express. The grid sits in memory and yields the nearest points,
 * while the spectral values come from the file when a run needs them. That split is why a run can
 * show the nearest point and still report a database error.
 */
#include "velmaro/engine/SiteComputation.h"

#include "tests/support/db/FixtureDatabase.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SpectralSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmaro::engine {
namespace {

using namespace test_support;

// Nine nodes 0.5 degrees apart around 45.5 N, 9.5 E, codes 101..109 row by row from the south
// west; node k has ag 0.5 k at 475 years (rising with the period), F0 2.4 + k/100, Tc 0.25 + k/100.
FixtureData latticeData()
{
    // k runs along each row: 1 to 3 at latitude 45, 4 to 6 at 45.5, 7 to 9 at 46. Node 5 is
    // therefore the centre, with code 105 and ag 0.5 * 5 = 2.5 at 475 years.
    FixtureData data;
    int k = 0;
    for (const char* lat : {"45", "45.5", "46"}) {
        for (const char* lon : {"9", "9.5", "10"}) {
            ++k;
            data.grid.push_back(GridNode{100 + k, lon, lat,
                                         risingValues(0.5 * k, 2.4 + k / 100.0, 0.25 + k / 100.0)});
        }
    }
    data.regions = {{"Lombardia"}};
    data.provinces = {{"Milano", "MI", 1}};
    data.municipalities = {{"Milano", "45.4642", "9.19", 1}};
    return data;
}

// Longitude comes first. The defaults (nominal life 50, class "II", SLV) lead to a return period
// of 475 years, and the empty region keeps the fixed Sardegna values out of play.
SiteInput site(std::string lon, std::string lat, std::string cu = "II", std::string ls = "SLV")
{
    return SiteInput{std::move(lon), std::move(lat), "", "50", std::move(cu), std::move(ls)};
}

// The expected value of node k's column at one period index (0..8), as the fixture wrote it.
float nodeValue(int k, std::size_t period, int parameter)
{
    // The columns lie in threes, one triple per period: parameter 0 is ag, 1 is F0 and 2 is Tc.
    // Period index 6 is 475 years, so its ag is v[6 * 3 + 0] = v[18]. The cast gives the single
    // precision in which results are compared.
    const PeriodColumns v = risingValues(0.5 * k, 2.4 + k / 100.0, 0.25 + k / 100.0);
    return static_cast<float>(v[period * 3 + static_cast<std::size_t>(parameter)]);
}

// Covers the four result texts and the draw flag. The design situation and the nearest point can
// be filled even when a run has no results, so each test checks those itself.
void expectNoResults(const SiteOutput& out)
{
    for (const std::string* t : {&out.agMs2, &out.f0, &out.tcStar, &out.agG}) {
        EXPECT_EQ(*t, "");
    }
    EXPECT_FALSE(out.drawRequested);
}

class SiteComputationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The assertions here are fatal, so a fixture that cannot be built or loaded ends the test
        // before its body runs into misleading mismatches.
        auto built = buildFixtureDatabase(m_folder.path(), latticeData());
        ASSERT_TRUE(built.has_value()) << built.error().detail;
        m_file = *built;
        m_grid = loadHazardGrid(m_file);
        ASSERT_EQ(m_grid.count, 9);
    }

    TempFolder m_folder;
    std::filesystem::path m_file;
    HazardGrid m_grid;
};

TEST_F(SiteComputationTest, CoincidentSiteTakesTheNearestPointsValues)
{
    SiteComputer computer(m_grid, m_file);
    const SiteOutput out = computer.Calcola(site("9.5", "45.5"));
    EXPECT_EQ(out.referencePeriod, "50");
    EXPECT_EQ(out.exceedanceProbability, "10%");
    // The reference period of 50 years and the probability of 10% give 50 / -ln(1 - 0.10) = 474.6,
    // rounded to 475.
    EXPECT_EQ(out.returnPeriod, "475");
    EXPECT_EQ(out.nearestCode, "105");
    EXPECT_EQ(out.nearestLongitude, "9.5");
    EXPECT_EQ(out.nearestLatitude, "45.5");
    EXPECT_EQ(out.site.Nearest[1], 5);
    EXPECT_EQ(out.site.Ag, 2.5F);
    EXPECT_EQ(out.agMs2, "2.451"); // 2.5 tenths of g in m/s2, cut
    // Node 5 was built with 2.45 for F0 and 0.30 for Tc; they read 2.510 and 0.306 here because
    // risingValues raises these columns with the period too.
    EXPECT_EQ(out.f0, "2.510");
    EXPECT_EQ(out.tcStar, "0.306");
    EXPECT_EQ(out.agG, "0.250");
    EXPECT_TRUE(out.drawRequested);
    EXPECT_FALSE(out.databaseError.has_value());

    // One more trailing zero is no longer the shown text: weighted, yet (nearly) point 1's values.
    const SiteOutput padded = computer.Calcola(site("9.50", "45.5"));
    EXPECT_EQ(padded.nearestLongitude, "9.5");
    // Point 1 is at practically no distance, so its weight 1 / d swamps the other three, which are
    // tens of kilometres away. The tolerance allows for the little they add.
    EXPECT_NEAR(padded.site.Ag, 2.5F, 1e-4F);
    EXPECT_EQ(padded.agMs2, out.agMs2);
}

TEST_F(SiteComputationTest, NonCoincidentSiteWeighsFourPointsByReciprocalDistance)
{
    SiteComputer computer(m_grid, m_file);
    for (const char* ls : {"SLV", "SLC"}) { // 475 years is tabulated, 975 as well
        SCOPED_TRACE(ls);
        const SiteOutput out = computer.Calcola(site("9.3", "45.2", "II", ls));
        // Slot 0 of Nearest is unused, so the copy starts at slot 1. A set is used because the
        // order of the four is not the point here, and a point found twice would make it too
        // small.
        const std::set<int> nearest(out.site.Nearest.begin() + 1, out.site.Nearest.end());
        EXPECT_EQ(nearest, (std::set<int>{1, 2, 4, 5}));
        const std::size_t period = std::string(ls) == "SLV" ? 6 : 7;
        double sum = 0.0;
        double weights = 0.0;
        // For SLV the nodes 2, 1, 5 and 4 lie at about 27, 32, 37 and 41 km with ag 1.0, 0.5, 2.5
        // and 2.0, which gives a mean of about 1.42.
        for (std::size_t k = 1; k <= 4; ++k) {
            const double d = out.distanceKm[k];
            sum += nodeValue(out.site.Nearest[k], period, 0) / d;
            weights += 1.0 / d;
        }
        // Exact equality holds because the sums are kept in double and narrowed once at the end;
        // rounding in between could change the last bit.
        EXPECT_EQ(out.site.Ag, static_cast<float>(sum / weights));
        EXPECT_EQ(out.nearestDistance, StrFA(out.distanceKm[1]));
        EXPECT_TRUE(out.drawRequested);
    }
}

TEST_F(SiteComputationTest, PeriodBetweenTabulatedOnesInterpolatesOnLogScales)
{
    SiteComputer computer(m_grid, m_file);
    // VN 50, class "I ", SLV: 332 years, between the 201 and 475 columns.
    const SiteOutput out = computer.Calcola(site("9.5", "45.5", "I ", "SLV"));
    // Class "I " lowers the reference period to 35 years, and 35 / -ln(0.9) = 332.2. The check is
    // fatal since the expected value below has 332 built in.
    ASSERT_EQ(out.returnPeriod, "332");
    for (int parameter = 0; parameter < 3; ++parameter) {
        SCOPED_TRACE(parameter);
        const float p1 = nodeValue(5, 5, parameter);
        const float p2 = nodeValue(5, 6, parameter);
        // A straight line between the two periods on log-log axes. The ratio p2 / p1 is formed in
        // float before it is widened, which matters for the last digits. With p1 = 1 and p2 = 4
        // the result would be about 2.25, where a linear step gives 2.43.
        const double expected =
            std::pow(10.0, std::log10(p1)
                               + std::log10(static_cast<double>(p2 / p1))
                                     * std::log10(332.0 / 201.0) / std::log10(475.0 / 201.0));
        const float got =
            parameter == 0 ? out.site.Ag : (parameter == 1 ? out.site.F0 : out.site.Tc);
        EXPECT_FLOAT_EQ(got, static_cast<float>(expected));
        // The fixture's columns rise with the period, so the value must lie strictly between its
        // neighbours; this also catches the use of a wrong pair of columns.
        EXPECT_GT(got, p1);
        EXPECT_LT(got, p2);
    }
    // Equal values at both periods give that value at every period between.
    EXPECT_EQ(interpolateInPeriod(0.5F, 0.5F, 332, 201, 475), 0.5F);
    // The comparison is exact, so a result that passed through log10 and pow and came back one bit
    // off would fail.
    EXPECT_EQ(interpolateInPeriod(2.61F, 2.61F, 40, 30, 50), 2.61F);
}

TEST_F(SiteComputationTest, FarSiteShowsOnlyTheDesignSituationOutsideSardegna)
{
    SiteComputer computer(m_grid, m_file);
    SiteInput far = site("9.5", "47.5"); // 1.5 degrees north of the last row, about 167 km
    const SiteOutput out = computer.Calcola(far);
    EXPECT_EQ(out.referencePeriod, "50");
    EXPECT_EQ(out.returnPeriod, "475");
    for (const std::string* t :
         {&out.nearestCode, &out.nearestLongitude, &out.nearestLatitude, &out.nearestDistance}) {
        EXPECT_EQ(*t, "");
    }
    expectNoResults(out);
    EXPECT_EQ(out.site.Nearest[1], 8); // the points are still found

    // Empty boxes, as at start-up, are the site (0, 0): far from every point.
    const SiteOutput start = computer.Calcola(site("", ""));
    // Two empty boxes count as zeros, whereas one empty box beside a filled one is an invalid
    // coordinate, as EveryEmptyResultSaysWhy shows.
    EXPECT_EQ(start.site.SiteLatitude, 0.0F);
    EXPECT_EQ(start.returnPeriod, "475");
    EXPECT_EQ(start.nearestCode, "");
    expectNoResults(start);

    // The same far site now has results, since the region text alone selects the fixed values: 0.5
    // tenths of g at 475 years, shown as 0.490 m/s2 and 0.050 g.
    far.regionText = "Sardegna";
    const SiteOutput sardegna = computer.Calcola(far);
    EXPECT_EQ(sardegna.nearestCode, "");
    EXPECT_EQ(sardegna.agMs2, "0.490");
    EXPECT_EQ(sardegna.f0, "2.880");
    EXPECT_EQ(sardegna.tcStar, "0.340");
    EXPECT_EQ(sardegna.agG, "0.050");
    EXPECT_TRUE(sardegna.drawRequested);
}

TEST_F(SiteComputationTest, SardegnaTakesTheFixedValuesWhereverTheSiteLies)
{
    SiteComputer computer(m_grid, m_file);
    SiteInput input = site("9.5", "45.5", "II", "SLD"); // 50 years
    input.regionText = "Sardegna";
    const SiteOutput tr50 = computer.Calcola(input);
    EXPECT_EQ(tr50.nearestCode, "105"); // the nearest point is still shown
    // The site sits on node 5, whose own values would apply without the region. The fixed 0.235
    // tenths of g is 0.0235 g, cut to 0.023.
    EXPECT_EQ(tr50.site.Ag, 0.235F);
    EXPECT_EQ(tr50.agMs2, "0.230");
    EXPECT_EQ(tr50.f0, "2.670");
    EXPECT_EQ(tr50.tcStar, "0.296");
    EXPECT_EQ(tr50.agG, "0.023");

    input.useClass = "I "; // 35 years, between the rows of 30 and 50
    const SiteOutput tr35 = computer.Calcola(input);
    ASSERT_EQ(tr35.returnPeriod, "35");
    // The fixed table is interpolated by the same log-log rule as the grid: 0.186 at 30 years and
    // 0.235 at 50 give about 0.1996 at 35.
    const double ag = std::pow(10.0, std::log10(0.186F)
                                         + std::log10(static_cast<double>(0.235F / 0.186F))
                                               * std::log10(35.0 / 30.0) / std::log10(50.0 / 30.0));
    EXPECT_FLOAT_EQ(tr35.site.Ag, static_cast<float>(ag));
    EXPECT_EQ(tr35.site.Ag, sardegnaValues(35).ag);

    input.regionText = "sardegna"; // compared exactly
    // A region text that does not match leads to the ordinary grid values, the same as an empty
    // region.
    EXPECT_EQ(computer.Calcola(input).site.Ag,
              computer.Calcola(site("9.5", "45.5", "I ", "SLD")).site.Ag);
}

TEST_F(SiteComputationTest, NoLimitStateStopsAfterTheDesignSituation)
{
    SiteComputer computer(m_grid, m_file);
    const SiteOutput out = computer.Calcola(site("9.5", "45.5", "II", ""));
    // The reference period needs just the nominal life and the class, so it is filled; the
    // probability and the return period depend on the limit state and stay empty.
    EXPECT_EQ(out.referencePeriod, "50");
    EXPECT_EQ(out.exceedanceProbability, "");
    EXPECT_EQ(out.returnPeriod, "");
    EXPECT_EQ(out.nearestCode, "105"); // the nearest point within 100 km is still shown
    expectNoResults(out);
}

TEST_F(SiteComputationTest, DatabaseFailuresEndTheRunWithoutResults)
{
    // Construction accepts a path without a file; the failure surfaces in Calcola. The nearest
    // code is still known because it comes from m_grid.
    SiteComputer computer(m_grid, m_folder.file("gone.mdb"));
    const SiteOutput out = computer.Calcola(site("9.5", "45.5"));
    EXPECT_EQ(out.nearestCode, "105");
    expectNoResults(out);
    ASSERT_TRUE(out.databaseError.has_value());
    EXPECT_EQ(out.databaseError->code, common::ErrorCode::NotFound);
    EXPECT_EQ(out.site.Ag, 0.0F);

    // A database of other codes (the file replaced by a foreign one) has no values for the point.
    FixtureData other = latticeData();
    for (GridNode& node : other.grid) {
        // The codes become 1101 to 1109, so code 105, found through m_grid, has no row in this
        // file. The run reports NotFound, the same code as for a missing file.
        node.id += 1000;
    }
    TempFolder otherFolder;
    auto otherFile = buildFixtureDatabase(otherFolder.path(), other);
    ASSERT_TRUE(otherFile.has_value());
    SiteComputer foreign(m_grid, *otherFile);
    const SiteOutput missing = foreign.Calcola(site("9.5", "45.5"));
    expectNoResults(missing);
    ASSERT_TRUE(missing.databaseError.has_value());
    EXPECT_EQ(missing.databaseError->code, common::ErrorCode::NotFound);
}

TEST_F(SiteComputationTest, EveryEmptyResultSaysWhy)
{
    SiteComputer computer(m_grid, m_file);
    SiteComputer gone(m_grid, m_folder.file("gone.mdb"));
    struct Case
    {
        const char* why;
        // A reference lets each row pick its computer, and the const array does not make the
        // referenced object const.
        SiteComputer& computer;
        SiteInput input;
        EmptyReason reason;
        std::string note;
    };
    const Case cases[] = {
        {"values shown", computer, site("9.3", "45.2"), EmptyReason::None, ""},
        {"a typo", computer, site("9.3", "abc"), EmptyReason::InvalidCoordinate,
         "Coordinata non valida: la latitudine non è un angolo (es. 42.354, 42,354 o "
         "42°21'14\")"},
        {"longitude left empty", computer, site("", "45.2"), EmptyReason::InvalidCoordinate,
         "Coordinata non valida: manca la longitudine"},
        {"latitude beyond the pole", computer, site("-200", "95"), EmptyReason::InvalidCoordinate,
         "Coordinata non valida: la latitudine va da -90° a 90°, primi e secondi sotto 60"},
        {"a site in Germany", computer, site("11.58", "48.14"), EmptyReason::OutsideGrid,
         "Nessun nodo del reticolo entro 100 km: il sito è fuori dal territorio coperto"},
        {"no limit state", computer, site("9.3", "45.2", "II", ""), EmptyReason::NoLimitState,
         "Nessuno stato limite scelto"},
        {"no database file", gone, site("9.3", "45.2"), EmptyReason::DatabaseUnreadable,
         "Database non leggibile: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const SiteOutput out = c.computer.Calcola(c.input);
        EXPECT_EQ(out.emptyReason, c.reason);
        const std::string note = emptyResultNote(out);
        // Just the start of the note is compared, because the text for an unreadable database goes
        // on after the colon. For the row without a note this line proves nothing; the next one
        // does.
        EXPECT_EQ(note.substr(0, c.note.size()), c.note);
        EXPECT_EQ(note.empty(), c.reason == EmptyReason::None);
        EXPECT_EQ(out.agMs2.empty(), c.reason != EmptyReason::None);
        if (c.reason == EmptyReason::InvalidCoordinate) {
            EXPECT_EQ(out.nearestCode, ""); // no site, so no nearest point either
            // Position 0 means that no point was looked up. A site outside the grid differs: its
            // points are found, and they are merely too far away to use.
            EXPECT_EQ(out.site.Nearest[1], 0);
            EXPECT_FALSE(out.drawRequested);
        }
    }
}

TEST_F(SiteComputationTest, CommaAndDmsTextsGiveTheSiteOfTheirPointForm)
{
    SiteComputer computer(m_grid, m_file);
    const SiteOutput point = computer.Calcola(site("9.3", "45.2"));
    const SiteOutput comma = computer.Calcola(site("9,3", "45,2"));
    EXPECT_EQ(comma.site.Ag, point.site.Ag);
    EXPECT_EQ(comma.agMs2, point.agMs2);
    // 18 minutes are 18 / 60 = 0.3 degrees and 12 minutes are 0.2, so these texts name the site
    // 9.3, 45.2 again.
    const SiteOutput dms = computer.Calcola(site("9°18'", "45 12 N"));
    EXPECT_EQ(dms.site.Nearest, point.site.Nearest);
    EXPECT_EQ(dms.nearestDistance, point.nearestDistance);

    // A comma form of the shown point is the point itself, as its "." form is.
    const SiteOutput coincident = computer.Calcola(site("9,5", "45,5"));
    // Exactly 2.5 shows that node 5 supplied the value alone, so the coincidence test must accept
    // the comma form although the shown text has a point.
    EXPECT_EQ(coincident.site.Ag, 2.5F);
    EXPECT_EQ(coincident.agMs2, "2.451");
}

TEST_F(SiteComputationTest, Wgs84SitesAreConvertedToEd50BeforeTheLookUp)
{
    SiteComputer computer(m_grid, m_file);
    SiteInput input = site("9.5", "45.5");
    const SiteOutput ed50 = computer.Calcola(input);
    EXPECT_EQ(ed50.datum, Datum::Ed50);
    EXPECT_FALSE(ed50.convertedSite.has_value());
    EXPECT_EQ(datumDescription(ed50), "ED50 (reticolo)");

    input.datum = Datum::Wgs84;
    const SiteOutput wgs84 = computer.Calcola(input);
    ASSERT_TRUE(wgs84.convertedSite.has_value());
    auto converter = DatumConverter::create();
    ASSERT_TRUE(converter.has_value());
    // GeoDegrees takes latitude first, the reverse of site(). The result is dereferenced without a
    // check, since the converter is known to exist by now.
    const GeoDegrees expected = *(*converter)->wgs84ToEd50({45.5, 9.5});
    EXPECT_EQ(wgs84.convertedSite->latitude, expected.latitude);
    // SiteLatitude is in radians and single precision, and must come from the converted degrees
    // rather than from the typed text.
    EXPECT_EQ(wgs84.site.SiteLatitude, static_cast<float>(expected.latitude / 180.0 * kPi));
    // About 100 m from the node, so no longer the node itself, yet nearest to it.
    EXPECT_EQ(wgs84.nearestCode, "105");
    EXPECT_NE(wgs84.nearestDistance, "0");
    // With the site moved off the node, the other three points enter the weighted mean and change
    // ag.
    EXPECT_NE(wgs84.site.Ag, ed50.site.Ag);
    EXPECT_EQ(datumDescription(wgs84),
              "WGS84 (GPS, mappe web), in ED50: " + convertedDegreesText(expected.latitude) + ", "
                  + convertedDegreesText(expected.longitude));

    // Back to ED50 with the same texts: the datum is part of what decides the site.
    input.datum = Datum::Ed50;
    EXPECT_EQ(computer.Calcola(input).site.Ag, ed50.site.Ag);
}

TEST_F(SiteComputationTest, ReplacedDatabaseIsReadByTheNextRun)
{
    SiteComputer computer(m_grid, m_file);
    EXPECT_EQ(computer.Calcola(site("9.5", "45.5")).site.Ag, 2.5F);

    // Renamed into place, as the live update does: another file at the same path.
    FixtureData doubled = latticeData();
    for (GridNode& node : doubled.grid) {
        node.values[18] *= 2.0; // ag at 475 years
    }
    TempFolder next;
    auto nextFile = buildFixtureDatabase(next.path(), doubled);
    ASSERT_TRUE(nextFile.has_value());
    // Both folders must be on one file system, since a rename cannot cross to another; this
    // overload throws if it fails.
    std::filesystem::rename(*nextFile, m_file);
    // The computer still works with the grid loaded in SetUp. The nodes did not move, so just the
    // values had to be read again: 2.5 * 2 = 5.
    EXPECT_EQ(computer.Calcola(site("9.5", "45.5")).site.Ag, 5.0F);

    // Rewritten in place: the same file, changed content.
    ASSERT_TRUE(runSql(m_file, "UPDATE \"Tabella mappatura sismica\" SET \"TR475 Ag\" = 1.25 "
                               "WHERE Codice = 105;")
                    .has_value());
    // Code 105 is node 5. Here the path still leads to the same file, so noticing a swapped file
    // would not be enough; the change of content has to be noticed too.
    EXPECT_EQ(computer.Calcola(site("9.5", "45.5")).site.Ag, 1.25F);
}

TEST_F(SiteComputationTest, UnchangedDatabaseIsReadOnce)
{
    SpectralSource source(m_file);
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(source.current().has_value());
    }
    // Three requests, one reading: the source has to recognise an unchanged file without reading
    // its table again.
    EXPECT_EQ(source.readCount(), 1);
    ASSERT_TRUE(
        runSql(m_file, "UPDATE \"Tabella mappatura sismica\" SET \"TR30 Ag\" = 9;").has_value());
    auto table = source.current();
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(source.readCount(), 2);
    // The arguments are the node's code and the period index; index 0 is the 30-year period that
    // the update changed.
    EXPECT_EQ((*table)->values(101, 0)->ag, 9.0F);
}

// A batch checks its database once: the computers of its threads keep the reading (or the
// failure) of the moment they were made, whatever happens to the file afterwards.
TEST_F(SiteComputationTest, FixedReadingIgnoresLaterChangesOfTheFile)
{
    SiteComputer computer(m_grid, m_file);
    // Made before the update, so its reading holds 2.5 for node 5. The plain computer follows the
    // file and sees 1.25.
    const std::unique_ptr<SiteComputer> fixed = SiteComputer::withFixedReadingOf(computer);
    ASSERT_TRUE(runSql(m_file, "UPDATE \"Tabella mappatura sismica\" SET \"TR475 Ag\" = 1.25;")
                    .has_value());
    EXPECT_EQ(fixed->Calcola(site("9.5", "45.5")).site.Ag, 2.5F);
    EXPECT_EQ(computer.Calcola(site("9.5", "45.5")).site.Ag, 1.25F);

    std::filesystem::remove(m_file);
    EXPECT_EQ(fixed->Calcola(site("9.5", "45.5")).site.Ag, 2.5F);
    // The plain computer had read the file before it was removed, yet the copy made now holds a
    // failure: an earlier reading does not stand in for a file that is gone.
    const std::unique_ptr<SiteComputer> fixedFailure = SiteComputer::withFixedReadingOf(computer);
    const SiteOutput missing = fixedFailure->Calcola(site("9.5", "45.5"));
    ASSERT_TRUE(missing.databaseError.has_value());
    EXPECT_EQ(missing.databaseError->code, common::ErrorCode::NotFound);
    EXPECT_EQ(missing.agMs2, "");
    // The path leads to a file once more, but the stored failure stays, so a batch cannot get
    // different answers on different threads.
    ASSERT_TRUE(runSql(m_file, gridTableSql()).has_value());
    EXPECT_TRUE(fixedFailure->Calcola(site("9.5", "45.5")).databaseError.has_value());
}

// A grid table written by hand: duplicates, a missing column, an empty grid, exactly 100 km.
class HandGridTest : public testing::Test
{
protected:
    // Each call writes a new numbered file, so one test can hold several databases side by side.
    // The check is not fatal because a fatal assertion cannot be used in a function that returns a
    // value.
    std::filesystem::path write(const std::string& rows, const std::string& table = gridTableSql())
    {
        auto file = m_folder.file("Database" + std::to_string(++m_count) + ".mdb");
        EXPECT_TRUE(runSql(file, table + rows).has_value());
        return file;
    }
    // Takes latitude before longitude, while GridNode stores longitude first. flatValues gives the
    // same figures at each period, so a test that needs a change with the period sets the columns
    // itself.
    static GridNode node(int code, float lat, float lon, double ag)
    {
        return GridNode{code, numberText(lon), numberText(lat), flatValues(ag, 2.5, 0.3)};
    }

    TempFolder m_folder;
    int m_count = 0;
};

TEST_F(HandGridTest, LastRowOfADuplicatedCodeSuppliesTheValues)
{
    const auto file =
        write(gridRowSql(1, node(7, 45.0F, 9.0F, 1.0)) + gridRowSql(2, node(8, 45.5F, 9.0F, 3.0))
              + gridRowSql(3, node(7, 50.0F, 20.0F, 2.0)));
    const HazardGrid grid = loadHazardGrid(file);
    // Rows sharing a code remain separate points of the grid; it is the values that are looked up
    // by code.
    ASSERT_EQ(grid.count, 3);
    SiteComputer computer(grid, file);
    const SiteOutput out = computer.Calcola(site("9", "45"));
    EXPECT_EQ(out.nearestCode, "7");
    EXPECT_EQ(out.site.Nearest[1], 1);
    // The nearest point is the first row, at 45 N 9 E, with ag 1.0 of its own. The value 2.0 comes
    // from the third row, which lies far away but has the same code 7 and comes last.
    EXPECT_EQ(out.site.Ag, 2.0F);
    EXPECT_EQ(out.agG, "0.200");

    // A later duplicate lacking a value (null, not a number) keeps the earlier row's value.
    std::array<std::string, 27> values;
    // Nine periods of three values make 27 columns. All are valid except the two replaced below.
    values.fill("5");
    values[18] = "NULL";  // TR475 Ag
    values[19] = "'abc'"; // TR475 F0
    const auto patched =
        write(gridRowSql(1, node(7, 45.0F, 9.0F, 1.0)) + gridRowSql(2, node(7, 50.0F, 20.0F, 2.0))
              + gridRowSql("3", "7", "51", "21", values));
    const HazardGrid patchedGrid = loadHazardGrid(patched);
    SiteComputer patchedComputer(patchedGrid, patched);
    const SiteOutput kept = patchedComputer.Calcola(site("9", "45"));
    // The fallback works value by value, not row by row: ag and F0 come from the second row, while
    // Tc is the 5 of the third.
    EXPECT_EQ(kept.site.Ag, 2.0F);
    EXPECT_EQ(kept.site.F0, 2.5F);
    EXPECT_EQ(kept.site.Tc, 5.0F);

    // A value that no row of the code holds ends the run instead of entering the result as 0.
    const auto lacking = write(gridRowSql("1", "7", "45", "9", values));
    const HazardGrid lackingGrid = loadHazardGrid(lacking);
    SiteComputer lackingComputer(lackingGrid, lacking);
    for (const char* limitState : {"SLV", "SLD"}) { // 332 years interpolates from 475 as well
        SCOPED_TRACE(limitState);
        // Class "I " turns SLV into 332 years, between 201 and 475, and class "II" turns SLD into
        // the tabulated 50.
        const char* use = std::string_view(limitState) == "SLV" ? "I " : "II";
        const SiteOutput missing = lackingComputer.Calcola(site("9", "45", use, limitState));
        if (std::string_view(limitState) == "SLD") {
            EXPECT_EQ(missing.agG, "0.500"); // 50 years: every value is there
            continue;
        }
        expectNoResults(missing);
        ASSERT_TRUE(missing.databaseError.has_value());
        // BadData tells a row with an unusable value from a code without a row, which is NotFound.
        // The detail names the column, so the user can find the cell.
        EXPECT_EQ(missing.databaseError->code, common::ErrorCode::BadData);
        EXPECT_NE(missing.databaseError->detail.find("TR475 Ag"), std::string::npos);
    }
}

TEST_F(HandGridTest, EveryPointIsInterpolatedInThePeriodBeforeTheWeighting)
{
    // ag at 201 and 475 years far apart and unlike from point to point, so weighting first and
    // interpolating after, or taking other columns, gives another value.
    struct Point
    {
        int code;
        float lat, lon;
        double ag201, ag475;
    };
    const Point points[] = {{1, 45.0F, 9.1F, 1.0, 4.0},
                            {2, 45.1F, 9.0F, 2.0, 2.5},
                            {3, 45.0F, 8.85F, 0.5, 3.0},
                            {4, 44.8F, 9.0F, 3.0, 3.2}};
    std::string rows;
    for (const Point& p : points) {
        // The 9.0 fills the ag columns of the other periods; it is far from the values used, so
        // reading a wrong column would show in the result.
        GridNode n = node(p.code, p.lat, p.lon, 9.0);
        n.values[15] = p.ag201; // "TR201 Ag"
        n.values[18] = p.ag475; // "TR475 Ag"
        rows += gridRowSql(p.code, n);
    }
    const auto file = write(rows);
    const HazardGrid grid = loadHazardGrid(file);
    SiteComputer computer(grid, file);
    const SiteOutput out = computer.Calcola(site("9", "45", "I ", "SLV")); // 332 years
    ASSERT_EQ(out.returnPeriod, "332");
    double sum = 0.0;
    double weights = 0.0;
    for (std::size_t k = 1; k <= 4; ++k) {
        // Nearest holds 1-based grid positions, and the rows were written in the order of this
        // array, hence the - 1.
        const Point& p = points[static_cast<std::size_t>(out.site.Nearest[k]) - 1];
        const auto p1 = static_cast<float>(p.ag201);
        const auto p2 = static_cast<float>(p.ag475);
        // At 332 years point 1 gets about 2.25 from 1.0 and 4.0, and point 3 about 1.42 from 0.5
        // and 3.0. Each is narrowed to float before it enters the weighted sum.
        const auto at = static_cast<float>(
            std::pow(10.0, std::log10(p1)
                               + std::log10(static_cast<double>(p2 / p1))
                                     * std::log10(332.0 / 201.0) / std::log10(475.0 / 201.0)));
        sum += static_cast<double>(at) / out.distanceKm[k];
        weights += 1.0 / out.distanceKm[k];
    }
    EXPECT_FLOAT_EQ(out.site.Ag, static_cast<float>(sum / weights));
    EXPECT_EQ(out.site.F0, 2.5F); // equal at both periods
}

TEST_F(HandGridTest, MissingPeriodColumnFailsOnlyThePeriodsThatNeedIt)
{
    std::string table = gridTableSql();
    // The searched text must match gridTableSql exactly, including comma and blank. If it is not
    // found, replace throws because npos is no valid position.
    table.replace(table.find(", \"TR475 Tc\" REAL"), std::string(", \"TR475 Tc\" REAL").size(), "");
    std::string rows;
    // The rows fill just the 50 and 475 year columns. The nodes lie at longitudes 9 to 12, so the
    // site 9, 45 coincides with the first.
    for (int k = 1; k <= 4; ++k) {
        rows += "INSERT INTO \"Tabella mappatura sismica\" (ID, Codice, Latitudine, Longitudine, "
                "\"TR50 Ag\", \"TR50 F0\", \"TR50 Tc\", \"TR475 Ag\", \"TR475 F0\") VALUES ("
                + std::to_string(k) + ", " + std::to_string(k) + ", 45, " + std::to_string(8 + k)
                + ", 1, 2, 0.3, 1, 2);\n";
    }
    const auto file = write(rows, table);
    const HazardGrid grid = loadHazardGrid(file);
    SiteComputer computer(grid, file);
    const SiteOutput slv = computer.Calcola(site("9", "45"));
    expectNoResults(slv);
    ASSERT_TRUE(slv.databaseError.has_value());
    EXPECT_NE(slv.databaseError->detail.find("TR475 Tc"), std::string::npos);
    // The same computer succeeds after its failed run, because 50 years does not need the missing
    // column: 1 tenth of g is 0.980 m/s2.
    EXPECT_EQ(computer.Calcola(site("9", "45", "II", "SLD")).agMs2, "0.980");
}

TEST_F(HandGridTest, EmptyGridShowsNoPointYetSardegnaStillHasValues)
{
    const auto file = write("");
    const HazardGrid grid = loadHazardGrid(file);
    SiteComputer computer(grid, file);
    SiteInput input = site("", "");
    const SiteOutput out = computer.Calcola(input);
    EXPECT_EQ(out.nearestCode, "");
    // With no points in the grid the search leaves position 0, and the design situation is still
    // worked out.
    EXPECT_EQ(out.site.Nearest[1], 0);
    EXPECT_EQ(out.returnPeriod, "475");
    expectNoResults(out);
    input.regionText = "Sardegna";
    EXPECT_EQ(computer.Calcola(input).f0, "2.880");
}

TEST_F(HandGridTest, AtExactlyOneHundredKilometresValuesComeButThePointIsNotShown)
{
    // A point on the equator whose distance from (0, 0) rounds to exactly 100 km.
    HazardGrid probe;
    // Slot 0 of each array is filler, so the single point is number 1.
    probe.count = 1;
    probe.ID = {0, 1};
    probe.Codice = {0, 1};
    probe.Latitudine = {0.0F, 0.0F};
    float lon = static_cast<float>(100.0 / kEarthRadiusKm * 180.0 / kPi);
    probe.Longitudine = {0.0F, lon};
    // The computed longitude, about 0.9 degrees, may miss 100 km by rounding. Each step moves it
    // to the next representable float, up when the distance is short and down when it is long; the
    // limit of 100 steps keeps the loop finite.
    for (int step = 0; step < 100 && gridDistanceKm(probe, 1, 0.0F, 0.0F) != 100.0F; ++step) {
        lon = std::nextafter(lon, gridDistanceKm(probe, 1, 0.0F, 0.0F) < 100.0F ? 10.0F : 0.0F);
        probe.Longitudine[1] = lon;
    }
    ASSERT_EQ(gridDistanceKm(probe, 1, 0.0F, 0.0F), 100.0F);

    const std::string lonText = numberText(static_cast<double>(lon));
    std::string rows;
    for (int k = 1; k <= 4; ++k) {
        GridNode n = node(k, 0.0F, 0.0F, 1.5);
        // Point 1 takes the longitude found above; the others lie at 3, 4 and 5 times that, so
        // they cannot become the nearest.
        n.longitude = k == 1 ? lonText : numberText(static_cast<double>(lon) * (k + 1));
        rows += gridRowSql(k, n);
    }
    const auto file = write(rows);
    const HazardGrid grid = loadHazardGrid(file);
    SiteComputer computer(grid, file);
    const SiteOutput out = computer.Calcola(site("0", "0"));
    EXPECT_EQ(out.distanceKm[1], 100.0F);
    // The point is shown below 100 km and the run is refused above it, so the limit itself falls
    // between: no texts for the point, but results.
    EXPECT_EQ(out.nearestCode, "");
    EXPECT_EQ(out.nearestDistance, "");
    // All four points hold 1.5, so the weighted mean is 1.5 whatever the distances are.
    EXPECT_EQ(out.site.Ag, 1.5F);
    EXPECT_EQ(out.agG, "0.150");
    EXPECT_TRUE(out.drawRequested);
}

} // namespace
} // namespace velmaro::engine
