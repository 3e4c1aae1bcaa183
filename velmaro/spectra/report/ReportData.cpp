/*
 * Turns the window's texts into the data a report prints. The site computation runs once per limit
 * state; the hazard values of the four runs feed the spectra, while the first run alone supplies
 * the grid points, weights and source of values, which are the same for all four. The tabulated
 * values come after that, because they are looked up by the return periods stored in the states.
 * Maps and the database checksum close the sequence, the checksum through a process-wide cache
 * behind a mutex. The first error ends the gathering, so the caller gets either full data or an
 * error.
 */
#include "velmaro/spectra/report/ReportData.h"

#include "common/PathText.h"
#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/engine/SpectralSource.h"
#include "velmaro/maps/MapRenderer.h"
#include "velmaro/spectra/report/ReportFonts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <span>

namespace velmaro::spectra {

using common::pathQString;
using common::pathText;

namespace {

// The tabulated periods a return period needs: itself, or the two that bracket it.
std::vector<std::int16_t> neededPeriods(int periodYears)
{
    // An exact match is tested first, so a tabulated period yields one row in the report and not a
    // pair.
    if (engine::tabulatedPeriodIndex(periodYears)) {
        return {static_cast<std::int16_t>(periodYears)};
    }
    if (const auto bracket = engine::bracketingPeriods(periodYears)) {
        return {bracket->first, bracket->second};
    }
    // Neither tabulated nor bracketed: the callers' loops then add no tabulated values for that
    // limit state.
    return {};
}

// The return period a TR text gives; 0 for anything but a whole number of years.
std::int16_t periodOf(const std::string& text)
{
    // from_chars skips no blanks and `stop` must reach the end, so "475" gives 475 while "475 ",
    // "" and "40000" (beyond 16 bits) give 0. A minus sign would be accepted, hence the test for a
    // negative value.
    std::int16_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= 0 ? value : std::int16_t{0};
}

// Printed at twice the screen's DPI, so lines and labels stay sharp on paper.
constexpr double kMapDotsPerInch = 192.0;

// Fills the two pictures of the data. With `shared` the caller's renderer is used and keeps its
// state for the next report; otherwise `own` does the work and ends with this call, after the
// pictures have been taken from it.
void drawMaps(ReportData& data,
              const engine::HazardGrid& grid,
              const catalogue::Catalogue& catalogue,
              const engine::SiteOutput& output,
              const engine::Island* island,
              maps::MapRenderer* shared)
{
    maps::MapSurface surface;
    surface.dotsPerInch = kMapDotsPerInch;
    (void)loadReportFonts();
    // The fonts are registered before this line, since the family name can be matched to the
    // shipped font only once Qt knows it.
    surface.font = QFont(reportFontFamily());
    surface.font.setPointSizeF(8.0);
    maps::MapRenderer own;
    maps::MapRenderer& renderer = shared != nullptr ? *shared : own;
    // A shared renderer that already has this resolution and font is left alone, so a second
    // report does not set its surface again.
    if (!(renderer.surface() == surface)) {
        renderer.setSurface(surface);
    }
    maps::MapView view;
    renderer.Draw(view,
                  {grid, catalogue, output.site, output.nearestCode, nullptr, nullptr, island});
    data.gridMap = renderer.picture1();
    data.localMap = renderer.picture2();
}

// What tells one file from another for the checksum cache.
struct FileStamp
{
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    QDateTime changed;
    // Size and both times must agree before a remembered checksum is used.
    bool operator==(const FileStamp&) const = default;
};

// File times advance in steps of a few milliseconds, so a file written just now may keep its
// stamp through another write; such a file is hashed every time, as is one whose stamp cannot be
// read.
constexpr qint64 kSettledMs = 2000;

std::optional<FileStamp> settledStampOf(const std::filesystem::path& file)
{
    std::error_code ec;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, ec);
    if (ec) {
        return std::nullopt;
    }
    stamp.modified = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return std::nullopt;
    }
    // The status-change time tells a file whose modification time was set back.
    stamp.changed = QFileInfo(pathQString(file)).metadataChangeTime();
    const auto age = std::filesystem::file_time_type::clock::now() - stamp.modified;
    if (age < std::chrono::milliseconds(kSettledMs)) {
        return std::nullopt;
    }
    return stamp;
}

} // namespace

