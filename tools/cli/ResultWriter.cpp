#include "tools/cli/ResultWriter.h"

#include "common/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/cli/SiteSession.h"

namespace velmaro::cli {

namespace {

constexpr std::size_t kRow = 0;
constexpr std::size_t kError = kResultKeys.size() - 1;
constexpr std::size_t kNote = resultKeyIndex("note");
constexpr std::size_t kVn = resultKeyIndex("vn");
constexpr std::size_t kDatum = resultKeyIndex("datum");
// The output is written in large pieces: a batch gives tens of thousands of lines.
constexpr std::size_t kFlushAt = 1 << 16;

// Bytes that a CSV field cannot carry as they are (a batch writes millions).
constexpr std::array<bool, 256> kCsvSpecial = [] {
    std::array<bool, 256> special{};
    for (const char c : {',', '"', '\r', '\n'}) {
        special[static_cast<unsigned char>(c)] = true;
    }
    return special;
}();

// The first bytes of a text that a spreadsheet may take for a formula (see looksLikeFormula).
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// Those bytes and a blank: a field that starts with one is written field by field.
constexpr std::array<unsigned char, 256> kFieldStartEdge = [] {
    std::array<unsigned char, 256> first{};
    for (const char c : kFormulaStarts) {
        first[static_cast<unsigned char>(c)] = 1;
    }
    first[static_cast<unsigned char>(' ')] = 1;
    return first;
}();
// A blank at the end of a field: it is quoted to keep it.
constexpr std::array<unsigned char, 256> kFieldEndEdge = [] {
    std::array<unsigned char, 256> last{};
    last[static_cast<unsigned char>(' ')] = 1;
    return last;
}();

// True when a spreadsheet would take the text for a formula: it starts with "=", "+", "-", "@",
// a tab or a carriage return and is no number ("-12.5" stays a value).
bool looksLikeFormula(std::string_view text)
{
    const char first = text.front();
    if (kFormulaStarts.find(first) == std::string_view::npos) {
        return false;
    }
    std::string_view digits = text;
    if (first == '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "+-1" is no number: from_chars would take the "-1" after the plus.
    const bool isNumber = !digits.empty() && (first != '+' || digits.front() != '-')
                          && error == std::errc() && end == digits.data() + digits.size();
    return !isNumber;
}

// Display width in characters of a UTF-8 text (continuation bytes take no room).
std::size_t widthOf(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

} // namespace

std::optional<OutputFormat> outputFormatFromText(std::string_view text)
{
    if (text == "table") {
        return OutputFormat::Table;
    }
    if (text == "csv") {
        return OutputFormat::Csv;
    }
    if (text == "jsonl") {
        return OutputFormat::Jsonl;
    }
    return std::nullopt;
}

ResultFields resultFields(std::string_view rowText,
                          const ResolvedSite& site,
                          std::string_view vn,
                          std::string_view cu,
                          std::string_view limitState,
                          const engine::SiteOutput& output,
                          const DerivedTexts& derived,
                          std::string_view error)
{
    return ResultFields{rowText,
                        site.comune,
                        site.latitude,
                        site.longitude,
                        site.province,
                        site.region,
                        engine::datumText(output.datum),
                        derived.ed50Latitude,
                        derived.ed50Longitude,
                        vn,
                        cu,
                        limitState,
                        output.referencePeriod,
                        output.exceedanceProbability,
                        output.returnPeriod,
                        output.nearestCode,
                        output.nearestLatitude,
                        output.nearestLongitude,
                        output.nearestDistance,
                        output.agMs2,
                        output.f0,
                        output.tcStar,
                        output.agG,
                        engine::valueSourceName(output.source),
                        output.island,
                        output.islandGroup,
                        derived.note,
                        error};
}

DerivedTexts derivedTexts(const engine::SiteOutput& output)
{
    DerivedTexts texts{engine::emptyResultNote(output), {}, {}};
    if (output.convertedSite) {
        texts.ed50Latitude = engine::convertedDegreesText(output.convertedSite->latitude);
        texts.ed50Longitude = engine::convertedDegreesText(output.convertedSite->longitude);
    }
    return texts;
}

std::string databaseErrorText(const engine::SiteOutput& output)
{
    return output.databaseError ? "the grid values cannot be read: " + output.databaseError->detail
                                : std::string();
}

ResultRecord resultRecord(int row,
                          const ResolvedSite& site,
                          std::string_view vn,
                          std::string_view cu,
                          std::string_view limitState,
                          const engine::SiteOutput& output)
{
    const std::string rowText = std::to_string(row);
    const DerivedTexts derived = derivedTexts(output);
    const std::string error = databaseErrorText(output);
    const ResultFields fields =
        resultFields(rowText, site, vn, cu, limitState, output, derived, error);
    ResultRecord r;
    std::copy(fields.begin(), fields.end(), r.begin());
    return r;
}

ResultRecord errorRecord(int row, std::string_view reason)
{
    ResultRecord r;
    r[kRow] = std::to_string(row);
    r[kError] = std::string(reason);
    return r;
}

ResultWriter::ResultWriter(std::ostream& out, OutputFormat format, bool isBatch)
    : m_out(out)
    , m_format(format)
    , m_isBatch(isBatch)
{}

void ResultWriter::write(const ResultRecord& record)
{
    ResultFields fields;
    std::copy(record.begin(), record.end(), fields.begin());
    write(fields);
}

void ResultWriter::write(const ResultFields& fields)
{
    switch (m_format) {
    case OutputFormat::Csv:
        if (!m_wroteHeader) {
            m_wroteHeader = true;
            appendCsvHeader(m_buffer);
        }
        appendCsvLine(m_buffer, fields);
        break;
    case OutputFormat::Jsonl:
        appendJsonLine(m_buffer, fields);
        break;
    case OutputFormat::Table: {
        ResultRecord kept;
        std::copy(fields.begin(), fields.end(), kept.begin());
        m_table.push_back(std::move(kept));
        return;
    }
    }
    if (m_buffer.size() >= kFlushAt) {
        m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }
}

void appendCsvHeader(std::string& text)
{
    for (std::size_t k = 0; k < kResultKeys.size(); ++k) {
        if (k > 0) {
            text += ',';
        }
        text += kResultKeys[k];
    }
    text += '\n';
}

namespace {

// The commas in `text`, and whether it holds a quote or a line end: what decides, for a line
// written plainly, whether one of its fields needed quotes.
struct LineBytes
{
    std::size_t commas = 0;
    bool quoteOrLineEnd = false;
};

LineBytes lineBytesOf(std::string_view text)
{
    LineBytes found;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a result line is a few hundred plain bytes.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i others = _mm_setzero_si128();
    while (i + 16 <= text.size()) {
        // The commas are counted per byte lane (a match is -1) and added up every 255 blocks at
        // most, so no lane overflows: no population count per block.
        __m128i counts = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= text.size(); ++block, i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, comma));
            others = _mm_or_si128(others, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, cr),
                                                                    _mm_cmpeq_epi8(bytes, lf))));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        found.commas += static_cast<std::size_t>(_mm_cvtsi128_si32(sums))
                        + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    found.quoteOrLineEnd = _mm_movemask_epi8(others) != 0;
#endif
    for (; i < text.size(); ++i) {
        const char c = text[i];
        found.commas += c == ',' ? 1 : 0;
        found.quoteOrLineEnd = found.quoteOrLineEnd || c == '"' || c == '\r' || c == '\n';
    }
    return found;
}

