#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace velmaro::fuzz {

// The fuzz input as text, bytes kept as they are.
inline std::string_view textOf(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process for the files a target writes, removed at exit. Created on first use
// under TMPDIR (or /tmp); one per process, so parallel fuzz jobs never share it.
inline const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/velmaro-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::filesystem::path made(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return made;
    }();
    return folder;
}

// Writes `bytes` to `file`, replacing it; aborts when it cannot (the harness is broken then).
inline void writeBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::abort();
    }
}

// Stops the run with a crash the fuzzer records when a property of the code under test fails.
inline void require(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// Requires `folder` to hold `out` alone when it was written, and nothing when it was not: a
// failed writer leaves no partial or temporary file behind.
inline void requireOnlyOutput(const std::filesystem::path& folder,
                              const std::filesystem::path& out,
                              bool written)
{
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        require(written && entry.path() == out);
        ++left;
    }
    require(left == (written ? 1U : 0U));
}

} // namespace velmaro::fuzz
