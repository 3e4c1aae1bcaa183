/*
 * Turns the typed coordinates, region and design texts into ag, F0 and Tc and the texts of the
 * result boxes. A run of Calcola first brings the remembered site up to date (coordinate reading,
 * datum conversion, nearest points, island), then takes the design situation, then picks one
 * source of values: region, island or grid. On the grid, pointValues gives each node's values at
 * the return period, and Calcola averages the nodes by inverse distance. The remembered site must
 * be in place before pointValues runs, since that method reads the node indexes from it and keys
 * its own caches on the site counter and the file reading. The free functions at the end work on a
 * finished SiteOutput.
 */
#include "velmaro/engine/SiteComputation.h"

#include "common/EqualText.h"
#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SpectralSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace velmaro::engine {

namespace {

// Serves two tests: the nearest point's texts are kept for a distance below it, while values are
// given up to and including it.
constexpr float kShowLimitKm = 100.0F;
// In m/s2. It turns an acceleration expressed as a fraction of g into the m/s2 text.
constexpr double kStandardGravity = 9.80665;

} // namespace

// Returns string literals, so the pointer stays valid and the caller frees nothing. The switch has
// no default label, which lets a compiler warn when an enumerator is added without a name.
const char* valueSourceName(ValueSource source)
{
    switch (source) {
    case ValueSource::Grid:
        return "grid";
    case ValueSource::Region:
        return "region";
    case ValueSource::Island:
        return "island";
    case ValueSource::None:
        break;
    }
    return "";
}
// Where a return period lies among the tabulated ones, found once per design situation.
struct SiteComputer::PeriodPlace
{
    // Index of the period among the tabulated ones. It takes precedence over the bracket; when
    // both are empty the period lies outside the table and pointValues reports InvalidArgument.
    std::optional<std::size_t> tabulated;
    std::optional<PeriodBracket> bracket; // when it is not tabulated
};

// log10 of a point's values at the lower period of a bracket and of their ratios to those at
// the upper one, per parameter: computed at the first interpolation between the two periods.
struct SiteComputer::PointLogs
{
    // False in a freshly resized vector, which is what makes pointValues compute the logarithms on
    // first use of the slot.
    bool ready = false;
    // Both arrays are indexed 0 for ag, 1 for F0 and 2 for Tc, the order in which pointValues
    // lists the values.
    std::array<double, 3> logLow{};
    std::array<double, 3> logRatio{};
};

// The two coordinate texts and the datum are the key; the site fields below follow from them and
// must be refilled together when the key changes. The design situations have their own key and
// outlive a change of site.
struct SiteComputer::LastSite
{
    std::string longitudeText;
    std::string latitudeText;
    Datum datum = Datum::Ed50;
    // Both readings stay in the datum the user typed, even when the site is converted; the island
    // look-up and the error reporting rely on that.
    CoordinateReading latitudeReading;
    CoordinateReading longitudeReading;
    std::optional<GeoDegrees> converted; // under WGS84: the ED50 site
    std::optional<common::Error> datumError;
    float latitude = 0.0F;  // radians, as read from latitudeText (0 when unreadable)
    float longitude = 0.0F; // radians, as read from longitudeText (0 when unreadable)
    NearestPoints nearest;
    std::optional<std::size_t> island; // the island the site lies on, whatever the region
    // Filled when a nearest point exists and lies below the display limit, otherwise all four are
    // empty.
    std::string nearestCode, nearestLongitude, nearestLatitude, nearestDistance;
    // The design situations of the last few list texts: a batch row's four limit states, or an
    // export's, come round again and again, and the situation depends on the texts alone.
    struct Situation
    {
        std::string nominalLife, useClass, limitState;
        DesignSituation situation;
        PeriodPlace place;
    };
    // Used as a ring: slots fill in order from 0, and once all eight are taken a new combination
    // of texts replaces the one stored longest ago, so the ninth distinct one goes into slot 0.
    std::array<Situation, 8> situations;
    std::size_t situationCount = 0;
    std::size_t nextSituation = 0;