// Copies `text` to `to` and gives the end: most fields are a few bytes, which two overlapping
// loads of a fixed size copy without a call.
char* copyShort(char* to, std::string_view text)
{
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 8 && n <= 16) {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (std::size_t k = 0; k < n; ++k) {
            to[k] = from[k];
        }
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

} // namespace

void appendCsvLine(std::string& text, const ResultFields& record)
{
    // The line is written in place: room for the worst case (every byte a doubled quote), then
    // cut to what was written. A batch writes tens of thousands of lines.
    std::size_t bytesOfFields = 0;
    for (const std::string_view field : record) {
        bytesOfFields += field.size();
    }
    const std::size_t room = 2 * bytesOfFields + 4 * record.size() + 1;
    const std::size_t start = text.size();
    text.resize(start + room);
    char* const begin = text.data() + start;
    char* p = begin;
    // First as plain fields, the usual case; checked as a whole line at the end. A first byte
    // that may start a formula, or a blank at either end, sends the line field by field.
    unsigned char edges = 0;
    for (std::size_t k = 0; k < record.size(); ++k) {
        if (k > 0) {
            *p++ = ',';
        }
        const std::string_view field = record[k];
        if (field.empty()) {
            continue;
        }
        edges |= kFieldStartEdge[static_cast<unsigned char>(field.front())]
                 | kFieldEndEdge[static_cast<unsigned char>(field.back())];
        p = copyShort(p, field);
    }
    const LineBytes bytes =
        lineBytesOf(std::string_view(begin, static_cast<std::size_t>(p - begin)));
    if (edges != 0 || bytes.quoteOrLineEnd || bytes.commas + 1 != record.size()) {
        // Some field needs quotes or an apostrophe: the line again, field by field.
        p = begin;
        for (std::size_t k = 0; k < record.size(); ++k) {
            if (k > 0) {
                *p++ = ',';
            }
            const std::string_view field = record[k];
            if (field.empty()) {
                continue;
            }
            // An apostrophe keeps a spreadsheet from running a text as a formula.
            const bool guarded = looksLikeFormula(field);
            // Quoted also for a blank at either end, so the item "I " reads back with its blank.
            bool special = field.front() == ' ' || field.back() == ' ';
            for (const char c : field) {
                special = special || kCsvSpecial[static_cast<unsigned char>(c)];
            }
            if (special) {
                *p++ = '"';
            }
            if (guarded) {
                *p++ = '\'';
            }
            for (const char c : field) {
                if (special && c == '"') {
                    *p++ = '"';
                }
                *p++ = c;
            }
            if (special) {
                *p++ = '"';
            }
        }
    }
    *p++ = '\n';
    text.resize(start + static_cast<std::size_t>(p - begin));
}

