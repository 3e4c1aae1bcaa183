#pragma once

#include "common/Expected.h"
#include "common/ProjectData.h"
#include "velmaro/spectra/SpectrumTable.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmaro::catalogue {
struct Catalogue;
}
namespace velmaro::maps {
class MapRenderer;
}
namespace velmaro::engine {
class SiteComputer;
struct SiteInput;
struct SiteResult;
} // namespace velmaro::engine

namespace velmaro::spectra {

// The values of a grid point at one tabulated return period: ag in tenths of g, F0, Tc* in s.
struct TabulatedValues
{
    std::int16_t periodYears = 0;
    float ag = 0.0F;
    float F0 = 0.0F;
    float Tc = 0.0F;
};

// One of the four grid points nearest to the site.
struct ReportNode
{
    std::int16_t index = 0; // into the grid, 1-based
    std::int32_t code = 0;  // "Codice"
    float latitudeDeg = 0.0F;
    float longitudeDeg = 0.0F;
    float distanceKm = 0.0F;
    double weight = 0.0; // share of this point in the site's values, 0..1; 0 when it takes no part
    // Per limit state (SLO..SLC), the values at the periods that TR needs: TR itself when it is
    // tabulated, else the two that bracket it. Empty when the point takes no part.
    std::array<std::vector<TabulatedValues>, 4> tabulated;
};

// Where the site's values come from.
enum class ValueSource {
    Grid,         // weighted by the reciprocal distances of the four points
    NearestPoint, // the site is the nearest point (same texts) or lies on it: its values alone
    RegionTable,  // the fixed values of the region "Sardegna"
    Island,       // the constant values of an island's group; no grid point takes part
};

// The design situation and the site's values of one limit state.
struct ReportLimitState
{
    LimitState state = LimitState::SLO;
    std::string VR, PVR, TR;            // as the window shows them
    std::string agMs2, F0, TcStar, agG; // as the window shows them
    HazardParameters hazard;            // ag as a fraction of g
};

// Everything the report "Relazione" shows.
struct ReportData
{
    common::ProjectData project;
    std::string latitude, longitude;            // decimal degrees, as typed
    std::string municipality, province, region; // may be empty (a site typed as coordinates)
    std::string datum;                   // of the coordinates, as engine::datumDescription gives it
    std::string valuesSourceText;        // where the values come from; empty: by `source`
    std::string nominalLife, classOfUse; // the list texts, e.g. "50", "II"
    std::string limitState;              // the one chosen in the window, may be empty
    ValueSource source = ValueSource::Grid;
    std::array<ReportNode, 4> nodes;
    int nodeCount = 0;               // points found, 0..4
    std::string island, islandGroup; // for ValueSource::Island: the island and its group "A".."E"
    // For ValueSource::Island, per limit state, the group's values at the periods TR needs.
    std::array<std::vector<TabulatedValues>, 4> islandTabulated;
    std::array<ReportLimitState, 4> states;
    SpectrumTable spectra;
    Component chartComponent = Component::Horizontal;
    std::string programVersion;
    std::string databaseName;     // the file name, without its folder
    std::string databaseChecksum; // SHA-256 of the whole file, lowercase hexadecimal
    // The whole-grid and the local map as the main window draws them; null without a catalogue.
    QImage gridMap, localMap;
};

// What the caller adds to the texts of the window for a report.
struct ReportRequest
{
    common::ProjectData project;
    std::string municipality; // the list text of the chosen municipality, or empty
    std::string province;     // of the chosen municipality
    SiteConditions conditions;
    DesignFactors factors;
    Component chartComponent = Component::Horizontal;
    std::vector<double> periods; // of the spectra; empty: 0 to 4 s by 0.01 s
    std::string programVersion;
    std::filesystem::path databaseFile;
    // The municipalities for the maps; null: the report has no maps. Must outlive the call.
    const catalogue::Catalogue* catalogue = nullptr;
    // Draws the maps and keeps what it took from the grid and the catalogue for the next report;
    // null: a renderer made for this report alone. Its surface is set here.
    maps::MapRenderer* mapRenderer = nullptr;
};

// Runs the site computation of `input` for each of the four limit states (its limitState is ignored
// but kept as the chosen one) and gathers the report's data, reading the grid points' tabulated
// values and the checksum from the request's database file, and drawing the maps when the
// request has a catalogue (needs a QGuiApplication then). Fails with NotFound when the site has
// no values (no grid point within 100 km outside "Sardegna", or no limit state list texts), with
// the engine's error when the database cannot be read, and as computeSpectra does for bad site
// conditions or factors.
common::Expected<ReportData> gatherReportData(engine::SiteComputer& computer,
                                              const engine::SiteInput& input,
                                              const ReportRequest& request);

// The hazard parameters of a site computation's result as the spectra take them: ag from tenths
// of g to a fraction of g, F0 and Tc* (s) as they are.
HazardParameters hazardOf(const engine::SiteResult& site);

// The SHA-256 of the whole file as 64 lowercase hexadecimal digits. ReadFailed when it cannot be
// read.
common::Expected<std::string> fileChecksum(const std::filesystem::path& file);

// fileChecksum, computed once per file identity: while the file keeps its path, size,
// modification and status-change times, the checksum of the first reading is given again. A file
// modified in the last two seconds is read every time, since file times advance in steps of a
// few milliseconds. Thread-safe.
common::Expected<std::string> cachedFileChecksum(const std::filesystem::path& file);

} // namespace velmaro::spectra