    // Returns the stored situation for these three texts, deriving it on a miss. The reference
    // points into the array, so it holds until that slot is reused or this object is destroyed.
    const Situation& situationOf(const SiteInput& input)
    {
        for (std::size_t i = 0; i < situationCount; ++i) {
            // The limit state is compared first because consecutive runs at one site typically
            // differ there, which ends a mismatch after one comparison.
            const Situation& known = situations[i];
            if (common::equalText(known.limitState, input.limitState)
                && common::equalText(known.nominalLife, input.nominalLife)
                && common::equalText(known.useClass, input.useClass)) {
                return known;
            }
        }
        Situation& slot = situations[nextSituation];
        nextSituation = (nextSituation + 1) % situations.size();
        if (situationCount < situations.size()) {
            ++situationCount;
        }
        slot.nominalLife = input.nominalLife;
        slot.useClass = input.useClass;
        slot.limitState = input.limitState;
        slot.situation = deriveDesignSituation(input.nominalLife, input.useClass, input.limitState);
        // Has to follow the line above, since both look-ups take the TR just derived.
        slot.place =
            PeriodPlace{tabulatedPeriodIndex(slot.situation.TR), periodBracket(slot.situation.TR)};
        return slot;
    }
};

SiteComputer::SiteComputer(const HazardGrid& grid, std::filesystem::path databaseFile)
    : m_grid(grid)
    , m_source(std::make_unique<SpectralSource>(std::move(databaseFile)))
    , m_index(std::make_shared<const NearestPointIndex>(grid))
{}

SiteComputer::SiteComputer(const HazardGrid& grid, std::unique_ptr<SpectralSource> source)
    : m_grid(grid)
    , m_source(std::move(source))
    , m_index(std::make_shared<const NearestPointIndex>(grid))
{}

// The order matters: the index and islands of `other` are brought up to date first, so that both
// computers then share the same objects instead of each building its own.
std::unique_ptr<SiteComputer> SiteComputer::withFixedReadingOf(SiteComputer& other)
{
    if (!other.m_index->builtFor(other.m_grid)) {
        other.m_index = std::make_shared<const NearestPointIndex>(other.m_grid);
        // The remembered nearest points came from the replaced index, so they must not survive it.
        other.m_last.reset();
    }
    // Makes the islands pointer non-null, so the copy finds it set and does not load the map again
    // in its own runs.
    other.readIslands();
    std::unique_ptr<SiteComputer> copy(new SiteComputer(
        other.m_grid, SpectralSource::fixedReadingOf(*other.m_source), other.m_index));
    copy->m_islands = other.m_islands;
    return copy;
}

// A null pointer means not read yet. Once set, by loading or by useIslands, the map is kept even
// if the database file changes later.
void SiteComputer::readIslands()
{
    if (!m_islands) {
        m_islands = std::make_shared<const IslandMap>(loadIslandMap(m_source->databaseFile()));
    }
}

common::Expected<const GridValueTable*> SiteComputer::currentValues()
{
    return m_source->current();
}

// Belongs before the first run, because the remembered site stores an index into the map and is
// not looked up again here. A null pointer leaves the loading to the next run.
void SiteComputer::useIslands(std::shared_ptr<const IslandMap> islands)
{
    m_islands = std::move(islands);
}

const IslandMap& SiteComputer::islands() const
{
    // An empty map with static lifetime, so a valid reference can be returned before anything is
    // read.
    static const IslandMap kNone;
    return m_islands ? *m_islands : kNone;
}

// A null index is replaced by one built for `grid`. An index built for another grid is accepted
// here and exchanged by the first Calcola.
SiteComputer::SiteComputer(const HazardGrid& grid,
                           std::unique_ptr<SpectralSource> source,
                           std::shared_ptr<const NearestPointIndex> index)
    : m_grid(grid)
    , m_source(std::move(source))
    , m_index(index != nullptr ? std::move(index) : std::make_shared<const NearestPointIndex>(grid))
{}

// Defined here because the unique_ptr members need the complete types of what they own, and the
// header merely declares several of them.
SiteComputer::~SiteComputer() = default;

