/*
 * Gathers the site, its parameters for each limit state and the user's details, and lays them out
 * as a list of cell writes. collectExportValues() steers the panel through the limit states and
 * puts its selection back, leaving the details at their defaults; exportCells() then works on the
 * collected values alone. Some details left empty fall back to the site name or to a standard
 * description.
 */
#include "velmaro/export/ExportValues.h"

#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/Interpolation.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/ValueSourceNote.h"

namespace velmaro::exporting {

namespace {

constexpr double kGravity = 9.80665;
// Column i takes states[i], so the order follows kAllLimitStates.
constexpr std::array<const char*, 4> kColumns{"I", "J", "K", "L"};

// Removes spaces only, so tabs stay; "  II " gives "II".
std::string trimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// Judges by the region alone, so it cannot tell an island or a site on a grid point; exportCells()
// uses it only when no source text was given.
std::string valuesSourceText(const std::string& region)
{
    engine::SiteOutput output;
    output.source =
        region == engine::kSardegna ? engine::ValueSource::Region : engine::ValueSource::Grid;
    return engine::valueSourceNote(output);
}

std::optional<ExportValues> collectExportValues(LimitStatePanel& panel)
{
    // An empty list means there is nothing to export, and returning here leaves the panel's
    // selection alone.
    if (panel.agMs2().empty()) {
        return std::nullopt;
    }
    ExportValues values;
    const engine::SiteResult site = panel.siteResult();
    values.latitudeDeg = static_cast<double>(site.SiteLatitude) * 180.0 / engine::kPi;
    values.longitudeDeg = static_cast<double>(site.SiteLongitude) * 180.0 / engine::kPi;
    values.nominalLife = panel.nominalLife();
    values.classOfUse = trimBlanks(panel.useClass());
    values.siteName = panel.siteName();

    const std::string shown = panel.limitState();
    for (std::size_t i = 0; i < engine::kAllLimitStates.size(); ++i) {
        panel.selectLimitState(std::string(engine::kAllLimitStates[i]));
        // The result must be read after the selection, since it follows the limit state. An Ag of
        // 2.5 tenths of g becomes 0.25 * 9.80665, about 2.4517 m/s2.
        const engine::SiteResult result = panel.siteResult();
        // In double throughout: no rounding to single between the division and the product.
        values.states[i].agMs2 = static_cast<double>(result.Ag) / 10.0 * kGravity;
        values.states[i].F0 = result.F0;
        values.states[i].Tc = result.Tc;
    }
    panel.selectLimitState(shown);
    return values;
}

std::vector<CellWrite> exportCells(const ExportValues& values)
{
    std::vector<CellWrite> cells{
        {"E5", values.latitudeDeg},
        {"E6", values.longitudeDeg},
        {"E10", values.nominalLife},
        {"E11", values.classOfUse},
    };
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const std::string column = kColumns[i];
        cells.push_back({column + "9", values.states[i].agMs2});
        cells.push_back({column + "11", static_cast<double>(values.states[i].F0)});
        cells.push_back({column + "12", static_cast<double>(values.states[i].Tc)});
    }

    const ExportDetails& d = values.details;
    const common::SpectrumChoice& spectrum = d.spectrum;
    cells.push_back({"E16", utf8(spectrum.soil)});
    cells.push_back({"E17", utf8(spectrum.topography)});
    cells.push_back({"E18", spectrum.dampingPercent});
    // Without a height no write for E21 is listed, not even an empty one.
    if (spectrum.relativeHeight) {
        cells.push_back({"E21", *spectrum.relativeHeight});
    }
    cells.push_back({"E22", spectrum.q});

    const common::ProjectData& p = d.project;
    cells.push_back({"E27", utf8(p.client)});
    cells.push_back({"E28", utf8(p.work)});
    cells.push_back({"E29", utf8(p.designer)});
    cells.push_back({"E30", utf8(p.notes)});
    cells.push_back(
        {"E31", p.date.isValid() ? utf8(p.date.toString(QStringLiteral("dd/MM/yyyy"))) : ""});

    // The municipality in the details wins over the site name. With neither, E34 gets
    // kTypedCoordinatesText and the province is blanked, even if one was given.
    std::string municipality = !d.municipality.empty() ? d.municipality : values.siteName;
    cells.push_back(
        {"E34", municipality.empty() ? std::string(kTypedCoordinatesText) : municipality});
    cells.push_back({"E35", municipality.empty() ? std::string() : d.province});
    cells.push_back({"E36", d.region});
    cells.push_back(
        {"E37", d.datum.empty() ? engine::datumDescription(engine::SiteOutput{}) : d.datum});
    cells.push_back({"E38", d.valuesSource.empty() ? valuesSourceText(d.region) : d.valuesSource});
    return cells;
}

} // namespace velmaro::exporting
