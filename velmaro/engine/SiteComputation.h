#pragma once

#include "common/Expected.h"
#include "velmaro/engine/CoordinateText.h"
#include "velmaro/engine/Datum.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteResult.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::engine {

// The texts a site computation reads, exactly as the user gave them.
struct SiteInput
{
    std::string longitudeText; // decimal degrees as typed
    std::string latitudeText;  // decimal degrees as typed
    std::string regionText;    // region of the chosen municipality ("Sardegna" has fixed values)
    std::string nominalLife;   // VN: "10", "50", "100" or empty
    std::string useClass;      // class of use: "I ", "II", "III", "IV" or empty
    std::string limitState;    // "SLO", "SLD", "SLV", "SLC" or empty
    Datum datum = Datum::Ed50; // of the typed coordinates; WGS84 is converted before the look-up
};

// Why a site computation shows no values (ag, F0, Tc*).
enum class EmptyReason {
    None,               // values are shown
    InvalidCoordinate,  // a coordinate box holds no coordinate: see badAxis and coordinateProblem
    OutsideGrid,        // no grid point within 100 km
    DatabaseUnreadable, // the per-period values could not be read: see databaseError
    NoLimitState,       // no limit state is chosen
    DatumUnavailable,   // WGS84 coordinates could not be converted: see datumError
};
// Where a site's values came from: the fixed values of the region "Sardegna", an island's
// constant values (Allegato B, Tabella 2), or the four nearest grid points; None when the run gave
// no values.
enum class ValueSource { None, Grid, Region, Island };

// "grid", "region", "island", or the empty text for None.
const char* valueSourceName(ValueSource source);

// The texts a site computation writes back, empty where the box stays empty, plus its state.
struct SiteOutput
{
    std::string referencePeriod;       // VR [years]
    std::string exceedanceProbability; // PVR, such as "10%"
    std::string returnPeriod;          // TR [years]
    // The nearest grid point: its code, longitude and latitude (with "." as decimal mark) and
    // its distance from the site [km].
    std::string nearestCode, nearestLongitude, nearestLatitude, nearestDistance;
    std::string agMs2;  // ag [m/s2]
    std::string f0;     // F0
    std::string tcStar; // Tc* [s]
    std::string agG;    // ag/g
    SiteResult site;
    float distanceKm[5] = {0, 0, 0, 0, 0}; // d1..d4 of the four nearest points (element 0 unused)
    bool drawRequested = false;            // the computation ended by redrawing the maps
    // Set when the per-period values could not be read (file, table or column missing): the run
    // then ended with the parameter boxes empty.
    std::optional<common::Error> databaseError;
    // Why the parameter boxes stay empty, None when they are filled; for InvalidCoordinate the
    // first box that failed (latitude before longitude) and how.
    EmptyReason emptyReason = EmptyReason::None;
    CoordinateAxis badAxis = CoordinateAxis::Latitude;
    CoordinateProblem coordinateProblem = CoordinateProblem::None;
    ValueSource source = ValueSource::None;
    // The island whose rule applies to the site (also when the run gave no values because no
    // limit state was chosen) and its group ("A" … "E"); empty otherwise. On an island no grid
    // point is used: Nearest and the nearest point's texts stay empty.
    std::string island;
    std::string islandGroup;
    std::optional<std::size_t> islandIndex; // into islands().islands()
    // The datum of the typed coordinates and, under WGS84, the site converted to ED50 as it was
    // looked up (none when the coordinates were no coordinates or could not be converted).
    Datum datum = Datum::Ed50;
    std::optional<GeoDegrees> convertedSite;
    std::optional<common::Error> datumError;
};

// The one-line Italian reason of an empty result, as the window and the command-line tool show
// it ("Coordinata non valida: manca la latitudine", "Nessun nodo del reticolo entro 100 km: …",
// "Database non leggibile: …"); empty when values are shown.
std::string emptyResultNote(const SiteOutput& output);

// The datum the site was given in, as the window's tool tip, the report and the workbook name it:
// "ED50 (reticolo)", or "WGS84 (GPS, mappe web), in ED50: 42.354973, 13.392913" with the
// converted latitude and longitude (without them when there are none).
std::string datumDescription(const SiteOutput& output);

// The coincident-site rule: true when the typed texts are the nearest point's texts of `output`
// (a decimal comma counting as the point) and the site was given in ED50, the grid's datum.
bool isOnNearestPoint(std::string_view longitudeText,
                      std::string_view latitudeText,
                      const SiteOutput& output);

class SpectralSource;
class GridValueTable;
class NearestPointIndex;
class IslandMap;
class GridValueTable;
struct PeriodValues;

