/*
 * Makes file contents that depend on a generation number alone, and judges bytes read back by
 * building the expected content again and comparing it whole. The version file and the executable
 * carry their number in the text, so their checks read it, regenerate that generation and return
 * the number on an exact match. The usage file and the local record are parsed and written out
 * again instead, which proves the form is whole but not which generation wrote it.
 */
#include "tests/hardening/CrashContent.h"

#include "common/ItemFile.h"
#include "common/UsageStats.h"
#include "velmaro/update/LiveUpdateFiles.h"

#include <array>
#include <charconv>
#include <filesystem>

namespace velmaro::hardening {

namespace {

// Text after the digits is ignored, so "31 del" gives 31; a leading space, a plus sign or a value
// beyond 64 bits gives nothing.
std::optional<std::int64_t> leadingNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string usageText(std::int64_t k)
{
    common::UsageStats stats;
    stats.Uses = static_cast<std::int32_t>(k);
    stats.Hours = static_cast<std::int32_t>(k * 37 % 100000);
    stats.Minutes = static_cast<std::int32_t>(k % 60);
    stats.Seconds = static_cast<std::int32_t>(k * 7 % 60);
    // The remainder keeps the product within 32 bits: k = 2000 gives 2000006000, stored as 6000.
    stats.DxfFiles = static_cast<std::int32_t>(k % 3 == 0 ? 0 : k * 1000003 % 2000000000);
    stats.DocFiles = static_cast<std::int32_t>(k % 5);
    stats.XlsFiles = static_cast<std::int32_t>(-(k % 11));
    stats.DownloadedFiles = static_cast<std::int32_t>(k);
    stats.DownloadedMegabytes = static_cast<float>(k) * 0.37F;
    return stats.fileText();
}

std::string versionFileText(std::int64_t k)
{
    std::string text = "\"1.00." + std::to_string(31 + k % 50) + " del 29/06/2013 gen "
                       + std::to_string(k) + "\",\"Aggiornamento " + std::string(k % 200, 'x')
                       + ", con correzioni\"\r\n";
    for (int i = 0; i < 3; ++i) {
        text += common::quotedPairLine("\\Dati\\file" + std::to_string(i) + ".dat",
                                       std::to_string(20140101 + k + i));
    }
    return text;
}

std::optional<std::int64_t> versionFileGeneration(std::string_view bytes)
{
    const std::size_t at = bytes.find(" gen ");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> k = leadingNumber(bytes.substr(at + 5));
    // The sign is tested before the text is rebuilt: k = -1 would ask for a huge run of "x" and
    // throw. Comparing all bytes also refuses "007", which reads as 7 but is written "7".
    if (!k || *k < 0 || versionFileText(*k) != bytes) {
        return std::nullopt;
    }
    return k;
}

std::string executableBytes(std::int64_t k)
{
    std::string bytes = "VELMARO-TEST-EXE " + std::to_string(k) + "\n";
    // The header counts toward this size: 49152 bytes for k = 0, 98304 for k = 12, and 49152 again
    // for k = 13.
    const std::size_t size = 48 * 1024 + static_cast<std::size_t>(k % 13) * 4096;
    std::uint32_t state = static_cast<std::uint32_t>(k) * 2654435761U + 1U;
    while (bytes.size() < size) {
        state = state * 1664525U + 1013904223U;
        // The top byte is used because the low bits of such a generator repeat after short cycles.
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

std::optional<std::int64_t> executableGeneration(std::string_view bytes)
{
    constexpr std::string_view kHead = "VELMARO-TEST-EXE ";
    if (bytes.substr(0, kHead.size()) != kHead) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> k = leadingNumber(bytes.substr(kHead.size()));
    if (!k || *k < 0 || executableBytes(*k) != bytes) {
        return std::nullopt;
    }
    return k;
}

bool isWholeUsageFile(std::string_view bytes)
{
    const auto stats = common::UsageStats::parse(bytes);
    return stats && stats->fileText() == bytes;
}

// The index must lie between 0 and kRecordNames - 1; it is not checked here.
std::string_view recordName(int index)
{
    static constexpr std::array<std::string_view, kRecordNames> kNames{
        "\\Database.mdb", "\\Modelli\\Excel\\Velmaro.xlsx",
        "\\Timer.bmp",    "\\Internet.bmp",
        "\\Dati\\a.dat",  "\\Dati\\b.dat",
        "\\Dati\\c.dat"};
    return kNames[static_cast<std::size_t>(index)];
}

bool isWholeLocalRecord(std::string_view bytes)
{
    const std::vector<std::string> items = common::parseItems(bytes);
    if (items.size() != 2 * kRecordNames) {
        return false;
    }
    std::vector<update::FileStamp> record;
    for (int i = 0; i < kRecordNames; ++i) {
        // Names sit at even places and stamps at odd ones; a stamp need only begin with a number.
        if (items[2 * i] != recordName(i) || !leadingNumber(items[2 * i + 1])) {
            return false;
        }
        record.push_back({items[2 * i], items[2 * i + 1]});
    }
    // Parsing drops quoting and line ends, so only this comparison catches a difference there.
    return update::localRecordText(record) == bytes;
}

} // namespace velmaro::hardening
