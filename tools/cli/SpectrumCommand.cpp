/*
 * Turns command-line options into the response spectra of one site and prints them as CSV or JSON.
 * Options pass through a table of names into a site request and spectra settings; a session then
 * computes the hazard values of each limit state, and the spectra library makes the table from the
 * four together. Options are checked before the database is opened, so a bad value costs no
 * loading. The option list, its help text, the parsing and the hazard step have external linkage,
 * so other commands can share them, while the command's own run and help stay local.
 */
#include "tools/cli/SpectrumCommand.h"

#include "common/PathText.h"
#include "velmaro/engine/ValueSourceNote.h"
#include "velmaro/spectra/report/ReportData.h"

#include <ostream>
#include <string>

#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"

namespace velmaro::cli {

namespace {

common::Error bad(std::string reason)
{
    return common::makeError(common::ErrorCode::InvalidArgument, std::move(reason));
}

// Appends "key":"value", to a JSON object being written; the value is a name of the data
// (an island, a group) or a fixed word, so only quotes and backslashes need escaping.
void appendJsonString(std::string& out, std::string_view key, std::string_view value)
{
    // Each call leaves a comma behind, so the text is only valid once another member follows it.
    out += '"';
    out += key;
    out += "\":\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += "\",";
}

// A limit of an option as a plain decimal text: "0.0001", "1", "100".
std::string plainText(double value)
{
    // Four decimals are enough for the limits in use, the smallest being 0.0001; a finer limit
    // would be shown rounded.
    std::string text = spectra::fixedText(value, 4);
    // The search stops at the decimal point at the latest, so zeros before it survive: "100.0000"
    // becomes "100." and then "100", "0.0100" becomes "0.01".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

const std::string kHelp =
    std::string(
        "Usage: velmaro-cli spectrum (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
        "                   [--vn 10|50|100] [--cu I|II|III|IV] [--database PATH]\n"
        "                   [SPECTRA OPTIONS] [--format csv|json]\n"
        "\n"
        "The NTC 2008 response spectra of one site for the four limit states: for each period T\n"
        "the elastic horizontal Se, vertical Sve and displacement SDe, and the design spectra Sd\n"
        "and Svd (SLV and SLC with the behaviour factor; SLO and SLD elastic). Accelerations in "
        "g,\n"
        "displacements in metres.\n"
        "\n")
    + std::string(kSiteOptionsHelp) + std::string(kSpectraOptionsHelp)
    + "  --format FORMAT      csv (default) or json\n"
      "  --decimal-comma      CSV with \",\" as decimal mark and \";\" between fields, for a\n"
      "                       spreadsheet in Italian (default: \".\" and \",\", every digit)\n";

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs = siteAndSpectraOptionSpecs();
    specs.push_back({"--format"});
    // The false sets it apart from the options that carry a value: below it is asked for with
    // has(), not value().
    specs.push_back({"--decimal-comma", false});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    // siteHazard goes through the limit states itself and never reads one from the request, so a
    // choice made here is refused rather than silently ignored.
    if (parsed->has("--limit-state")) {
        return failBadArguments(context, "the spectra always cover the four limit states");
    }
    auto spectraRequest = spectraRequestFrom(*parsed, context.programFolder);
    if (!spectraRequest) {
        return failBadArguments(context, spectraRequest.error().detail);
    }
    const SiteRequest& request = spectraRequest->site;
    const SpectraSettings& settings = spectraRequest->settings;
    const std::string format = parsed->value("--format").value_or("csv");
    if (format != "csv" && format != "json") {
        return failBadArguments(context, "--format \"" + format + "\" is not csv or json");
    }
    const bool decimalComma = parsed->has("--decimal-comma");
    if (decimalComma && format != "csv") {
        return failBadArguments(context, "--decimal-comma applies to --format csv only");
    }
    int status = kExitOk;
    auto opened = openRequestedSite(context, request, status);
    // openRequestedSite has already written the message and set the status, so nothing more is
    // printed here.
    if (!opened) {
        return status;
    }
    // Bound by reference, not copied: the session is move-only, and siteHazard needs it non-const
    // because each computation refills its input.
    auto& [session, site] = *opened;
    // Keeps the output of the last limit state only. The site is the same in every run, so its
    // source and island are shown once for the whole table.
    engine::SiteOutput last;
    auto hazard = siteHazard(session, site, request, &last);
    if (!hazard) {
        return failDatabase(context, hazard.error().detail);
    }
    auto table =
        spectra::computeSpectra(*hazard, settings.conditions, settings.factors, settings.periods);
    if (!table) {
        return failBadArguments(context, table.error().detail);
    }
    if (format == "json") {
        // The two objects are joined as text: `source` opens the brace and ends with a comma, and
        // the table's JSON follows without its own first brace. This relies on spectraJson
        // starting with "{" directly, with no blank before it, and on its object having at least
        // one member.
        std::string json = spectra::spectraJson(*table);
        std::string source = "{";
        appendJsonString(source, "source", engine::valueSourceName(last.source));
        appendJsonString(source, "island", last.island);
        appendJsonString(source, "island_group", last.islandGroup);
        context.out << source << json.substr(1);
        return kExitOk;
    }
    // The table has no room for it: an island's constant values are named beside it.
    if (last.source == engine::ValueSource::Island) {
        // Goes to the error stream, so that redirected output holds nothing but the CSV table.
        // JSON has returned by now with the source among its members.
        context.err << "velmaro-cli: " << engine::valueSourceNote(last) << '\n';
    }
    if (decimalComma) {
        // Every digit still; only the marks change.
        context.out << spectra::spectraCsv(*table, spectra::CsvStyle{',', ';'});
    } else {
        context.out << spectra::spectraCsv(*table);
    }
    return kExitOk;
}

} // namespace

// A string_view of a literal is initialised at compile time, so it is ready when kHelp, defined
// further up, is built from it at start-up. As a std::string it would be constructed after kHelp
// had read it.
const std::string_view kSpectraOptionsHelp =
    "  --soil A|B|C|D|E     ground category (default A)\n"
    "  --topography T1..T4  topographic category (default T1)\n"
    "  --relative-height X  h/H of the site on the relief, 0 (base) to 1 (top; default)\n"
    "  --damping XI         viscous damping in percent (default 5)\n"
    "  --q Q                behaviour factor of SLV and SLC, horizontal (default 1)\n"
    "  --q-vertical Q       behaviour factor of SLV and SLC, vertical (default 1.5)\n"
    "  --t-max S            last period in seconds (default 4)\n"
    "  --step S             period step in seconds (default 0.01)\n";

std::vector<OptionSpec> siteAndSpectraOptionSpecs()
{
    std::vector<OptionSpec> specs = siteOptionSpecs();
    // These names must match the ones spectraSettingsFrom asks for; a new option needs an entry
    // here, a reader there and a line in kSpectraOptionsHelp.
    specs.insert(specs.end(), {{"--soil"},
                               {"--topography"},
                               {"--relative-height"},
                               {"--damping"},
                               {"--q"},
                               {"--q-vertical"},
                               {"--t-max"},
                               {"--step"}});
    return specs;
}

// Starts from the defaults and overwrites only what was given. The checks run in a fixed order,
// soil, topography, numbers, then the count of periods, and the first failure ends the parse.
common::Expected<SpectraSettings> spectraSettingsFrom(const ParsedArguments& arguments)
{
    SpectraSettings settings;
    if (const auto soil = arguments.value("--soil")) {
        const auto category = spectra::soilFromText(*soil);
        if (!category) {
            return bad("--soil \"" + *soil + "\" is not A, B, C, D or E");
        }
        settings.conditions.soil = *category;
    }
    if (const auto topography = arguments.value("--topography")) {
        const auto category = spectra::topographyFromText(*topography);
        if (!category) {
            return bad("--topography \"" + *topography + "\" is not T1, T2, T3 or T4");
        }
        settings.conditions.topography = *category;
    }
    // One numeric option: its inclusive limits and where its value goes. The targets point into
    // `settings` and to locals of this function, so the rows must not outlive the call.
    struct Number
    {
        std::string_view name;
        double min, max;
        double* target;
    };
    // Held apart from the settings because an absent --relative-height has to leave the condition
    // as it was, which is not the same as giving 1.
    double relativeHeight = 1.0;
    double tMax = 4.0;
    double step = 0.01;
    // The smallest --step is above zero, which keeps the division of tMax by step below defined.
    const Number numbers[] = {
        {"--relative-height", 0.0, 1.0, &relativeHeight},
        {"--damping", 0.0, 100.0, &settings.conditions.dampingPercent},
        {"--q", 1.0, 100.0, &settings.factors.q},
        {"--q-vertical", 1.0, 100.0, &settings.factors.qVertical},
        {"--t-max", 0.01, 100.0, &tMax},
        {"--step", 0.0001, 100.0, &step},
    };
    for (const Number& n : numbers) {
        const auto text = arguments.value(n.name);
        if (!text) {
            // The target keeps the default it was initialised with.
            continue;
        }
        const auto value = numberOf(*text);
        if (!value || *value < n.min || *value > n.max) {
            // Plain decimals: the shortest text of 0.0001 would read "1e-04".
            return bad(std::string(n.name) + " \"" + *text + "\" is not a number from "
                       + plainText(n.min) + " to " + plainText(n.max));
        }
        *n.target = *value;
    }
    if (arguments.has("--relative-height")) {
        settings.conditions.relativeHeight = relativeHeight;
    }
    // Each limit alone would still allow 100 / 0.0001 = 1000000 periods, so the ratio is checked
    // before the list is built. The defaults give 4 / 0.01 = 400 steps.
    if (tMax / step > 100000.0) {
        return bad("more than 100000 periods: raise --step or lower --t-max");
    }
    settings.periods = spectra::periodRange(tMax, step);
    return settings;
}

common::Expected<SpectraRequest> spectraRequestFrom(const ParsedArguments& arguments,
                                                    const std::filesystem::path& programFolder)
{
    auto site = siteRequestFrom(arguments, programFolder);
    if (!site) {
        return site.error();
    }
    auto settings = spectraSettingsFrom(arguments);
    if (!settings) {
        return settings.error();
    }
    return SpectraRequest{std::move(*site), std::move(*settings)};
}

// Runs the site computation once per limit state with the same site, vn and cu, and reduces each
// output to its hazard parameters. The first run without usable values ends the loop, so a caller
// gets all four or an error.
common::Expected<std::array<spectra::HazardParameters, 4>> siteHazard(SiteSession& session,
                                                                      const ResolvedSite& site,
                                                                      const SiteRequest& request,
                                                                      engine::SiteOutput* last)
{
    // Position i belongs to kLimitStates[i]; the array's fixed size of four has to match that
    // list.
    std::array<spectra::HazardParameters, 4> hazard{};
    for (std::size_t i = 0; i < spectra::kLimitStates.size(); ++i) {
        const std::string limitState(spectra::limitStateText(spectra::kLimitStates[i]));
        const engine::SiteOutput output = session.compute(site, request.vn, request.cu, limitState);
        // Tested before drawRequested, so that a read failure is reported as such and not as a
        // site without values.
        if (output.databaseError) {
            return common::makeError(common::ErrorCode::ReadFailed,
                                     common::pathText(request.database) + ": "
                                         + databaseErrorText(output));
        }
        // An empty return period means that vn and cu gave no design situation; otherwise the
        // situation was there and the grid had no point near enough.
        if (!output.drawRequested) {
            return common::makeError(common::ErrorCode::NotFound,
                                     output.returnPeriod.empty()
                                         ? "no values at the site: choose --vn and --cu"
                                         : "no values at the site: no grid point within 100 km");
        }
        hazard[i] = spectra::hazardOf(output.site);
        // Overwritten on each pass. After an error it holds the last run that succeeded: if the
        // third limit state fails, that is the second one's output.
        if (last != nullptr) {
            *last = output;
        }
    }
    return hazard;
}

// The only way to `run` and kHelp from outside, as both sit in the unnamed namespace.
Command spectrumCommand()
{
    return Command{"spectrum", "response spectra of one site, four limit states (CSV or JSON)",
                   kHelp, &run};
}

} // namespace velmaro::cli
