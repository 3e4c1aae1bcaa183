/*
 * Parses the command line of the database builder and hands the two paths to buildDatabase, which
 * does the real work. One loop collects the command word and the options in whatever order they
 * come, and the checks after it decide whether enough was given, so nothing is built from an
 * incomplete command. The exit status tells the outcomes apart: 2 for bad arguments, 1 for a
 * failed build, 0 for success, help or version.
 */
#include "common/PathText.h"
#include "common/platform/ProgramEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: velmaro-db build --data DIR --out FILE\n"
    "\n"
    "Builds the program's database (an SQLite file, normally \"Database.mdb\") from the CSV\n"
    "files regions.csv, provinces.csv, comuni.csv and grid.csv of DIR, and the islands' constant\n"
    "values from islands.csv, island_outlines.csv and island_comuni.csv when DIR has them (a\n"
    "note says which are missing). FILE is replaced only when the build succeeds.\n"
    "\n"
    "  --data DIR   folder with the CSV files\n"
    "  --out FILE   database file to write\n"
    "  --help       show this text\n"
    "  --version    show the program version\n"
    "\n"
    "Exit status: 0 built, 1 bad input data or the file cannot be written, 2 bad arguments.\n";

int badArguments(const std::string& reason)
{
    std::fprintf(stderr, "velmaro-db: %s (see velmaro-db --help)\n", reason.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> out;
    bool sawBuild = false;
    velmaro::common::platform::useUtf8Console();
    const std::vector<std::string> arguments = velmaro::common::platform::utf8Arguments(argc, argv);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            // data() is fit for fputs because the view covers a whole string literal, which ends
            // in a null character.
            std::fputs(kUsage.data(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("velmaro-db 1.00.31 del 29/06/2013");
            return 0;
        }
        // Only the first "build" is the command; a second one falls through and is refused as an
        // unknown argument.
        if (!sawBuild && arg == "build") {
            sawBuild = true;
            continue;
        }
        std::optional<std::filesystem::path>* target = nullptr;
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // "--data=DIR" splits at index 6 into the name "--data" and the value "DIR". "--data="
        // still counts as having a value, an empty one, so the next argument is not consumed.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        if (name == "--data") {
            target = &data;
        } else if (name == "--out") {
            target = &out;
        } else {
            return badArguments("unknown argument \"" + std::string(arg) + "\"");
        }
        // The separate form takes the next argument whatever it looks like, and ++i keeps the loop
        // from reading it again. A repeated option overwrites the earlier value.
        if (inlineValue) {
            *target = velmaro::common::pathFromText(*inlineValue);
        } else if (i + 1 < arguments.size()) {
            *target = velmaro::common::pathFromText(arguments[++i]);
        } else {
            return badArguments(std::string(name) + " needs a value");
        }
    }
    if (!sawBuild) {
        return badArguments("the command \"build\" is missing");
    }
    if (!data || data->empty()) {
        return badArguments("--data DIR is missing");
    }
    if (!out || out->empty()) {
        return badArguments("--out FILE is missing");
    }
    std::vector<std::string> notes;
    const velmaro::common::Expected<void> built =
        velmaro::tools::buildDatabase(*data, *out, &notes);
    if (!built) {
        std::fprintf(stderr, "velmaro-db: %s\n", built.error().detail.c_str());
        return 1;
    }
    for (const std::string& note : notes) {
        std::printf("velmaro-db: note: %s\n", note.c_str());
    }
    return 0;
}
