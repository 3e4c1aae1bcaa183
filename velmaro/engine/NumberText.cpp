#include "velmaro/engine/NumberText.h"

#include "common/DecimalText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace velmaro::engine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Cuts the plain number text `s` to the display rule of the result boxes; composed in place and
// copied out once, a batch writes millions of these.
std::string displayText(double value, std::string_view s)
{
    if (value == 0.0) {
        return "0";
    }
    const bool negative = value < 0.0;
    const std::size_t width = negative ? 6 : 5;
    const std::size_t minimum = negative ? 4 : 3;
    std::array<char, 96> out;
    std::size_t size = 0;
    const auto put = [&](std::string_view text) {
        const std::size_t n = std::min(text.size(), out.size() - size);
        std::copy_n(text.data(), n, out.data() + size);
        size += n;
    };
    const std::size_t ePos = s.find('E');
    if (ePos != std::string_view::npos) {
        put(s.substr(0, std::min(ePos, width)));
        put(s.substr(ePos));
    } else {
        put(s);
        const std::size_t point = s.find('.');
        if (point != std::string_view::npos) {
            const auto n =
                std::min(out.size() - 2, static_cast<std::size_t>(Max(static_cast<double>(width),
                                                                      static_cast<double>(point))));
            if (n > size) {
                std::fill(out.data() + size, out.data() + n, '0');
            }
            size = n;
        }
        if (size < minimum) {
            put(".0");
        }
    }
    if (size > 0 && out[size - 1] == '.') {
        --size;
    }
    return std::string(out.data(), size);
}

} // namespace

double numberFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    const bool hasWhole = i > wholeStart;
    bool hasFraction = false;
    bool wholeIsZero = true;
    for (std::size_t k = wholeStart; k < i; ++k) {
        wholeIsZero = wholeIsZero && text[k] == '0';
    }
    std::size_t end = i;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
        }
        hasFraction = j > i + 1;
        end = hasFraction ? j : i;
    }
    if (!hasWhole && !hasFraction) {
        return 0.0;
    }
    const bool negative = text[start] == '-';
    // from_chars wants digits before a point; "-.5" and ".5" are read from the point on.
    const char* begin = text.data() + (negative ? start + 1 : start);
    double value = 0.0;
    const auto result = std::from_chars(begin, text.data() + end, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        value = (hasWhole && !wholeIsZero) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::string integerText(std::int64_t value)
{
    return std::to_string(value);
}

std::string shortSingleText(float value, char decimalMark)
{
    return common::DecimalText(static_cast<double>(value), 7, decimalMark).str();
}

std::string plainNumberText(float value)
{
    return common::DecimalText(static_cast<double>(value), 7).str();
}

std::string plainNumberText(double value)
{
    return common::DecimalText(value, 15).str();
}

std::string StrFA(float value)
{
    return displayText(static_cast<double>(value),
                       common::DecimalText(static_cast<double>(value), 7).view());
}

std::string StrFA(double value)
{
    return displayText(value, common::DecimalText(value, 15).view());
}

double Max(double a, double b)
{
    return std::fabs(a) > std::fabs(b) ? a : b;
}

double Log10(double x)
{
    return std::log(x) / std::log(10.0);
}

} // namespace velmaro::engine
