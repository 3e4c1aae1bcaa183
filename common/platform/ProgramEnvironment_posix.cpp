/*
 * Takes the executable's path from /proc and the arguments as they stand; console and PROJ need no
 * preparation here.
 */
#include "common/platform/ProgramEnvironment.h"

#include <system_error>

namespace velmaro::common::platform {

std::filesystem::path runningExecutable()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    // With `argc` 0 both ends are `argv`, giving an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void useUtf8Console()
{}

void useBundledProjData(const std::filesystem::path&)
{}

} // namespace velmaro::common::platform
