/*
 * Asks Windows for its wide texts and converts the arguments to UTF-8, while paths stay wide.
 */
#include "common/platform/ProgramEnvironment.h"

// <shellapi.h> needs <windows.h> before it.
// clang-format off
#include <cstdlib>
#include <system_error>

#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace velmaro::common::platform {

namespace {

std::string utf8(const wchar_t* text)
{
    // The length -1 makes the count include the closing null: "abc" gives 4, hence a string of 3.
    // A size of 1 is an empty text and 0 a failed conversion.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

std::filesystem::path runningExecutable()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit is cut and reported with the full buffer length, so only a
        // shorter length proves it complete. Otherwise the buffer doubles: 260, 520, 1040.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // The narrow arguments are better than none when the wide line cannot be split.
    if (wide == nullptr) {
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

void useBundledProjData(const std::filesystem::path& programFolder)
{
    const std::filesystem::path folder = programFolder / L"proj";
    std::error_code error;
    // A value set by the user or the system wins over the bundled folder.
    if (_wgetenv(L"PROJ_DATA") == nullptr
        && std::filesystem::is_regular_file(folder / L"proj.db", error)) {
        _wputenv_s(L"PROJ_DATA", folder.c_str());
    }
}

void useUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

} // namespace velmaro::common::platform