// Gives the values of one node at the wanted period, directly from the table or interpolated
// between the two neighbouring periods. Requires a remembered site whose Nearest[k] is not 0,
// which Calcola checks before the call.
common::Expected<PeriodValues>
SiteComputer::pointValues(const GridValueTable& table, std::size_t k, const PeriodPlace& place)
{
    // The points' places and the logarithms belong to one reading of the file.
    if (m_places.table != &table || m_places.reading != m_source->readCount()) {
        // Emptying the vector is enough: the resize further down then creates slots that are not
        // ready.
        m_logs.clear();
        m_places.table = &table;
        m_places.reading = m_source->readCount();
        // Calcola has raised m_siteRun to at least 1 by now, so 0 cannot match it and the places
        // are looked up again in the new table.
        m_places.siteRun = 0;
    }
    if (m_places.siteRun != m_siteRun) {
        m_places.siteRun = m_siteRun;
        // All four places are found at once, so further limit states at the same site skip the
        // search by code. Index 0 stands for a missing neighbour.
        for (std::size_t j = 1; j <= 4; ++j) {
            const std::int16_t index = m_last->nearest.Nearest[j];
            m_places.point[j] = index == 0
                                    ? std::nullopt
                                    : table.pointOf(m_grid.Codice[static_cast<std::size_t>(index)]);
        }
    }
    const std::int32_t codice = m_grid.Codice[static_cast<std::size_t>(m_last->nearest.Nearest[k])];
    // A code without a row gets a place past the end, which valuesAt() reports as not found.
    const std::uint32_t point =
        m_places.point[k].value_or(std::numeric_limits<std::uint32_t>::max());
    if (place.tabulated) {
        return table.valuesAt(point, codice, *place.tabulated);
    }
    if (!place.bracket) {
        return common::makeError(common::ErrorCode::InvalidArgument,
                                 "return period outside the grid's periods");
    }
    const PeriodBracket& bracket = *place.bracket;
    // A bracket is named by its lower index, so its upper period is the next entry of the table.
    // An error at either end is passed on, as one value alone cannot be interpolated.
    const common::Expected<PeriodValues> a = table.valuesAt(point, codice, bracket.lower);
    if (!a) {
        return a.error();
    }
    const common::Expected<PeriodValues> b = table.valuesAt(point, codice, bracket.lower + 1);
    if (!b) {
        return b.error();
    }
    // Both values exist, so the point has a place.
    const std::size_t slot =
        static_cast<std::size_t>(point) * (kTabulatedPeriods.size() - 1) + bracket.lower;
    // Allocated at the first interpolation after a new reading. With N tabulated periods a point
    // owns N - 1 consecutive slots, so point 2 with lower index 3 uses slot 2 * (N - 1) + 3.
    if (m_logs.empty()) {
        m_logs.resize(table.pointCount() * (kTabulatedPeriods.size() - 1));
    }
    PointLogs& logs = m_logs[slot];
    const std::array<float, 3> low{a->ag, a->F0, a->Tc};
    const std::array<float, 3> high{b->ag, b->F0, b->Tc};
    // The logarithms depend on the two tabulated values and not on the return period, so any other
    // period inside the same bracket can reuse them.
    if (!logs.ready) {
        for (std::size_t p = 0; p < 3; ++p) {
            std::tie(logs.logLow[p], logs.logRatio[p]) = logsOf(low[p], high[p]);
        }
        logs.ready = true;
    }
    return PeriodValues{
        interpolateInPeriod(low[0], high[0], logs.logLow[0], logs.logRatio[0], bracket),
        interpolateInPeriod(low[1], high[1], logs.logLow[1], logs.logRatio[1], bracket),
        interpolateInPeriod(low[2], high[2], logs.logLow[2], logs.logRatio[2], bracket)};
}

