#pragma once

#include "common/Expected.h"
#include "velmaro/spectra/SpectrumTable.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tools/cli/Arguments.h"
#include "tools/cli/Commands.h"
#include "tools/cli/SiteOptions.h"

namespace velmaro::engine {
struct SiteOutput;
} // namespace velmaro::engine

namespace velmaro::cli {

class SiteSession;
struct ResolvedSite;

// "spectrum": the response spectra of one site for the four limit states, as CSV or JSON.
Command spectrumCommand();

// The options of a site (siteOptionSpecs) and those of the spectra, shared with "report":
// --soil, --topography, --relative-height, --damping, --q, --q-vertical, --t-max, --step.
std::vector<OptionSpec> siteAndSpectraOptionSpecs();
extern const std::string_view kSpectraOptionsHelp;

// The spectra settings of parsed options: soil A, topography T1, no h/H, 5 % damping, q 1 and
// 1.5 (vertical), periods 0 to 4 s by 0.01 s unless given. A bad value is an InvalidArgument
// error with a one-line reason.
struct SpectraSettings
{
    spectra::SiteConditions conditions;
    spectra::DesignFactors factors{1.0, 1.5};
    std::vector<double> periods;
};
common::Expected<SpectraSettings> spectraSettingsFrom(const ParsedArguments& arguments);

// The site request (siteRequestFrom) and then the spectra settings (spectraSettingsFrom) of
// parsed options; the first bad value is the error.
struct SpectraRequest
{
    SiteRequest site;
    SpectraSettings settings;
};
common::Expected<SpectraRequest> spectraRequestFrom(const ParsedArguments& arguments,
                                                    const std::filesystem::path& programFolder);

// ag (fraction of g), F0, Tc* of the four limit states at the site. NotFound when the site has
// no values (no grid point within 100 km, or no design situation), ReadFailed naming the file
// when the grid values cannot be read. `last`, when given, receives the last limit state's
// result, which says where the values came from.
common::Expected<std::array<spectra::HazardParameters, 4>>
siteHazard(SiteSession& session,
           const ResolvedSite& site,
           const SiteRequest& request,
           engine::SiteOutput* last = nullptr);

} // namespace velmaro::cli
