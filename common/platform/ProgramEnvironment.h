#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmaro::common::platform {

// The path of the running executable; empty when the system cannot tell.
std::filesystem::path runningExecutable();

// The command-line arguments after the program name, as UTF-8 texts (on Windows read afresh from
// the wide command line, since `argv` holds the ANSI code page there).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes the console show UTF-8 output as such (Windows consoles use another code page by default);
// nothing elsewhere.
void useUtf8Console();

// Points PROJ at the "proj" folder of the program folder (its "proj.db" of the datum conversion)
// when that folder exists and PROJ_DATA is not set: an installation on Windows carries its own;
// elsewhere the system's PROJ data serve and nothing changes.
void useBundledProjData(const std::filesystem::path& programFolder);

} // namespace velmaro::common::platform
