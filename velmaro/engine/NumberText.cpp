#include "velmaro/engine/NumberText.h"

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

// The value rounded to `precision` significant digits: its digits without trailing zeros and
// the decimal exponent of the first digit. Rounding is that of the exact binary value.
struct Decimal
{
    bool negative = false;
    std::string digits; // at least one digit, no trailing zeros unless the value is 0
    int exponent = 0;
};

Decimal toDecimal(double value, int precision)
{
    std::array<char, 64> buffer{};
    // Locale-free and exact: the digits of the binary value rounded to nearest, ties to even.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, precision - 1);
    const int length = result.ec == std::errc() ? static_cast<int>(result.ptr - buffer.data()) : 0;
    Decimal d;
    if (length <= 0) {
        d.digits = "0";
        return d;
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t ePos = text.find('e');
    d.negative = text.front() == '-';
    for (char c : text.substr(0, ePos)) {
        if (isDigit(c)) {
            d.digits.push_back(c);
        }
    }
    const char* expBegin = text.data() + ePos + 1;
    if (*expBegin == '+') {
        ++expBegin;
    }
    std::from_chars(expBegin, text.data() + text.size(), d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    if (d.digits == "0") {
        d.exponent = 0;
    }
    return d;
}

// Fixed form from about 1E-05 up to the precision's whole digits, exponent form beyond.
std::string decimalText(double value, int precision, char mark, bool zeroBeforePoint)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Inf" : "Inf";
    }
    if (value == 0.0) {
        return "0";
    }
    const Decimal d = toDecimal(value, precision);
    std::string out = d.negative ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent < -5 || d.exponent >= precision) {
        out += d.digits[0];
        if (count > 1) {
            out += mark;
            out.append(d.digits, 1);
        }
        out += 'E';
        out += d.exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(d.exponent);
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return out;
    }
    if (d.exponent < 0) {
        if (zeroBeforePoint) {
            out += '0';
        }
        out += mark;
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return out;
    }
    const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
    if (d.digits.size() <= whole) {
        out += d.digits;
        out.append(whole - d.digits.size(), '0');
        return out;
    }
    out.append(d.digits, 0, whole);
    out += mark;
    out.append(d.digits, whole);
    return out;
}

std::string trimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// Steps 2 and 3 of the plain number text: trimmed, and a bare leading point gets its zero.
std::string repairLeadingPoint(std::string s)
{
    s = trimBlanks(s);
    if (!s.empty() && s.front() == '.') {
        s.insert(s.begin(), '0');
    } else if (s.size() >= 2 && s[0] == '-' && s[1] == '.') {
        s.insert(1, "0");
    }
    return s;
}

std::string displayText(double value, std::string plain)
{
    if (value == 0.0) {
        return "0";
    }
    std::string s = std::move(plain);
    const bool negative = value < 0.0;
    const std::size_t width = negative ? 6 : 5;
    const std::size_t minimum = negative ? 4 : 3;
    const std::size_t ePos = s.find('E');
    if (ePos != std::string::npos) {
        std::string mantissa = s.substr(0, ePos);
        if (mantissa.size() > width) {
            mantissa.resize(width);
        }
        s = mantissa + s.substr(ePos);
    } else {
        const std::size_t point = s.find('.');
        if (point != std::string::npos) {
            const auto n = static_cast<std::size_t>(
                Max(static_cast<double>(width), static_cast<double>(point)));
            if (n > s.size()) {
                s.append(n - s.size(), '0');
            } else {
                s.resize(n);
            }
        }
        if (s.size() < minimum) {
            s += ".0";
        }
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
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
    return decimalText(static_cast<double>(value), 7, decimalMark, true);
}

std::string plainNumberText(float value)
{
    return repairLeadingPoint(decimalText(static_cast<double>(value), 7, '.', false));
}

std::string plainNumberText(double value)
{
    return repairLeadingPoint(decimalText(value, 15, '.', false));
}

std::string StrFA(float value)
{
    return displayText(static_cast<double>(value), plainNumberText(value));
}

std::string StrFA(double value)
{
    return displayText(value, plainNumberText(value));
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
