/*
 * Turns a command line into one call of a command and an exit status. runCli bundles the streams
 * and the program folder into a context, dispatch selects a row of the command table and stores
 * that command's own arguments in the context, and the row's run function does the work. Requests
 * for help or the version are answered here without running a command. Both fail functions write
 * one line to the error stream and return the status, so a caller can report and leave in one
 * statement.
 */
#include "tools/cli/Commands.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "tools/cli/BatchCommand.h"
#include "tools/cli/ExportCommand.h"
#include "tools/cli/MapCommand.h"
#include "tools/cli/ReportCommand.h"
#include "tools/cli/SiteCommand.h"
#include "tools/cli/SpectrumCommand.h"

namespace velmaro::cli {

// The table is built at the first call and then stays, so the span and pointers into it remain
// valid. Its help fields are views of strings built during static initialisation, so the first
// call must come after that. The order counts: dispatch takes the first row as its default.
std::span<const Command> commands()
{
    // To add a command: a file with its Command, and one row here.
    static const Command table[] = {
        siteCommand(),   batchCommand(),  spectrumCommand(),
        reportCommand(), exportCommand(), mapCommand(),
    };
    return table;
}

int failBadArguments(CommandContext& context, std::string_view reason)
{
    context.err << "velmaro-cli: " << reason << " (see velmaro-cli --help)\n";
    return kExitBadArguments;
}

int failDatabase(CommandContext& context, std::string_view reason)
{
    context.err << "velmaro-cli: " << reason << '\n';
    return kExitFailure;
}

namespace {

void writeOverview(std::ostream& out)
{
    out << "Usage: velmaro-cli [COMMAND] [OPTIONS]\n"
           "\n"
           "Seismic hazard parameters of NTC 2008 for a site in Italy, as the Velmaro window\n"
           "computes them. Numbers always use \".\" as the decimal mark.\n"
           "\n"
           "Commands:\n";
    // Two passes, because the column width must be known before the first row is written. With a
    // longest name of 8 characters, "map" is followed by 8 - 3 + 2 = 7 spaces.
    std::size_t width = 0;
    for (const Command& c : commands()) {
        width = std::max(width, c.name.size());
    }
    for (const Command& c : commands()) {
        out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.summary << '\n';
    }
    out << "\n"
           "\"velmaro-cli COMMAND --help\" describes a command. Without a command, the options\n"
           "are those of \"site\":\n"
           "  velmaro-cli --comune \"L'Aquila (AQ)\" --vn 50 --cu II\n"
           "  velmaro-cli --lat 45.50 --lon 9.19 --limit-state SLV --format jsonl\n"
           "\n"
           "  --help      show this text\n"
           "  --version   show the program version\n"
           "\n"
           "Exit status: 0 done, 1 the database cannot be read, 2 bad arguments, 3 a batch with\n"
           "bad rows (the other rows have their results).\n";
}

int dispatch(const std::vector<std::string>& arguments, CommandContext& context)
{
    if (arguments.empty()) {
        return failBadArguments(context, "no site given");
    }
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
        writeOverview(context.out);
        return kExitOk;
    }
    if (first == "--version") {
        context.out << kVersionLabel << '\n';
        return kExitOk;
    }
    const std::span<const Command> all = commands();
    // Without a command name `rest` stays at the first argument, so "--lat 45.50" reaches the
    // default command whole; with "map --lat 45.50" it moves past "map".
    const Command* command = &all.front();
    auto rest = arguments.begin();
    const auto named =
        std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == first; });
    if (named != all.end()) {
        command = &*named;
        ++rest;
    } else if (!first.starts_with("-")) {
        return failBadArguments(context, "unknown command \"" + first + "\"");
    }
    context.arguments.assign(rest, arguments.end());
    // Help wins wherever it stands among the arguments, even in the place of an option's value,
    // and before the command checks anything.
    if (std::find(context.arguments.begin(), context.arguments.end(), "--help")
        != context.arguments.end()) {
        context.out << command->help;
        return kExitOk;
    }
    return command->run(context);
}

} // namespace

int runCli(const std::vector<std::string>& arguments,
           std::istream& in,
           std::ostream& out,
           std::ostream& err,
           const std::filesystem::path& programFolder)
{
    CommandContext context{{}, in, out, err, programFolder};
    try {
        const int status = dispatch(arguments, context);
        // Buffered output may fail only when it is flushed, so the stream is tested afterwards. A
        // failed write replaces the command's own status: a batch that returned 3 then ends with
        // 1.
        out.flush();
        if (!out) {
            err << "velmaro-cli: the output cannot be written\n";
            return kExitFailure;
        }
        return status;
    } catch (const std::exception& e) {
        // Only memory exhaustion can get here; the tool still ends with a message.
        err << "velmaro-cli: " << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace velmaro::cli
