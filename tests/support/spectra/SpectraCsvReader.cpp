/*
 * Parses a spectra table strictly, line by line, into one vector per column. The expected header
 * comes from the writer itself, so the two cannot drift apart. A line's values are all checked
 * before they are appended, which keeps the columns equally long; the first bad line ends the
 * reading with an error.
 */
#include "tests/support/spectra/SpectraCsvReader.h"

#include "velmaro/spectra/SpectrumTable.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace velmaro::test_support {

namespace {

// 1 + 4 limit states * 5 ordinates = 21.
constexpr std::size_t kColumnCount = 21; // the period and five ordinates per limit state

// This order decides which column each value lands in, so it must follow the order in the file.
std::array<std::vector<double>*, 5> ordinateColumns(SpectrumColumns::Ordinates& s)
{
    return {&s.Se, &s.Sve, &s.SDe, &s.Sd, &s.Svd};
}

common::Error badLine(std::size_t line, std::string_view why)
{
    return common::makeError(common::ErrorCode::BadData,
                             "line " + std::to_string(line) + ": " + std::string(why));
}

} // namespace

common::Expected<SpectrumColumns> readSpectraCsv(std::string_view text)
{
    // The header is the whole text of a table without periods.
    const std::string written = spectra::spectraCsv(spectra::SpectrumTable{});
    // A view into `written`, which has to outlive the loop.
    const std::string_view header = std::string_view(written).substr(0, written.find('\n'));
    SpectrumColumns columns;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!headerSeen) {
            if (line != header) {
                return badLine(lineNumber, "not the header of a spectra table");
            }
            headerSeen = true;
            continue;
        }
        // One empty last line is accepted; an empty line with more text after it fails below as a
        // value that is not a number.
        if (line.empty() && text.empty()) {
            break;
        }
        std::array<double, kColumnCount> values{};
        std::size_t count = 0;
        std::size_t pos = 0;
        while (true) {
            const std::size_t comma = line.find(',', pos);
            const std::string_view field = line.substr(
                pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
            // Checked before storing, so a 22nd field never gets past the end of `values`.
            if (count == kColumnCount) {
                return badLine(lineNumber, "more than 21 values");
            }
            double value = 0.0;
            const auto [ptr, ec] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            // The whole field must be used up: "1.5x" stops at the x and is refused, as is the
            // empty field after a trailing comma.
            if (ec != std::errc{} || ptr != field.data() + field.size() || field.empty()) {
                return badLine(lineNumber, "a value that is not a number");
            }
            values[count++] = value;
            if (comma == std::string_view::npos) {
                break;
            }
            pos = comma + 1;
        }
        if (count != kColumnCount) {
            return badLine(lineNumber, "fewer than 21 values");
        }
        columns.periods.push_back(values[0]);
        // Value 0 was the period; 1 to 5 go to the first state, 6 to 10 to the second, up to 20.
        std::size_t k = 1;
        for (SpectrumColumns::Ordinates& s : columns.states) {
            for (std::vector<double>* column : ordinateColumns(s)) {
                column->push_back(values[k++]);
            }
        }
    }
    if (!headerSeen) {
        return badLine(1, "empty text");
    }
    return columns;
}

} // namespace velmaro::test_support
