#pragma once

#include "common/Expected.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmaro::common {

class Clock;

// The usage statistics of "Uso.dat": nine values, one per line ended by CR LF, in member order.
// Lines 1 to 8 are whole numbers, line 9 a decimal number with "." as the mark. Widget-free; every
// file is replaced atomically, so a failed write leaves the old file whole.
class UsageStats
{
public:
    // The total time of use: the stored total plus the time of this run, minutes and seconds
    // normalised below 60 (as long as the stored ones are not negative).
    struct TotalTime
    {
        std::int32_t hours = 0;
        std::int32_t minutes = 0;
        std::int32_t seconds = 0;
    };

    // The texts of the status-bar panels "Uso" and "Timer" at a tick.
    struct TickTexts
    {
        QString uses;  // "Uso: 12"
        QString timer; // "3h 7m 0s"
    };

    // The values that could be read: each of the nine is read on its own, so a value that is
    // missing or not a number stays 0 and the values after it are still read. `complete` is false
    // when the file was missing or unreadable or any of the nine could not be read.
    struct PartialRead;

    std::int32_t Uses = 0;
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    std::int32_t DxfFiles = 0;
    std::int32_t DocFiles = 0;
    std::int32_t XlsFiles = 0;
    std::int32_t DownloadedFiles = 0;
    float DownloadedMegabytes = 0.0F; // 1 MB = 1000000 bytes

    // The nine values of `text`, or BadData when fewer than nine values are there or one is not a
    // number (values 1-8: whole numbers in 32-bit range, as "-" and digits or as a decimal without
    // a fraction such as "3.0"; value 9: a decimal
    // number, also without a digit before the mark and with an exponent). Values after the ninth
    // are ignored.
    static Expected<UsageStats> parse(std::string_view text);
    // The nine values of `file`; NotFound, ReadFailed or BadData as parse.
    static Expected<UsageStats> read(const std::filesystem::path& file);
    // Reads each of the nine values of `file` on its own; never fails.
    static PartialRead readPartial(const std::filesystem::path& file);

    // The start-up load: the nine values of `file`; on any failure all nine are 0 and `file` is
    // created anew with nine lines "0" (a failure of that write is ignored). Never fails.
    static UsageStats load(const std::filesystem::path& file);

    // The file text of the nine values: nine lines, each ended by CR LF.
    std::string fileText() const;
    // Writes the nine values to `file` atomically. Fails with WriteFailed; the old file then stays.
    Expected<void> write(const std::filesystem::path& file) const;

    // Notes the start of the run on the monotonic clock of `clock`.
    void noteRunStart(const Clock& clock);
    // Seconds elapsed since noteRunStart on the monotonic clock, so a run across midnight counts
    // its real time and a daylight-saving change or a clock step counts nothing. 0 before
    // noteRunStart.
    double elapsedSeconds(const Clock& clock) const;
    // The stored total plus the time of this run; a half second goes to the even neighbour.
    TotalTime totalTime(const Clock& clock) const;
    // "Uso: " and Uses, and the total time as "3h 7m 0s"; changes nothing.
    TickTexts tickTexts(const Clock& clock) const;

    // The shut-down save: re-reads the first four values from `file` (keeping those in memory
    // when the file cannot give all four), adds one use and the time of this run, stores the new
    // total in the members and writes all nine values atomically. Meant to run once per run.
    // Fails with WriteFailed; the old file then stays whole.
    Expected<void> save(const std::filesystem::path& file, const Clock& clock);

    // Counts one finished download of `bytes` bytes: 1 more in DownloadedFiles, and bytes / 1000000
    // added to DownloadedMegabytes in double precision and rounded to single once.
    void countDownload(std::int64_t bytes);

    // Records one finished download of `bytes` bytes in `file`: reads the nine values (those not
    // readable stay 0), adds 1 to DownloadedFiles and bytes / 1000000 to DownloadedMegabytes and
    // writes all nine back. The write is done even when the read was incomplete; the error is
    // then BadData (or NotFound / ReadFailed) with the file written, or WriteFailed when the
    // write failed.
    static Expected<void> addDownload(const std::filesystem::path& file, std::int64_t bytes);

private:
    std::optional<std::int64_t> m_runStartMonotonicMs; // set by noteRunStart
};

struct UsageStats::PartialRead
{
    UsageStats stats;
    int count = 0;       // how many values, from the first, were read before a failed read
    int failedReads = 0; // how many of the nine could not be read (all nine when not opened)
    bool opened = true;  // false when the file is missing or cannot be read
    bool complete = false;
};

// The text of a single-precision number as written to "Uso.dat": the shortest text without an
// exponent that reads back to the same value, with "." as the mark.
std::string megabytesText(float value);

} // namespace velmaro::common
