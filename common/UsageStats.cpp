#include "common/UsageStats.h"

#include "common/Clock.h"
#include "common/ItemFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

constexpr int kValueCount = 9;

bool looksDecimal(std::string_view text);

// A whole number, also written as a decimal without a fraction ("3.0", "3.", "2.5E1"): another
// program's way of writing a count is still that count; "1.5" is no count.
std::optional<std::int32_t> parseWhole(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (!text.empty() && ec == std::errc() && ptr == end) {
        return value;
    }
    if (!looksDecimal(text)) {
        return std::nullopt;
    }
    double decimal = 0.0;
    const auto read = std::from_chars(text.data(), end, decimal, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr != end) {
        return std::nullopt;
    }
    if (decimal != std::trunc(decimal) || !(decimal >= -2147483648.0 && decimal <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(decimal);
}

// Digits with an optional sign, fraction and exponent; no locale, no "inf" or "nan".
bool looksDecimal(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

std::optional<float> parseDecimal(std::string_view text)
{
    if (!looksDecimal(text)) {
        return std::nullopt;
    }
    float value = 0.0F;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

struct ValueReads
{
    int leadingRead = 0; // values read, from the first, before the first failed read
    int failed = 0;      // reads that found no value or no number
};

// The eight whole-number members in file order, to write or (for a const `s`) to read.
template <typename Stats>
auto wholeMembers(Stats& s)
{
    return std::array{&s.Uses,     &s.Hours,    &s.Minutes,  &s.Seconds,
                      &s.DxfFiles, &s.DocFiles, &s.XlsFiles, &s.DownloadedFiles};
}

// Reads the nine values in order into `stats`, each read on its own: a missing item or one that
// is not a number leaves its member at 0 and the next read takes the next item.
ValueReads readInto(std::string_view text, UsageStats& stats)
{
    ItemReader reader(text);
    ValueReads reads;
    bool inOrder = true;
    const auto note = [&](bool ok) {
        inOrder = inOrder && ok;
        reads.leadingRead += inOrder ? 1 : 0;
        reads.failed += ok ? 0 : 1;
    };
    for (std::int32_t* member : wholeMembers(stats)) {
        const std::optional<std::string> item = reader.next();
        const std::optional<std::int32_t> value = item ? parseWhole(*item) : std::nullopt;
        if (value) {
            *member = *value;
        }
        note(value.has_value());
    }
    const std::optional<std::string> item = reader.next();
    const std::optional<float> value = item ? parseDecimal(*item) : std::nullopt;
    if (value) {
        stats.DownloadedMegabytes = *value;
    }
    note(value.has_value());
    return reads;
}

} // namespace

std::string megabytesText(float value)
{
    std::array<char, 64> buffer{};
    // Fixed notation: the line stays a plain decimal number, also for the few bytes of small files.
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed);
    if (ec != std::errc()) {
        return "0";
    }
    return std::string(buffer.data(), ptr);
}

Expected<UsageStats> UsageStats::parse(std::string_view text)
{
    UsageStats stats;
    if (readInto(text, stats).failed != 0) {
        return makeError(ErrorCode::BadData, "fewer than nine usage values, or one not a number");
    }
    return stats;
}

Expected<UsageStats> UsageStats::read(const std::filesystem::path& file)
{
    Expected<std::string> bytes = readFileBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    return parse(*bytes);
}

UsageStats::PartialRead UsageStats::readPartial(const std::filesystem::path& file)
{
    PartialRead result;
    Expected<std::string> bytes = readFileBytes(file);
    if (bytes) {
        const ValueReads reads = readInto(*bytes, result.stats);
        result.count = reads.leadingRead;
        result.failedReads = reads.failed;
    } else {
        result.opened = false;
        result.failedReads = kValueCount;
    }
    result.complete = result.count == kValueCount;
    return result;
}

UsageStats UsageStats::load(const std::filesystem::path& file)
{
    Expected<UsageStats> stats = read(file);
    if (stats) {
        return *stats;
    }
    const UsageStats zeros;
    // The program folder was found writable just before; a failure here changes nothing shown.
    (void)zeros.write(file);
    return zeros;
}

std::string UsageStats::fileText() const
{
    std::string text;
    for (const std::int32_t* member : wholeMembers(*this)) {
        text += std::to_string(*member);
        text += "\r\n";
    }
    text += megabytesText(DownloadedMegabytes);
    text += "\r\n";
    return text;
}

Expected<void> UsageStats::write(const std::filesystem::path& file) const
{
    return writeFileAtomically(file, fileText());
}

void UsageStats::noteRunStart(const Clock& clock)
{
    m_runStartMonotonicMs = clock.monotonicMilliseconds();
}

double UsageStats::elapsedSeconds(const Clock& clock) const
{
    if (!m_runStartMonotonicMs) {
        return 0.0;
    }
    // Only the monotonic clock measures time: the time of day jumps at daylight-saving changes
    // and when the clock is set, and a jump back would have counted as a midnight.
    const std::int64_t passedMs = clock.monotonicMilliseconds() - *m_runStartMonotonicMs;
    return static_cast<double>(std::max<std::int64_t>(passedMs, 0)) / 1000.0;
}

UsageStats::TotalTime UsageStats::totalTime(const Clock& clock) const
{
    // nearbyint under the default rounding mode sends a half to the even neighbour.
    const auto t = static_cast<std::int64_t>(std::nearbyint(elapsedSeconds(clock) + Seconds));
    std::int64_t m = floorDiv(t, 60) + Minutes;
    const std::int64_t s = t - floorDiv(t, 60) * 60;
    const std::int64_t h = floorDiv(m, 60) + Hours;
    m = m - floorDiv(m, 60) * 60;
    return TotalTime{static_cast<std::int32_t>(h), static_cast<std::int32_t>(m),
                     static_cast<std::int32_t>(s)};
}

UsageStats::TickTexts UsageStats::tickTexts(const Clock& clock) const
{
    const TotalTime total = totalTime(clock);
    return TickTexts{u"Uso: "_s + QString::number(Uses),
                     QString::number(total.hours) + u"h "_s + QString::number(total.minutes)
                         + u"m "_s + QString::number(total.seconds) + u"s"_s};
}

Expected<void> UsageStats::save(const std::filesystem::path& file, const Clock& clock)
{
    // Another run may have saved meanwhile: its uses and time count too.
    const PartialRead onDisk = readPartial(file);
    if (onDisk.count >= 4) {
        Uses = onDisk.stats.Uses;
        Hours = onDisk.stats.Hours;
        Minutes = onDisk.stats.Minutes;
        Seconds = onDisk.stats.Seconds;
    }
    Uses += 1;
    const TotalTime total = totalTime(clock);
    Hours = total.hours;
    Minutes = total.minutes;
    Seconds = total.seconds;
    return write(file);
}

void UsageStats::countDownload(std::int64_t bytes)
{
    DownloadedFiles += 1;
    DownloadedMegabytes = static_cast<float>(static_cast<double>(DownloadedMegabytes)
                                             + static_cast<double>(bytes) / 1000000.0);
}

Expected<void> UsageStats::addDownload(const std::filesystem::path& file, std::int64_t bytes)
{
    PartialRead current = readPartial(file);
    current.stats.countDownload(bytes);
    Expected<void> written = current.stats.write(file);
    if (!written) {
        return written;
    }
    if (!current.complete) {
        return makeError(ErrorCode::BadData, "usage values incomplete before the download");
    }
    return {};
}

} // namespace velmaro::common
