#include "common/DecimalText.h"

#include "common/DecimalDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace velmaro::common {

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
    std::array<char, 24> digitBuffer{}; // at least one digit, no trailing zeros unless 0
    std::size_t count = 0;
    int exponent = 0;

    std::string_view digits() const { return {digitBuffer.data(), count}; }
};

#if defined(__SIZEOF_INT128__)
// The same digits by exact integer arithmetic, for the values the result boxes show (from 1E-05
// up to the precision's whole digits, precision at most 15): the value is m * 2^e with m
// integer, so m * 10^k fits 128 bits and one shift with the remainder rounds it half to even.
// None outside that range; the caller then asks to_chars.
__extension__ typedef unsigned __int128 Wide; // beyond ISO C++, in every compiler that has it

std::optional<Decimal> toDecimalExactly(double value, int precision)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52U) & 0x7FFU);
    if (biased == 0 || biased == 0x7FF || precision < 1 || precision > 15) {
        return std::nullopt; // zero, subnormal, infinite or not a number
    }
    const std::uint64_t mantissa = (bits & ((1ULL << 52U) - 1)) | (1ULL << 52U);
    const int shift = 1075 - biased; // value = mantissa / 2^shift
    if (shift <= 0 || shift > 120) {
        return std::nullopt;
    }
    // log10(2) = 0.30103; the estimate of the first digit's exponent is at most one off.
    int exponent = ((52 - shift) * 30103) / 100000 - ((52 - shift) < 0 ? 1 : 0);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = precision - 1 - exponent;
        if (k < 0 || k >= static_cast<int>(kPowersOfTen.size())) {
            return std::nullopt;
        }
        const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[static_cast<std::size_t>(k)];
        Wide q = scaled >> static_cast<unsigned>(shift);
        const Wide rest = scaled - (q << static_cast<unsigned>(shift));
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1U) != 0)) {
            ++q;
        }
        const std::uint64_t low = kPowersOfTen[static_cast<std::size_t>(precision - 1)];
        if (q < low) {
            --exponent;
            continue;
        }
        if (q >= static_cast<Wide>(low) * 10U) {
            ++exponent;
            continue;
        }
        Decimal d;
        d.negative = (bits >> 63U) != 0;
        d.exponent = exponent;
        putDigits(d.digitBuffer.data() + precision, static_cast<std::uint64_t>(q), precision);
        d.count = static_cast<std::size_t>(precision);
        while (d.count > 1 && d.digitBuffer[d.count - 1] == '0') {
            --d.count;
        }
        return d;
    }
    return std::nullopt;
}
#endif

Decimal toDecimal(double value, int precision)
{
#if defined(__SIZEOF_INT128__)
    if (const std::optional<Decimal> exact = toDecimalExactly(value, precision)) {
        return *exact;
    }
#endif
    std::array<char, 64> buffer;
    // Locale-free and exact: the digits of the binary value rounded to nearest, ties to even.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, precision - 1);
    const int length = result.ec == std::errc() ? static_cast<int>(result.ptr - buffer.data()) : 0;
    Decimal d;
    if (length <= 0) {
        d.digitBuffer[0] = '0';
        d.count = 1;
        return d;
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t ePos = text.find('e');
    d.negative = text.front() == '-';
    for (char c : text.substr(0, ePos)) {
        if (isDigit(c) && d.count < d.digitBuffer.size()) {
            d.digitBuffer[d.count++] = c;
        }
    }
    const char* expBegin = text.data() + ePos + 1;
    if (*expBegin == '+') {
        ++expBegin;
    }
    std::from_chars(expBegin, text.data() + text.size(), d.exponent);
    while (d.count > 1 && d.digitBuffer[d.count - 1] == '0') {
        --d.count;
    }
    if (d.digits() == "0") {
        d.exponent = 0;
    }
    return d;
}

} // namespace

DecimalText::DecimalText(double value, int significantDigits, char mark)
{
    const int precision = std::clamp(significantDigits, 1, 17);

    if (std::isnan(value)) {
        append("NaN");
        return;
    }
    if (std::isinf(value)) {
        append(value < 0 ? "-Inf" : "Inf");
        return;
    }
    if (value == 0.0) {
        push('0');
        return;
    }
    const Decimal d = toDecimal(value, precision);
    const std::string_view digits = d.digits();
    if (d.negative) {
        push('-');
    }
    if (d.exponent < -5 || d.exponent >= precision) {
        push(digits[0]);
        if (digits.size() > 1) {
            push(mark);
            append(digits.substr(1));
        }
        push('E');
        push(d.exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(d.exponent);
        if (magnitude < 10) {
            push('0');
        }
        std::array<char, 8> exponent{};
        const auto end =
            std::to_chars(exponent.data(), exponent.data() + exponent.size(), magnitude).ptr;
        append(std::string_view(exponent.data(), static_cast<std::size_t>(end - exponent.data())));
        return;
    }
    if (d.exponent < 0) {
        push('0');
        push(mark);
        append(static_cast<std::size_t>(-d.exponent - 1), '0');
        append(digits);
        return;
    }
    const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
    if (digits.size() <= whole) {
        append(digits);
        append(whole - digits.size(), '0');
        return;
    }
    append(digits.substr(0, whole));
    push(mark);
    append(digits.substr(whole));
}

} // namespace velmaro::common
