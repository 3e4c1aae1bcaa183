/*
 * Runs the single-site command: option texts become a checked request, the request opens a
 * database session with a resolved site, and that pair is computed once per requested limit state,
 * giving one record each. All arguments are checked before the database is opened, so a mistyped
 * option costs no file reading. A database error met while computing does not stop the remaining
 * states but turns the exit status into failure.
 */
#include "tools/cli/SiteCommand.h"

#include "common/PathText.h"

#include <string>

#include "tools/cli/Arguments.h"
#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"

namespace velmaro::cli {

namespace {

// Built at start-up partly from texts defined in another source file. That works because those are
// string views of literals, which are constant-initialised before any dynamic initialisation; as
// std::string objects they might not be constructed yet.
const std::string kHelp =
    std::string(
        "Usage: velmaro-cli [site] (--lat TEXT --lon TEXT [--region TEXT] | --comune TEXT)\n"
        "                   [--vn 10|50|100] [--cu I|II|III|IV] [--limit-state LIST]\n"
        "                   [--database PATH] [--format table|csv|jsonl]\n"
        "\n"
        "Computes VR, PVR, TR, the nearest grid point and ag, F0, Tc* of one site for each limit\n"
        "state, with the texts the main window shows.\n"
        "\n")
    + std::string(kSiteOptionsHelp) + std::string(kLimitStateOptionHelp)
    + "  --format FORMAT      table (default), csv or jsonl\n";

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs = siteOptionSpecs();
    specs.push_back({"--format"});
    auto parsed = parseOptions(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    auto request = siteRequestFrom(*parsed, context.programFolder);
    if (!request) {
        return failBadArguments(context, request.error().detail);
    }
    OutputFormat format = OutputFormat::Table;
    if (const auto text = parsed->value("--format")) {
        const auto chosen = outputFormatFromText(*text);
        if (!chosen) {
            return failBadArguments(context,
                                    "--format \"" + *text + "\" is not table, csv or jsonl");
        }
        format = *chosen;
    }
    // openRequestedSite sets this only when it returns nothing; after a success it is not read
    // again.
    int status = kExitOk;
    auto opened = openRequestedSite(context, *request, status);
    if (!opened) {
        return status;
    }
    auto& [session, site] = *opened;
    ResultWriter writer(context.out, format, false);
    bool databaseFailed = false;
    for (const std::string& limitState : request->limitStates) {
        const engine::SiteOutput output =
            session.compute(site, request->vn, request->cu, limitState);
        // Only the first error text is printed, so four failing limit states give one line on the
        // error stream while the writer still receives all four records.
        if (output.databaseError && !databaseFailed) {
            databaseFailed = true;
            context.err << "velmaro-cli: " << common::pathText(request->database) << ": "
                        << databaseErrorText(output) << '\n';
        }
        writer.write(resultRecord(0, site, request->vn, request->cu, limitState, output));
    }
    writer.finish();
    return databaseFailed ? kExitFailure : kExitOk;
}

} // namespace

Command siteCommand()
{
    return Command{"site", "one site by --lat/--lon or --comune (the default command)", kHelp,
                   &run};
}

} // namespace velmaro::cli
