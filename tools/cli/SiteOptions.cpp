/*
 * Turns parsed command-line options into a request for one site and one design situation. Nominal
 * life, class of use and limit states are matched against fixed lists and replaced by the list's
 * own text, so later code sees one spelling per choice; coordinates are passed on untouched as
 * text. The checks run in a fixed order and the first failure ends them with a one-line reason,
 * the database path being settled last. No file is opened here.
 */
#include "tools/cli/SiteOptions.h"

#include "common/EqualText.h"
#include "common/PathText.h"

#include <array>

namespace velmaro::cli {

namespace {

common::Error bad(std::string reason)
{
    return common::makeError(common::ErrorCode::InvalidArgument, std::move(reason));
}

// Gives back the list's item rather than `text`, so the view outlives the caller's string: the
// items are literals. An empty text is a successful match that yields an empty view, distinct from
// nullopt, so callers must test the optional and not the length of the view.
template <std::size_t N>
std::optional<std::string_view> itemOf(std::string_view text,
                                       const std::array<std::string_view, N>& items)
{
    if (text.empty()) {
        return std::string_view();
    }
    for (std::string_view item : items) {
        if (common::equalText(text, item)) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace

const std::string_view kSiteOptionsHelp =
    "  --lat TEXT           site latitude as typed in the window: \"42.354\", \"42,354\",\n"
    "                       \"42°21'14.4\\\"\", \"42 21 14.4 N\"\n"
    "  --lon TEXT           site longitude as typed in the window, in the same forms\n"
    "  --region TEXT        region of a typed site (\"Sardegna\" has fixed values)\n"
    "  --comune TEXT        site by municipality, as the list shows it: \"L'Aquila (AQ)\"\n"
    "  --datum ED50|WGS84   datum of the coordinates (default ED50, the grid's); WGS84 (GPS,\n"
    "                       web maps) is converted to ED50 first, also for a municipality\n"
    "  --vn 10|50|100       nominal life in years (default 50; \"\" for none chosen)\n"
    "  --cu I|II|III|IV     class of use (default II; \"\" for none chosen)\n"
    "  --database PATH      database file (default: Database.mdb beside the program)\n";

const std::string_view kLimitStateOptionHelp =
    "  --limit-state LIST   SLO, SLD, SLV, SLC, comma-separated or repeated (default all four)\n";

// --limit-state is the one option read back through values(), because it may occur several times;
// the others are read as a single value().
std::vector<OptionSpec> siteOptionSpecs()
{
    return {{"--lat"},     {"--lon"}, {"--region"}, {"--comune"},
            {"--datum"},   {"--vn"},  {"--cu"},     {"--limit-state", true, true},
            {"--database"}};
}

std::optional<std::string_view> nominalLifeItem(std::string_view text)
{
    static constexpr std::array<std::string_view, 3> kItems{"10", "50", "100"};
    return itemOf(text, kItems);
}

std::optional<std::string_view> classOfUseItem(std::string_view text)
{
    // The list item of class I ends with a blank; written without it, it can only mean that item.
    if (text == "I") {
        return std::string_view("I ");
    }
    static constexpr std::array<std::string_view, 4> kItems{"I ", "II", "III", "IV"};
    return itemOf(text, kItems);
}

std::optional<std::string_view> limitStateItem(std::string_view text)
{
    static constexpr std::array<std::string_view, 4> kItems{"SLO", "SLD", "SLV", "SLC"};
    return itemOf(text, kItems);
}

// Absence and emptiness differ: without the option the default name in the program folder is used,
// while an empty value is refused. Whether the file exists is left to SiteSession::open.
common::Expected<std::filesystem::path> databaseFileFrom(const ParsedArguments& arguments,
                                                         const std::filesystem::path& programFolder)
{
    const auto database = arguments.value("--database");
    if (!database) {
        return programFolder / "Database.mdb";
    }
    if (database->empty()) {
        return bad("--database needs a file");
    }
    return common::pathFromText(*database);
}

common::Expected<SiteRequest> siteRequestFrom(const ParsedArguments& arguments,
                                              const std::filesystem::path& programFolder)
{
    // Starts from the member defaults of SiteRequest, so an absent option simply leaves its field
    // alone.
    SiteRequest request;
    request.latitude = arguments.value("--lat");
    request.longitude = arguments.value("--lon");
    request.comune = arguments.value("--comune");
    const std::optional<std::string> region = arguments.value("--region");
    // These tests look at whether an option was given, not at its text: an empty --region beside
    // --comune is refused too, and an empty --lat counts as a latitude.
    if (request.comune) {
        if (request.latitude || request.longitude) {
            return bad("give either --comune or --lat and --lon, not both");
        }
        if (region) {
            return bad("--region goes with --lat and --lon; a municipality brings its own");
        }
    } else if (!request.latitude || !request.longitude) {
        // Just one of the two was given, so the message names the other: --lat alone yields "--lon
        // is missing".
        if (request.latitude || request.longitude) {
            return bad(request.latitude ? "--lon is missing" : "--lat is missing");
        }
        return bad("no site: give --lat and --lon, or --comune");
    }
    request.region = region.value_or(std::string());
    if (const auto datum = arguments.value("--datum")) {
        const auto chosen = engine::datumFromText(*datum);
        if (!chosen) {
            return bad("--datum \"" + *datum + "\" is not ED50 or WGS84");
        }
        request.datum = *chosen;
    }

    if (const auto vn = arguments.value("--vn")) {
        const auto item = nominalLifeItem(*vn);
        if (!item) {
            return bad("--vn \"" + *vn + "\" is not 10, 50 or 100");
        }
        request.vn = *item;
    }
    if (const auto cu = arguments.value("--cu")) {
        const auto item = classOfUseItem(*cu);
        if (!item) {
            return bad("--cu \"" + *cu + "\" is not I, II, III or IV");
        }
        request.cu = *item;
    }
    if (arguments.has("--limit-state")) {
        // A given list replaces the four defaults instead of adding to them. Order and repeats are
        // kept, so "SLV,SLO" stays in that order.
        request.limitStates.clear();
        for (const std::string& value : arguments.values("--limit-state")) {
            std::size_t begin = 0;
            for (;;) {
                // With "SLO,SLV" the first comma is at 3, giving "SLO" and begin 4; the next
                // search finds none, and substr cuts the huge count comma - begin down to the
                // rest, "SLV".
                const std::size_t comma = value.find(',', begin);
                const std::string part = value.substr(begin, comma - begin);
                const auto item = limitStateItem(part);
                if (!item) {
                    return bad("--limit-state \"" + part + "\" is not SLO, SLD, SLV or SLC");
                }
                request.limitStates.emplace_back(*item);
                if (comma == std::string::npos) {
                    break;
                }
                begin = comma + 1;
            }
        }
    }
    auto database = databaseFileFrom(arguments, programFolder);
    if (!database) {
        return database.error();
    }
    request.database = std::move(*database);
    return request;
}

} // namespace velmaro::cli
