#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::cli {

// Exit statuses of velmaro-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // the database (or another needed file) cannot be read
inline constexpr int kExitBadArguments = 2; // a bad command line, with a one-line reason
inline constexpr int kExitBadRows = 3;      // a batch ran to its end, but some rows were bad

// The version label the tool prints for --version.
inline constexpr std::string_view kVersionLabel = "1.00.31 del 29/06/2013";

// What a command works with: its own arguments (after its name), the standard streams and the
// program folder (the folder of the running executable), where "Database.mdb" is by default.
struct CommandContext
{
    std::vector<std::string> arguments;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    std::filesystem::path programFolder;
};

// One command of the tool. `run` returns the exit status; it never throws and writes any
// message itself (see failBadArguments and failDatabase).
struct Command
{
    std::string_view name;    // the word that selects it: "batch"
    std::string_view summary; // one line for the overview of --help
    std::string_view help;    // the whole text of "velmaro-cli NAME --help"
    int (*run)(CommandContext& context);
};

// Every command, in the order --help lists them. The first one, "site", also runs when the
// command line begins with an option instead of a command name.
std::span<const Command> commands();

// Runs the tool on `arguments` (without the program name): picks the command, answers --help
// (also "NAME --help", with the command's own text) and --version. Never throws.
int runCli(const std::vector<std::string>& arguments,
           std::istream& in,
           std::ostream& out,
           std::ostream& err,
           const std::filesystem::path& programFolder);

// Writes "velmaro-cli: REASON (see velmaro-cli --help)" to the error stream; returns
// kExitBadArguments.
int failBadArguments(CommandContext& context, std::string_view reason);

// Writes "velmaro-cli: REASON" (which names the file) to the error stream; returns kExitFailure.
int failDatabase(CommandContext& context, std::string_view reason);

} // namespace velmaro::cli
