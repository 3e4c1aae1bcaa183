#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmaro::hardening {

// The files the crash writer replaces, one generation after the other. Every generation has its
// own content (of its own length), so a reader can tell a whole file of some generation from a
// short, mixed or empty one.

// The nine values of "Uso.dat" for generation `k`, as the program writes them.
std::string usageText(std::int64_t k);

// A version file ("lastupdate.txt") of generation `k`: label, description, three data files.
std::string versionFileText(std::int64_t k);

// An executable of generation `k`: a header line naming the generation, then 48 to 96 kB of
// bytes that follow from it.
std::string executableBytes(std::int64_t k);

// The generation whose whole content `bytes` is, or nothing when `bytes` is no whole file of any
// generation (short, empty, mixed).
std::optional<std::int64_t> versionFileGeneration(std::string_view bytes);
std::optional<std::int64_t> executableGeneration(std::string_view bytes);

// True when `bytes` is a whole "Uso.dat": nine values that read back and write out as `bytes`.
bool isWholeUsageFile(std::string_view bytes);

// True when `bytes` is a whole "liveupdate.txt" of the writer's seven names: one quoted pair per
// line, each name once, in the order first recorded, CR LF after each.
bool isWholeLocalRecord(std::string_view bytes);

// The seven names the crash writer records in "liveupdate.txt", in their first order.
std::string_view recordName(int index);
inline constexpr int kRecordNames = 7;

} // namespace velmaro::hardening
