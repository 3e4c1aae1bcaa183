/*
 * Finds the program's folder, prepares the console and PROJ data, and hands UTF-8 arguments and
 * the standard streams to runCli, whose result is the exit code.
 */
#include "common/platform/ProgramEnvironment.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/cli/Commands.h"

namespace {

// The folder of the running executable, where "Database.mdb" lies by default.
std::filesystem::path programFolder(const char* argv0)
{
    std::filesystem::path self = velmaro::common::platform::runningExecutable();
    if (self.empty()) {
        std::error_code ec;
        // With an error_code, a failure gives an empty path instead of an exception; the folder is
        // then empty too.
        self = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
    }
    return self.parent_path();
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede any input or output on the standard streams.
    std::ios::sync_with_stdio(false);
    velmaro::common::platform::useUtf8Console();
    const std::filesystem::path folder = programFolder(argv[0]);
    velmaro::common::platform::useBundledProjData(folder);
    const std::vector<std::string> arguments = velmaro::common::platform::utf8Arguments(argc, argv);
    return velmaro::cli::runCli(arguments, std::cin, std::cout, std::cerr, folder);
}
