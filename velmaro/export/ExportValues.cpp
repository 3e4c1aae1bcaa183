#include "velmaro/export/ExportValues.h"

#include "velmaro/engine/DesignSituation.h"
#include "velmaro/engine/NearestPoints.h"

namespace velmaro::exporting {

namespace {

constexpr double kGravity = 9.80665;
constexpr std::array<const char*, 4> kColumns{"I", "J", "K", "L"};

std::string trimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::optional<ExportValues> collectExportValues(LimitStatePanel& panel)
{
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
    return cells;
}

} // namespace velmaro::exporting
