#pragma once

#include "velmaro/engine/SiteComputation.h"

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::cli {

struct ResolvedSite;

enum class OutputFormat { Table, Csv, Jsonl };

// "table", "csv" or "jsonl"; none for anything else.
std::optional<OutputFormat> outputFormatFromText(std::string_view text);

// The keys of one result, in output order: the input row, the site as used with its datum (and,
// under WGS84, the ED50 site looked up), the design situation, the window's result texts, where
// the values came from ("grid", "region", "island" or empty) with the island's name and group
// (empty off the islands), the reason of an empty result (the window's note line, empty when
// values are shown), and an error text for a row that gave no result.
inline constexpr std::array<std::string_view, 28> kResultKeys{
    "row",      "comune",     "lat",         "lon",         "province",     "region", "datum",
    "ed50_lat", "ed50_lon",   "vn",          "cu",          "limit_state",  "VR",     "PVR",
    "TR",       "nearest_id", "nearest_lat", "nearest_lon", "distance_km",  "ag_ms2", "F0",
    "Tc",       "ag_g",       "source",      "island",      "island_group", "note",   "error"};

// The position of `key` in kResultKeys (past the end for an unknown key).
constexpr std::size_t resultKeyIndex(std::string_view key)
{
    std::size_t i = 0;
    while (i < kResultKeys.size() && kResultKeys[i] != key) {
        ++i;
    }
    return i;
}

// One result as texts, in the order of kResultKeys.
using ResultRecord = std::array<std::string, kResultKeys.size()>;
// The same as views of texts that live elsewhere, for writing without copies.
using ResultFields = std::array<std::string_view, kResultKeys.size()>;

// The texts of a result that its output holds only as values: the note line and the converted
// site (six decimals; empty under ED50).
struct DerivedTexts
{
    std::string note;
    std::string ed50Latitude;
    std::string ed50Longitude;
};
DerivedTexts derivedTexts(const engine::SiteOutput& output);

// The fields of one computation, viewing `rowText`, `site`, the list texts, `output`, `derived`
// (derivedTexts of `output`) and `error`, which must outlive them.
ResultFields resultFields(std::string_view rowText,
                          const ResolvedSite& site,
                          std::string_view vn,
                          std::string_view cu,
                          std::string_view limitState,
                          const engine::SiteOutput& output,
                          const DerivedTexts& derived,
                          std::string_view error);

// The error text of a computation whose grid values could not be read, or empty.
std::string databaseErrorText(const engine::SiteOutput& output);

// The record of one computation: the echoed inputs and the result texts (design
// situation, nearest point, parameters) as the window shows them.
ResultRecord resultRecord(int row,
                          const ResolvedSite& site,
                          std::string_view vn,
                          std::string_view cu,
                          std::string_view limitState,
                          const engine::SiteOutput& output);

// The record of an input row that gave no result: its number and the reason; the caller adds
// the inputs as the row gave them.
ResultRecord errorRecord(int row, std::string_view reason);

// The csv header line: every key, comma-separated, and a line end.
void appendCsvHeader(std::string& text);
// One result as a csv line (RFC 4180 quoting where needed, and for a blank at either end of a
// field) or a JSON object line ("error" only when it is not empty), appended to `text`.
void appendCsvLine(std::string& text, const ResultFields& fields);
void appendJsonLine(std::string& text, const ResultFields& fields);

// Writes results one by one in one format. csv: a header line with every key, then one line
// per result (RFC 4180 quoting where needed). jsonl: one JSON object per line; "error" only on
// the lines of bad rows. table: aligned columns for reading, written by finish(), leaving out
// "row" for a single site and every other column that is empty in all results.
class ResultWriter
{
public:
    ResultWriter(std::ostream& out, OutputFormat format, bool isBatch);

    void write(const ResultFields& fields);
    void write(const ResultRecord& record);
    // Writes what is kept back (the table) and flushes. Call once, after the last write.
    void finish();

private:
    std::ostream& m_out;
    OutputFormat m_format;
    bool m_isBatch;
    bool m_wroteHeader = false;
    std::string m_buffer;
    std::vector<ResultRecord> m_table;
};

} // namespace velmaro::cli
