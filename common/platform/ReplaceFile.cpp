/*
 * Puts one file in the place of another, going from the mildest way to the most drastic: a plain
 * rename, renames repeated after growing pauses, then moving the target aside. `isPassing` decides
 * between waiting and giving up, and `failure` turns the last system error into the caller's
 * error. `replaceFile` and `removeAsideCopy` both take the ".old" name from `asideName`, so they
 * agree on the file.
 */
#include "common/platform/ReplaceFile.h"

#include <algorithm>
#include <thread>

namespace velmaro::common::platform {

namespace {

// Holds no state, so one instance can serve every caller; the overloads with an error code report
// failures instead of throwing.
class SystemFileOps final : public FileOps
{
public:
    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override
    {
        std::error_code error;
        std::filesystem::rename(from, to, error);
        return error;
    }

    std::error_code makeWritable(const std::filesystem::path& file) override
    {
        std::error_code error;
        std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, error);
        return error;
    }

    void pause(std::chrono::milliseconds duration) override
    {
        std::this_thread::sleep_for(duration);
    }
};

// Errors that say "not now" rather than "never": someone holds the file.
bool isPassing(const std::error_code& error)
{
#ifdef _WIN32
    constexpr int kAccessDenied = 5;
    constexpr int kSharingViolation = 32;
    constexpr int kLockViolation = 33;
    // The category is checked too, because the same number means something else in another
    // category.
    if (error.category() == std::system_category()
        && (error.value() == kAccessDenied || error.value() == kSharingViolation
            || error.value() == kLockViolation)) {
        return true;
    }
#endif
    return error == std::errc::permission_denied || error == std::errc::device_or_resource_busy
           || error == std::errc::text_file_busy || error == std::errc::operation_not_permitted;
}

Error failure(const std::filesystem::path& target, const std::error_code& error)
{
    // The path goes through UTF-8, so names outside the local code page survive; the cast is
    // needed where `u8string` yields `char8_t`.
    return Error{ErrorCode::WriteFailed,
                 "cannot replace "
                     + std::string(reinterpret_cast<const char*>(target.u8string().c_str())) + ": "
                     + error.message()};
}

} // namespace

FileOps& systemFileOps()
{
    static SystemFileOps files;
    return files;
}

std::filesystem::path asideName(const std::filesystem::path& target)
{
    std::filesystem::path aside = target;
    // Appended, not swapped for the extension: "P.exe" becomes "P.exe.old" in the same folder.
    aside += u8".old";
    return aside;
}

Expected<ReplaceWay> replaceFile(const std::filesystem::path& source,
                                 const std::filesystem::path& target,
                                 const ReplacePolicy& policy,
                                 FileOps& files)
{
    std::error_code probe;
    if (std::filesystem::exists(target, probe)) {
        // A read-only target makes every rename over it fail on Windows.
        (void)files.makeWritable(target);
    }
    std::chrono::milliseconds pause = policy.firstPause;
    std::error_code error;
    // At least one attempt runs, so `error` is set when the loop ends. The Windows defaults pause
    // 25, 50, 100, 200 and 400 ms, then 500 ms 19 times: 10275 ms over 24 pauses.
    for (int attempt = 0; attempt < std::max(1, policy.attempts); ++attempt) {
        if (attempt > 0) {
            files.pause(pause);
            pause = std::min(pause * 2, policy.longestPause);
        }
        error = files.rename(source, target);
        if (!error) {
            return attempt == 0 ? ReplaceWay::Renamed : ReplaceWay::Retried;
        }
        if (!isPassing(error)) {
            return failure(target, error);
        }
    }
    // A running program may still be renamed within its folder, though not replaced.
    const std::filesystem::path aside = asideName(target);
    // A leftover of an earlier replacement goes first; if it cannot, the rename below tells.
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    // The target has not moved, so the refusal from the loop is reported as the real cause.
    if (files.rename(target, aside)) {
        return failure(target, error);
    }
    if (const std::error_code moveError = files.rename(source, target)) {
        (void)files.rename(aside, target);
        return failure(target, moveError);
    }
    return ReplaceWay::MovedAside;
}

void removeAsideCopy(const std::filesystem::path& target)
{
    std::error_code ignored;
    std::filesystem::remove(asideName(target), ignored);
}

} // namespace velmaro::common::platform