// Fills the output step by step and returns early with a reason when no values can be given. What
// was written before such a return stays, so VR, PVR and TR and the nearest point can appear
// beside empty parameter boxes.
SiteOutput SiteComputer::Calcola(const SiteInput& input)
{
    SiteOutput out;
    readIslands();
    if (!m_index->builtFor(m_grid)) {
        // A rebuilt index makes the remembered nearest points stale, so the site is dropped and
        // searched again below.
        m_index = std::make_shared<const NearestPointIndex>(m_grid);
        m_last.reset();
    }
    // The same texts give the same site, so the same points: only the texts decide.
    if (!m_last || m_last->datum != input.datum
        || !common::equalText(m_last->longitudeText, input.longitudeText)
        || !common::equalText(m_last->latitudeText, input.latitudeText)) {
        // Reuses the old object to keep its strings' storage and its design situations. m_last is
        // null while the object is refilled, so an exception on the way cannot leave a
        // half-updated site behind.
        auto last = m_last ? std::move(m_last) : std::make_unique<LastSite>();
        last->longitudeText = input.longitudeText;
        last->latitudeText = input.latitudeText;
        last->latitudeReading = readCoordinate(input.latitudeText, CoordinateAxis::Latitude);
        last->longitudeReading = readCoordinate(input.longitudeText, CoordinateAxis::Longitude);
        last->datum = input.datum;
        // The object may come from the previous site, so its optional results are cleared
        // explicitly; otherwise an old conversion or error would be reported for this one.
        last->converted.reset();
        last->datumError.reset();
        GeoDegrees site{last->latitudeReading.degrees, last->longitudeReading.degrees};
        const bool readable =
            last->latitudeReading.isCoordinate() && last->longitudeReading.isCoordinate();
        if (readable && input.datum == Datum::Wgs84) {
            common::Expected<GeoDegrees> ed50 = convertToEd50(site);
            if (ed50) {
                site = *ed50;
                last->converted = site;
            } else {
                last->datumError = ed50.error();
            }
        }
        // Radians of the ED50 site after a successful conversion. After a failed one they come
        // from the typed degrees, and the search below is skipped.
        last->latitude = static_cast<float>(site.latitude / 180.0 * kPi);
        last->longitude = static_cast<float>(site.longitude / 180.0 * kPi);
        // Text that is no coordinate names no site, so no point is near it.
        last->nearest = NearestPoints{};
        last->island = std::nullopt;
        if (readable && !last->datumError) {
            last->nearest = m_index->find(last->latitude, last->longitude);
            // The outlines are WGS84 like the catalogue's points; the datum shift (about 100 m)
            // is well inside the shore distance, so the site is looked up as typed.
            last->island =
                m_islands->islandAt(last->latitudeReading.degrees, last->longitudeReading.degrees);
        }
        last->nearestCode.clear();
        last->nearestLongitude.clear();
        last->nearestLatitude.clear();
        last->nearestDistance.clear();
        const std::int16_t nearestIndex = last->nearest.Nearest[1];
        const float nearestKm = last->nearest.distanceKm[1];
        if (nearestIndex != 0 && nearestKm < kShowLimitKm) {
            const auto i = static_cast<std::size_t>(nearestIndex);
            last->nearestCode = integerText(m_grid.Codice[i]);
            // The "." form is needed because isOnNearestPoint later compares the typed text with
            // this one.
            last->nearestLongitude = shortSingleText(m_grid.Longitudine[i], '.');
            last->nearestLatitude = shortSingleText(m_grid.Latitudine[i], '.');
            last->nearestDistance = StrFA(nearestKm);
        }
        m_last = std::move(last);
        // Tells pointValues that its node places belong to an earlier site. A run that reuses the
        // site leaves the counter alone, and the places with it.
        ++m_siteRun;
    }
    out.site.SiteLatitude = m_last->latitude;
    out.site.SiteLongitude = m_last->longitude;
    const NearestPoints& nearest = m_last->nearest;
    // The region's fixed values come first; then an island's, which use no grid point.
    const std::optional<std::size_t> island =
        input.regionText == kSardegna ? std::nullopt : m_last->island;
    // On an island the node indexes, distances and nearest texts of the output keep their empty
    // defaults, although the search did run.
    if (island) {
        const Island& on = m_islands->islands()[*island];
        out.island = on.name;
        out.islandGroup = on.group;
        out.islandIndex = island;
    } else {
        for (std::size_t k = 1; k <= 4; ++k) {
            out.site.Nearest[k] = nearest.Nearest[k];
            out.distanceKm[k] = nearest.distanceKm[k];
        }
        out.nearestCode = m_last->nearestCode;
        out.nearestLongitude = m_last->nearestLongitude;
        out.nearestLatitude = m_last->nearestLatitude;
        out.nearestDistance = m_last->nearestDistance;
    }
    const std::int16_t first = nearest.Nearest[1];
    const float d1 = nearest.distanceKm[1];
    out.datum = m_last->datum;
    out.convertedSite = m_last->converted;
    out.datumError = m_last->datumError;

    // The reference stays valid for the rest of the run, as nothing below asks for another
    // situation.
    const LastSite::Situation& known = m_last->situationOf(input);
    const DesignSituation& situation = known.situation;
    out.referencePeriod = situation.vrText;
    out.exceedanceProbability = situation.pvrText;
    out.returnPeriod = situation.trText;
    if (!situation.hasLimitState()) {
        out.emptyReason = EmptyReason::NoLimitState;
        return out;
    }

    PeriodValues site;
    // The fixed regional values need no readable coordinates and no datum conversion, so this test
    // precedes every check of the site.
    if (input.regionText == kSardegna) {
        site = sardegnaValues(situation.TR);
        out.source = ValueSource::Region;
    } else if (island) {
        site = m_islands->valuesAt(*island, situation.TR);
        out.source = ValueSource::Island;
    } else {
        const CoordinateReading& lat = m_last->latitudeReading;
        const CoordinateReading& lon = m_last->longitudeReading;
        // Latitude is examined first, so when both texts are unreadable the latitude is the one
        // reported.
        if (!lat.isCoordinate() || !lon.isCoordinate()) {
            out.emptyReason = EmptyReason::InvalidCoordinate;
            out.badAxis = lat.isCoordinate() ? CoordinateAxis::Longitude : CoordinateAxis::Latitude;
            out.coordinateProblem = lat.isCoordinate() ? lon.problem : lat.problem;
            return out;
        }
        if (out.datumError) {
            out.emptyReason = EmptyReason::DatumUnavailable;
            return out;
        }
        if (m_grid.count <= 0) {
            // No grid at all is a database that could not be read, not a site abroad.
            common::Expected<const GridValueTable*> table = m_source->current();
            // Set whether or not the table can be read. If it can, databaseError stays empty and
            // emptyResultNote uses its own wording for a grid without nodes.
            out.emptyReason = EmptyReason::DatabaseUnreadable;
            if (!table) {
                out.databaseError = table.error();
            }
            return out;
        }
        // No point, or none within 100 km (a distance that is not a number counts as beyond).
        if (first == 0 || !(d1 <= kShowLimitKm)) {
            out.emptyReason = EmptyReason::OutsideGrid;
            return out;
        }
        common::Expected<const GridValueTable*> table = m_source->current();
        if (!table) {
            out.databaseError = table.error();
            out.emptyReason = EmptyReason::DatabaseUnreadable;
            return out;
        }
        // Compared with the "." forms of the shown point, so the locale never decides.
        // Converted WGS84 texts are not the texts of a grid point, whatever they read.
        const bool coincident = isOnNearestPoint(input.longitudeText, input.latitudeText, out);
        // On a coincident site the three other nodes are not read, so a missing row for one of
        // them cannot fail the run.
        const int needed = coincident ? 1 : 4;
        // Set here for every point the mean below reads; not cleared as a whole, which costs a
        // string instruction's start-up at every run.
        std::array<PeriodValues, 5> values;
        for (int k = 1; k <= needed; ++k) {
            const std::int16_t index = nearest.Nearest[static_cast<std::size_t>(k)];
            if (index == 0) {
                // A placeholder for a missing neighbour; the mean skips the same index, so these
                // zeros do not enter it.
                values[static_cast<std::size_t>(k)] = PeriodValues{};
                continue;
            }
            common::Expected<PeriodValues> v =
                pointValues(**table, static_cast<std::size_t>(k), known.place);
            // One node without values ends the whole run rather than giving a mean over the
            // remaining nodes.
            if (!v) {
                out.databaseError = v.error();
                out.emptyReason = EmptyReason::DatabaseUnreadable;
                return out;
            }
            values[static_cast<std::size_t>(k)] = *v;
        }
        // A zero distance must take this branch, because the mean divides by each distance. It can
        // occur without matching texts, for example when the coordinate is typed in another form.
        if (coincident || d1 == 0.0F) {
            site = values[1];
        } else {
            double weights = 0.0;
            double ag = 0.0;
            double f0 = 0.0;
            double tc = 0.0;
            // Each node weighs 1/d. With distances 2, 4, 5 and 10 km and ag 1.0, 2.0, 1.5 and 3.0,
            // the sum is 0.5 + 0.5 + 0.3 + 0.3 = 1.6, the weights add up to 1.05, and the result
            // is about 1.524.
            for (std::size_t k = 1; k <= 4; ++k) {
                if (nearest.Nearest[k] == 0) {
                    continue;
                }
                const double d = static_cast<double>(nearest.distanceKm[k]);
                ag += static_cast<double>(values[k].ag) / d;
                f0 += static_cast<double>(values[k].F0) / d;
                tc += static_cast<double>(values[k].Tc) / d;
                weights += 1.0 / d;
            }
            site = PeriodValues{static_cast<float>(ag / weights), static_cast<float>(f0 / weights),
                                static_cast<float>(tc / weights)};
        }
        out.source = ValueSource::Grid;
    }

    out.site.Ag = site.ag;
    out.site.F0 = site.F0;
    out.site.Tc = site.Tc;
    // The stored ag is in tenths of g: 2.61 means 0.261 g, which is about 2.5595 m/s2 and is cut
    // to "2.559".
    out.agMs2 = StrFA(static_cast<double>(site.ag) / 10.0 * kStandardGravity);
    out.f0 = StrFA(site.F0);
    out.tcStar = StrFA(site.Tc);
    // The cast back to single matters because StrFA cuts. A stored 2.61 divided by 10 in double is
    // 0.26099998..., which would be cut to "0.260"; as a single it is first written with 7 digits
    // as 0.261.
    out.agG = StrFA(static_cast<float>(static_cast<double>(site.ag) / 10.0));
    out.drawRequested = true;
    return out;
}