// Runs the site computation of the main window on a loaded grid. The per-period values are read
// from the database file at every run, so a file replaced between two runs is read afresh; a
// connection is kept only while the file is provably the same (identity and modification time).
// The islands' values and outlines are read from the same file once, at the first run, like the
// grid's positions. Where the values come from: the region text "Sardegna" keeps its fixed
// values; otherwise a site on an island of the islands' table (inside its outline or within
// kIslandShoreKm of it) takes its group's values; otherwise the four nearest grid points within
// 100 km; otherwise none. Not thread-safe: one computer per thread (aligned so that the computers
// of a batch's threads, written at every run, never share a cache line).
class alignas(128) SiteComputer
{
public:
    SiteComputer(const HazardGrid& grid, std::filesystem::path databaseFile);
    // The same with a source made beforehand (loadGridWithValues), whose reading is reused.
    SiteComputer(const HazardGrid& grid, std::unique_ptr<SpectralSource> source);
    // The same with a search index made beforehand for `grid` (NearestPointIndex::fromBytes);
    // an index not built for `grid` is built afresh at the first run.
    SiteComputer(const HazardGrid& grid,
                 std::unique_ptr<SpectralSource> source,
                 std::shared_ptr<const NearestPointIndex> index);
    // A computer over `other`'s grid and search index whose values are `other`'s current
    // reading, never checked against the file again (SpectralSource::fixedReadingOf): one per
    // thread of a batch. `other` must not run meanwhile; afterwards both may run, each on its
    // own thread.
    // It shares `other`'s islands, which `other` reads first when it has not run yet.
    static std::unique_ptr<SiteComputer> withFixedReadingOf(SiteComputer& other);
    ~SiteComputer();
    SiteComputer(const SiteComputer&) = delete;
    SiteComputer& operator=(const SiteComputer&) = delete;

    // Reads the site and the design situation from the texts, finds the four nearest points,
    // and yields every text of the result boxes. Never throws. The coordinates are read by
    // readCoordinate; a box that holds no coordinate gives no nearest point and no values
    // (outside "Sardegna"), with the reason in emptyReason. WGS84 coordinates are converted to
    // ED50 (DatumConverter, made at the first such site) before the look-up. The nearest point's
    // coordinates come with "." as decimal mark; the coincident-site test compares the typed texts
    // with them (sameCoordinateText, so "45,5" matches "45.5").
    SiteOutput Calcola(const SiteInput& input);

    const HazardGrid& grid() const { return m_grid; }
    // The search index over the grid, as made at construction.
    const NearestPointIndex& searchIndex() const { return *m_index; }
    // The per-period values the runs read, as the file now holds them (reused while it is the
    // same file); errors as SpectralSource::current. Valid until the next run or call.
    common::Expected<const GridValueTable*> currentValues();
    // The islands as read at the first run (empty before it, or when the file has none).
    const IslandMap& islands() const;
    // Takes `islands` as the file's islands instead of reading them at the first run: a map read
    // before from this version of the database file (a session's cache of it).
    void useIslands(std::shared_ptr<const IslandMap> islands);

private:
    void readIslands();
    common::Expected<GeoDegrees> convertToEd50(GeoDegrees wgs84);

    const HazardGrid& m_grid;
    std::unique_ptr<SpectralSource> m_source;
    std::shared_ptr<const NearestPointIndex> m_index; // shared by the computers of a batch
    // Read at the first run; shared by the computers of a batch.
    std::shared_ptr<const IslandMap> m_islands;
    // The site texts of the last run and what they gave, so the next run at the same site (the
    // four limit states of an export or a batch row) skips the search.
    struct LastSite;
    std::unique_ptr<LastSite> m_last;
    std::unique_ptr<DatumConverter> m_converter; // made at the first WGS84 site
    std::optional<common::Error> m_converterError;
    std::uint64_t m_siteRun = 0; // counts the sites searched, so a new one is told apart

    struct PeriodPlace;
    // The values of the last site's point k (1..4) at the period of `place`.
    common::Expected<PeriodValues>
    pointValues(const GridValueTable& table, std::size_t k, const PeriodPlace& place);
    // The places of the last site's points in the table of one reading, found once per site.
    struct PointPlaces
    {
        const GridValueTable* table = nullptr;
        int reading = -1;
        std::uint64_t siteRun = 0;
        std::array<std::optional<std::uint32_t>, 5> point{};
    };
    PointPlaces m_places;
    struct PointLogs;
    std::vector<PointLogs> m_logs; // per point and bracket of one reading, filled when used
};

} // namespace velmaro::engine
