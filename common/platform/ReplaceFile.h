#pragma once

#include "common/Expected.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velmaro::common::platform {

// The file operations a replacement needs, so tests can make them fail. Thread-safe if the
// implementation is; the system one is.
class FileOps
{
public:
    virtual ~FileOps() = default;
    // Renames `from` to `to`, replacing `to` when it exists; an empty code on success.
    virtual std::error_code rename(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
    // Makes `file` writable by its owner (on Windows: clears the read-only attribute).
    virtual std::error_code makeWritable(const std::filesystem::path& file) = 0;
    // Waits before the next attempt.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// The operating system's file operations.
FileOps& systemFileOps();

// How long a replacement keeps trying: `attempts` renames with pauses that double from
// `firstPause` up to `longestPause`. On Windows the defaults wait about ten seconds in all;
// elsewhere a rename over a file in use succeeds, so one attempt is all there is.
struct ReplacePolicy
{
#ifdef _WIN32
    int attempts = 25;
#else
    int attempts = 1;
#endif
    std::chrono::milliseconds firstPause{25};
    std::chrono::milliseconds longestPause{500};
};

enum class ReplaceWay {
    Renamed,    // the first rename put the file in place
    Retried,    // a rename refused for a while (file open, running or being scanned) went through
    MovedAside, // the target kept refusing: it was renamed to `target` + ".old" and the file moved
                // in
};

// Puts `source` in the place of `target` by renames in their folder (same volume): makes an
// existing target writable first, retries a rename the system refuses for the time being (access
// or sharing errors: the target is open, running or being scanned) with growing pauses, and as the
// last resort renames the target aside to `target` + ".old" (allowed for a running program on
// Windows) and moves `source` in. Fails with WriteFailed when none of that works; then `target`
// is as before (put back from ".old" if it was moved) and `source` is still there. Other errors
// (no source, no folder) fail at once.
Expected<ReplaceWay> replaceFile(const std::filesystem::path& source,
                                 const std::filesystem::path& target,
                                 const ReplacePolicy& policy = {},
                                 FileOps& files = systemFileOps());

// The name a replacement moves a refusing target to.
std::filesystem::path asideName(const std::filesystem::path& target);

// Removes the ".old" copy an earlier replacement left beside `target`; quiet when there is none or
// it is still in use.
void removeAsideCopy(const std::filesystem::path& target);

// Waits until the process `processId` has ended or `timeout` has passed. True when the process is
// gone (also when no such process runs, or `processId` is not positive).
bool waitForProcessEnd(std::int64_t processId, std::chrono::milliseconds timeout);

} // namespace velmaro::common::platform