// After the first call either the converter or its error is set. A failed creation is remembered
// and returned for later sites without another attempt.
common::Expected<GeoDegrees> SiteComputer::convertToEd50(GeoDegrees wgs84)
{
    // PROJ opens its database once, at the first WGS84 site; ED50 runs never need it.
    if (!m_converter && !m_converterError) {
        common::Expected<std::unique_ptr<DatumConverter>> made = DatumConverter::create();
        if (made) {
            m_converter = std::move(*made);
        } else {
            m_converterError = made.error();
        }
    }
    if (!m_converter) {
        return *m_converterError;
    }
    return m_converter->wgs84ToEd50(wgs84);
}

// Reads the datum and the nearest texts of `output`, so those must be filled before the call, as
// Calcola does.
bool isOnNearestPoint(std::string_view longitudeText,
                      std::string_view latitudeText,
                      const SiteOutput& output)
{
    // Converted WGS84 texts are not the texts of a grid point, whatever they read.
    return output.datum == Datum::Ed50 && sameCoordinateText(longitudeText, output.nearestLongitude)
           && sameCoordinateText(latitudeText, output.nearestLatitude);
}

std::string datumDescription(const SiteOutput& output)
{
    if (output.datum == Datum::Ed50) {
        return "ED50 (reticolo)";
    }
    std::string text = "WGS84 (GPS, mappe web)";
    // Without a converted site the text ends after the datum name. When present, latitude comes
    // before longitude.
    if (output.convertedSite) {
        text += ", in ED50: " + convertedDegreesText(output.convertedSite->latitude) + ", "
                + convertedDegreesText(output.convertedSite->longitude);
    }
    return text;
}