HazardParameters hazardOf(const engine::SiteResult& site)
{
    // The cast comes before the division, which is thus done in double: an Ag of 2.5 becomes 0.25
    // g.
    return HazardParameters{static_cast<double>(site.Ag) / 10.0, static_cast<double>(site.F0),
                            static_cast<double>(site.Tc)};
}

common::Expected<std::string> fileChecksum(const std::filesystem::path& file)
{
    QFile in(pathQString(file));
    if (!in.open(QIODevice::ReadOnly)) {
        return common::makeError(common::ErrorCode::ReadFailed,
                                 pathText(file) + ": " + in.errorString().toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end; on false the digest would cover only part of the file, so none
    // is given out.
    if (!hash.addData(&in)) {
        return common::makeError(common::ErrorCode::ReadFailed, pathText(file) + ": not readable");
    }
    return hash.result().toHex().toStdString();
}

common::Expected<std::string> cachedFileChecksum(const std::filesystem::path& file)
{
    // The lock covers the look-up and the storing but not the hashing, so a long read of one file
    // does not hold up other threads; two threads may hash the same file at once. The map keeps
    // one entry per path, replaced when the file has changed.
    static std::mutex guard;
    static std::map<std::filesystem::path, std::pair<FileStamp, std::string>> known;
    const std::optional<FileStamp> before = settledStampOf(file);
    if (before) {
        const std::lock_guard<std::mutex> lock(guard);
        const auto found = known.find(file);
        if (found != known.end() && found->second.first == *before) {
            return found->second.second;
        }
    }
    common::Expected<std::string> sum = fileChecksum(file);
    // Kept only when the file was settled and did not change while it was read.
    if (sum && before && settledStampOf(file) == before) {
        const std::lock_guard<std::mutex> lock(guard);
        known[file] = {*before, *sum};
    }
    return sum;
}

common::Expected<ReportData> gatherReportData(engine::SiteComputer& computer,
                                              const engine::SiteInput& input,
                                              const ReportRequest& request)
{
    ReportData data;
    data.project = request.project;
    data.latitude = input.latitudeText;
    data.longitude = input.longitudeText;
    data.municipality = request.municipality;
    data.province = request.province;
    data.region = input.regionText;
    data.nominalLife = input.nominalLife;
    data.classOfUse = input.useClass;
    data.limitState = input.limitState;
    data.chartComponent = request.chartComponent;
    data.programVersion = request.programVersion;
    data.databaseName = pathText(request.databaseFile.filename());

    std::array<engine::SiteOutput, 4> outputs;
    std::array<HazardParameters, 4> hazard{};
    for (std::size_t i = 0; i < kLimitStates.size(); ++i) {
        // The loop works on a copy, so the limit state chosen in the window stays as it was in
        // `input`.
        engine::SiteInput one = input;
        one.limitState = std::string(limitStateText(kLimitStates[i]));
        outputs[i] = computer.Calcola(one);
        const engine::SiteOutput& out = outputs[i];
        // Looked at before drawRequested, so an unreadable database is not taken for a site
        // without values.
        if (out.databaseError) {
            return *out.databaseError;
        }
        // An empty return period tells the two cases apart: without one the design situation is
        // missing, with one the site has no grid point near enough.
        if (!out.drawRequested) {
            return common::makeError(common::ErrorCode::NotFound,
                                     out.returnPeriod.empty() ? "no design situation"
                                                              : "no grid point within 100 km");
        }
        ReportLimitState& s = data.states[i];
        s.state = kLimitStates[i];
        s.VR = out.referencePeriod;
        s.PVR = out.exceedanceProbability;
        s.TR = out.returnPeriod;
        s.agMs2 = out.agMs2;
        s.F0 = out.f0;
        s.TcStar = out.tcStar;
        s.agG = out.agG;
        // The texts above are for print; the spectra take the numbers of the result and do not
        // parse those texts.
        s.hazard = hazardOf(out.site);
        hazard[i] = s.hazard;
    }

    // The fallback is the range the spectra window uses, so chart and report show the same
    // ordinates.
    const std::vector<double> periods =
        request.periods.empty() ? periodRange(4.0, 0.01) : request.periods;
    auto table = computeSpectra(hazard, request.conditions, request.factors, periods);
    if (!table) {
        return table.error();
    }
    data.spectra = std::move(*table);

    // The points and the way they take part are the same for every limit state.
    const engine::SiteOutput& first = outputs[0];
    data.datum = engine::datumDescription(first);
    const engine::HazardGrid& grid = computer.grid();
    // Nearest and distanceKm are read from 1 and an index of 0 means no point. The nodes are
    // packed without gaps: indices 12, 0, 7, 9 fill nodes 0 to 2 and nodeCount becomes 3.
    for (std::size_t k = 1; k <= 4; ++k) {
        const std::int16_t index = first.site.Nearest[k];
        if (index == 0) {
            continue;
        }
        ReportNode& node = data.nodes[static_cast<std::size_t>(data.nodeCount++)];
        const auto i = static_cast<std::size_t>(index);
        node.index = index;
        node.code = grid.Codice[i];
        node.latitudeDeg = grid.Latitudine[i];
        node.longitudeDeg = grid.Longitudine[i];
        node.distanceKm = first.distanceKm[k];
    }
    // Covers just the points found; an unused node has distance 0 and would spoil the reciprocals
    // below.
    const std::span<ReportNode> nodes(data.nodes.data(), static_cast<std::size_t>(data.nodeCount));
    const bool coincident =
        engine::isOnNearestPoint(input.longitudeText, input.latitudeText, first);
    // The order decides: the region goes before the island, and both before the grid points. The
    // test for distance 0 has to precede the grid case, where 1 / 0 would turn the weights into
    // NaN.
    if (input.regionText == engine::kSardegna) {
        data.source = ValueSource::RegionTable;
    } else if (first.source == engine::ValueSource::Island) {
        data.source = ValueSource::Island;
        data.island = first.island;
        data.islandGroup = first.islandGroup;
    } else if (coincident || first.distanceKm[1] == 0.0F) {
        data.source = ValueSource::NearestPoint;
        // The other nodes keep weight 0 and are passed over when the tabulated values are read.
        data.nodes[0].weight = 1.0;
    } else {
        data.source = ValueSource::Grid;
        // Distances of 2, 4, 4 and 8 km give reciprocals 0.5, 0.25, 0.25 and 0.125 with sum 1.125,
        // hence weights of about 0.444, 0.222, 0.222 and 0.111, which add up to 1.
        double sum = 0.0;
        for (const ReportNode& node : nodes) {
            sum += 1.0 / static_cast<double>(node.distanceKm);
        }
        for (ReportNode& node : nodes) {
            node.weight = 1.0 / static_cast<double>(node.distanceKm) / sum;
        }
    }

    if (data.source == ValueSource::Island) {
        const std::vector<engine::IslandGroup>& groups = computer.islands().groups();
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const auto& g) { return g.name == data.islandGroup; });
        // A group name that is not found leaves the island's lists empty; it does not fail the
        // report.
        for (std::size_t i = 0; group != groups.end() && i < 4; ++i) {
            for (std::int16_t period : neededPeriods(periodOf(data.states[i].TR))) {
                // The dereference relies on neededPeriods giving tabulated periods.
                const engine::PeriodValues& v = group->rows[*engine::tabulatedPeriodIndex(period)];
                data.islandTabulated[i].push_back(TabulatedValues{period, v.ag, v.F0, v.Tc});
            }
        }
    } else if (data.source != ValueSource::RegionTable) {
        // The reading the computations used, not a second one.
        auto values = computer.currentValues();
        if (!values) {
            return values.error();
        }
        for (ReportNode& node : nodes) {
            // The exact comparison works because 0 is the untouched default of a node that takes
            // no part.
            if (node.weight == 0.0) {
                continue;
            }
            for (std::size_t i = 0; i < 4; ++i) {
                for (std::int16_t period : neededPeriods(periodOf(data.states[i].TR))) {
                    auto v = (*values)->values(node.code, *engine::tabulatedPeriodIndex(period));
                    if (!v) {
                        return v.error();
                    }
                    node.tabulated[i].push_back(TabulatedValues{period, v->ag, v->F0, v->Tc});
                }
            }
        }
    }

    if (request.catalogue != nullptr) {
        // On an island the local map shows its outline, as in the window.
        const engine::Island* island =
            first.islandIndex ? &computer.islands().islands()[*first.islandIndex] : nullptr;
        drawMaps(data, grid, *request.catalogue, first, island, request.mapRenderer);
    }

    auto checksum = cachedFileChecksum(request.databaseFile);
    if (!checksum) {
        return checksum.error();
    }
    data.databaseChecksum = std::move(*checksum);
    return data;
}

} // namespace velmaro::spectra
