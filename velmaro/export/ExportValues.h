#pragma once

#include "common/ProjectData.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/export/Workbook.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmaro::exporting {

// What the export needs of the main window (or of the command-line tool standing in for it):
// four of its texts, the results of the last site computation, and the limit-state
// list, whose selection runs the site computation. Used on the window's thread only.
class LimitStatePanel
{
public:
    virtual ~LimitStatePanel() = default;

    virtual std::string agMs2() const = 0;       // ag [m/s2]; empty when there are no parameters
    virtual std::string nominalLife() const = 0; // nominal life VN as shown
    virtual std::string useClass() const = 0;    // class of use CU as shown ("I " with its blank)
    virtual std::string limitState() const = 0;  // limit state as shown
    // Selects the item of the limit-state list that has this text (an empty text clears the
    // selection); the site computation runs to its end before this returns.
    virtual void selectLimitState(const std::string& text) = 0;
    virtual engine::SiteResult siteResult() const = 0;
    // A short name of the site for the file name (such as the chosen municipality "Name (SG)");
    // empty when the site has none, and then the coordinates name it.
    virtual std::string siteName() const = 0;
};

struct LimitStateValues
{
    double agMs2 = 0.0; // Ag / 10 x 9.80665, in double
    float F0 = 0.0F;
    float Tc = 0.0F; // Tc* in seconds
};

// The text of the values' source cell for a site in `region` (the region box's text) when no
// computation says more: the region's fixed values for "Sardegna", else the grid's.
std::string valuesSourceText(const std::string& region);

// What the workbook says beyond the panel's values: for whom, where exactly, and with which
// spectrum settings.
struct ExportDetails
{
    common::ProjectData project;
    std::string municipality; // "Name (SG)"; empty: the panel's site name, else typed coordinates
    std::string province;
    std::string region;
    std::string datum;        // engine::datumDescription; empty: that of ED50 coordinates
    std::string valuesSource; // engine::valueSourceNote; empty: valuesSourceText(region)
    common::SpectrumChoice spectrum;
};

// The values the export writes.
struct ExportValues
{
    double latitudeDeg = 0.0; // the single-precision radians of the site, back in degrees
    double longitudeDeg = 0.0;
    std::string nominalLife;                  // VN as shown
    std::string classOfUse;                   // CU without leading and trailing blanks
    std::array<LimitStateValues, 4> states{}; // SLO, SLD, SLV, SLC
    std::string siteName;                     // as the panel gave it
    ExportDetails details;
};

// Gathers the export's values. Gives nothing, and touches no list, when ag is empty (no
// parameters). Otherwise reads the site and the lists, selects "SLO", "SLD", "SLV", "SLC" in turn
// reading the results each leaves, and at the end selects again the limit-state text found at the
// start, so the window shows what it showed before.
std::optional<ExportValues> collectExportValues(LimitStatePanel& panel);

// The text of the municipality cell: "coordinate digitate" for a site without one.
inline constexpr const char* kTypedCoordinatesText = "coordinate digitate";

// The cells written into the sheet "Velmaro": E5, E6 (degrees), E10, E11 (texts); for the
// columns I..L (SLO..SLC) row 9 ag [m/s2], row 11 F0, row 12 Tc*, all numbers; the spectrum
// settings E16 soil, E17 topography, E18 damping [%], E21 h/H (only when given), E22 q; the
// project E27..E31 (client, work, designer, notes, date as dd/MM/yyyy); the place E34..E38
// (municipality or "coordinate digitate", province, region, datum, source of the values).
std::vector<CellWrite> exportCells(const ExportValues& values);

} // namespace velmaro::exporting
