#pragma once

#include "common/Expected.h"
#include "velmaro/engine/Datum.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/Arguments.h"

namespace velmaro::cli {

// The options that name a site and a design situation, shared by every command that computes
// one site: --lat, --lon, --region, --comune, --datum, --vn, --cu, --limit-state, --database.
std::vector<OptionSpec> siteOptionSpecs();

// The help lines of those options but --limit-state, for a command's --help text; the line of
// --limit-state apart, for the commands that take it (the others cover all four states).
extern const std::string_view kSiteOptionsHelp;
extern const std::string_view kLimitStateOptionHelp;

// A site as the command line names it, and the design situation.
struct SiteRequest
{
    // By coordinates: the texts exactly as typed in the window's boxes ("45.50" stays "45.50").
    std::optional<std::string> latitude;  // decimal degrees as typed
    std::optional<std::string> longitude; // decimal degrees as typed
    std::string region;                   // for typed coordinates (may be empty)
    // By municipality: the list text "Name (SG)".
    std::optional<std::string> comune;
    std::string vn = "50"; // a nominal life of the list, or empty for nothing chosen
    std::string cu = "II"; // a class of use of the list ("I " with its blank), or empty
    std::vector<std::string> limitStates{"SLO", "SLD", "SLV", "SLC"}; // list items
    engine::Datum datum = engine::Datum::Ed50; // of the coordinates, typed or stored
    std::filesystem::path database;
};

// The site request of parsed site options. --vn defaults to "50", --cu to "II", --limit-state to
// all four (it may be repeated or hold a comma-separated list); --datum to ED50; --database to
// "Database.mdb" in
// `programFolder`. Either --lat and --lon, or --comune, must be given. Values outside the lists
// are an InvalidArgument error with a one-line reason.
common::Expected<SiteRequest> siteRequestFrom(const ParsedArguments& arguments,
                                              const std::filesystem::path& programFolder);

// The --database file, or "Database.mdb" in `programFolder` when it is not given. An empty
// --database is an InvalidArgument error.
common::Expected<std::filesystem::path>
databaseFileFrom(const ParsedArguments& arguments, const std::filesystem::path& programFolder);

// The three look-ups below give views of the program's own item texts, valid while it runs.
// The nominal life of the list a text names ("10", "50", "100"), or the empty text; none otherwise.
std::optional<std::string_view> nominalLifeItem(std::string_view text);
// The class of use of the list a text names: "I " (also written "I"), "II", "III", "IV", or the
// empty text; none otherwise.
std::optional<std::string_view> classOfUseItem(std::string_view text);
// The limit state of the list a text names ("SLO", "SLD", "SLV", "SLC"), or the empty text; none
// otherwise.
std::optional<std::string_view> limitStateItem(std::string_view text);

} // namespace velmaro::cli