void appendJsonLine(std::string& text, const ResultFields& record)
{
    // Written in place as the CSV lines are: room for the worst case, then cut.
    std::size_t room = 16 + record[kRow].size();
    for (std::size_t k = 1; k < record.size(); ++k) {
        room += kResultKeys[k].size() + 4 + common::jsonStringRoom(record[k]);
    }
    const std::size_t start = text.size();
    text.resize(start + room);
    char* const begin = text.data() + start;
    char* p = begin;
    const auto put = [&p](std::string_view bytes) {
        if (!bytes.empty()) {
            std::memcpy(p, bytes.data(), bytes.size());
            p += bytes.size();
        }
    };
    put("{\"row\":");
    put(record[kRow]);
    for (std::size_t k = 1; k < record.size(); ++k) {
        if (k == kError && record[k].empty()) {
            continue;
        }
        // The keys need no escaping.
        put(",\"");
        put(kResultKeys[k]);
        put("\":");
        p = common::writeJsonString(p, record[k]);
    }
    put("}\n");
    text.resize(start + static_cast<std::size_t>(p - begin));
}

void ResultWriter::finish()
{
    if (m_format == OutputFormat::Table) {
        std::vector<std::size_t> shown;
        std::vector<std::size_t> width;
        for (std::size_t k = 0; k < kResultKeys.size(); ++k) {
            if (k == kRow && !m_isBatch) {
                continue;
            }
            std::size_t w = widthOf(kResultKeys[k]);
            // The design situation and the result texts always show; the rest when used.
            bool anyText = (k >= kVn && k < kNote) || k == kDatum;
            for (const ResultRecord& r : m_table) {
                w = std::max(w, widthOf(r[k]));
                anyText = anyText || !r[k].empty();
            }
            if (anyText || k == kRow) {
                shown.push_back(k);
                width.push_back(w);
            }
        }
        const auto line = [&](auto textOf) {
            std::string text;
            for (std::size_t c = 0; c < shown.size(); ++c) {
                const std::string_view cell = textOf(shown[c]);
                text += cell;
                if (c + 1 < shown.size()) {
                    text.append(width[c] - widthOf(cell) + 2, ' ');
                }
            }
            text.erase(text.find_last_not_of(' ') + 1); // empty last cells leave no blanks
            m_buffer += text;
            m_buffer += '\n';
        };
        line([](std::size_t k) { return kResultKeys[k]; });
        for (const ResultRecord& r : m_table) {
            line([&r](std::size_t k) { return std::string_view(r[k]); });
        }
        m_table.clear();
    } else if (m_format == OutputFormat::Csv && !m_wroteHeader) {
        // Even a batch without rows says which columns it would have had.
        appendCsvHeader(m_buffer);
    }
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
    m_out.flush();
}

} // namespace velmaro::cli