// Combines the reason with the detail fields that belong to it: InvalidCoordinate with badAxis
// Longitude and problem Empty gives "Coordinata non valida: manca la longitudine".
std::string emptyResultNote(const SiteOutput& output)
{
    switch (output.emptyReason) {
    case EmptyReason::None:
        return {};
    case EmptyReason::InvalidCoordinate: {
        const bool latitude = output.badAxis == CoordinateAxis::Latitude;
        const std::string name = latitude ? "latitudine" : "longitudine";
        std::string detail;
        switch (output.coordinateProblem) {
        case CoordinateProblem::Empty:
            detail = "manca la " + name;
            break;
        case CoordinateProblem::OutOfRange:
            detail = "la " + name + (latitude ? " va da -90° a 90°" : " va da -180° a 180°")
                     + ", primi e secondi sotto 60";
            break;
        // Shares the wording for unreadable text, so `detail` is filled for this value too.
        case CoordinateProblem::None:
        case CoordinateProblem::NotANumber:
            detail = "la " + name + " non è un angolo (es. 42.354, 42,354 o 42°21'14\")";
            break;
        }
        return "Coordinata non valida: " + detail;
    }
    case EmptyReason::OutsideGrid:
        return "Nessun nodo del reticolo entro 100 km: il sito è fuori dal territorio coperto";
    case EmptyReason::DatabaseUnreadable:
        return "Database non leggibile: "
               + (output.databaseError ? output.databaseError->detail
                                       : std::string("il reticolo non ha nodi"));
    case EmptyReason::NoLimitState:
        return "Nessuno stato limite scelto";
    case EmptyReason::DatumUnavailable:
        return "Conversione da WGS84 non disponibile: "
               + (output.datumError ? output.datumError->detail : std::string());
    }
    // Reached for a value outside the enumerators, since each case above returns.
    return {};
}

} // namespace velmaro::engine
