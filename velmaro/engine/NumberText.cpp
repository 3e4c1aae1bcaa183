#include "velmaro/engine/NumberText.h"

#include "common/DecimalDigits.h"
#include "common/DecimalText.h"
#include "velmaro/engine/NumberTextDetail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace velmaro::engine {

namespace {

using common::kDigitPairs;
using common::kPowersOfTen;
using common::putDigits;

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

// Writes the two digits of `n` (below 100) at `p`.
void putPair(char* p, std::uint64_t n)
{
    p[0] = kDigitPairs[2 * n];
    p[1] = kDigitPairs[2 * n + 1];
}

// The two digit characters of `n` (below 100), the first in the low byte.
std::uint16_t pairCode(std::uint64_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t code = 0;
        std::memcpy(&code, &kDigitPairs[2 * n], sizeof code);
        return code;
    } else {
        return static_cast<std::uint16_t>(
            static_cast<unsigned char>(kDigitPairs[2 * n])
            | (static_cast<unsigned char>(kDigitPairs[2 * n + 1]) << 8U));
    }
}

// Writes the eight bytes of `text` at `p`, the low byte first.
void putLittleEndian(char* p, std::uint64_t text)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &text, sizeof text);
    } else {
        for (std::size_t i = 0; i < 8; ++i) {
            p[i] = static_cast<char>(text >> (8U * i));
        }
    }
}

// x / 10^n for n from 0 to 4, by constant divisors.
std::uint64_t dividedByPowerOfTen(std::uint64_t x, int n)
{
    switch (n) {
    case 0:
        return x;
    case 1:
        return x / 10U;
    case 2:
        return x / 100U;
    case 3:
        return x / 1000U;
    default:
        return x / 10000U;
    }
}

// A value rounded to a number of significant digits as its exact binary value rounds, half to
// even: `digits` holds exactly that many digits, the first of weight 10^exponent.
struct Rounded
{
    std::uint64_t digits = 0;
    int exponent = 0;
    bool negative = false;
};

// floor(b * log10(2)) for |b| up to well beyond the binary exponents taken here.
int floorLog10OfPowerOfTwo(int b)
{
    return (b * 78913) >> 18;
}

// round(mantissa * 10^k / 2^shift), half to even, for a product that fits `Wide` (with 2^shift
// added when 64 bits wide), a result below 2^64 and a shift from 1 to 63.
template <typename Wide>
inline std::uint64_t scaledRounded(std::uint64_t mantissa, int k, int shift)
{
    const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[static_cast<std::size_t>(k)];
    const auto bits = static_cast<unsigned>(shift);
    const auto low = static_cast<std::uint64_t>(scaled);
    if constexpr (sizeof(Wide) == sizeof(std::uint64_t)) {
        // Just under a half, and one more when the part kept is odd: a tie goes to the even side.
        const std::uint64_t odd = (low >> bits) & 1U;
        return (low + ((1ULL << (bits - 1U)) - 1U) + odd) >> bits;
    } else {
        const std::uint64_t q =
            (low >> bits) | (static_cast<std::uint64_t>(scaled >> 64U) << (64U - bits));
        const std::uint64_t rest = low & ((1ULL << bits) - 1U);
        const std::uint64_t half = 1ULL << (bits - 1U);
        // Up past a half, and at a half when the part kept is odd: ties go to the even side.
        return q + (rest + (q & 1U) > half ? 1U : 0U);
    }
}

// The value mantissa / 2^shift, within [2^binary, 2^(binary + 1)), rounded to `Digits` digits;
// none when the rounding reaches 10^Digits (the caller's exponent form).
template <int Digits, typename Wide>
inline std::optional<Rounded>
roundedDigits(std::uint64_t mantissa, int binary, int shift, bool negative)
{
    constexpr std::uint64_t kLimit = kPowersOfTen[Digits];
    // The first digit's exponent is this estimate or one more; a carry may add one again.
    int exponent = floorLog10OfPowerOfTwo(binary);
    int k = Digits - 1 - exponent;
    std::uint64_t q = scaledRounded<Wide>(mantissa, k, shift);
    if (q >= kLimit) {
        if (k == 0) {
            return std::nullopt;
        }
        ++exponent;
        --k;
        q = scaledRounded<Wide>(mantissa, k, shift);
        if (q >= kLimit) {
            q = kPowersOfTen[Digits - 1];
            ++exponent;
        }
    }
    return Rounded{q, exponent, negative};
}

// A single at 7 digits; none outside 2^-17 to 2^23, where m * 10^k would leave 64 bits, the value
// has no bit below the point or the text takes the exponent form (zero, subnormals, Inf, NaN).
inline std::optional<Rounded> roundedSingle(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const int binary = static_cast<int>((bits >> 23U) & 0xFFU) - 127;
    if (binary < -17 || binary > 22) {
        return std::nullopt;
    }
    const std::uint64_t mantissa = (bits & 0x7FFFFFU) | 0x800000U;
    return roundedDigits<7, std::uint64_t>(mantissa, binary, 23 - binary, (bits >> 31U) != 0);
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide128; // beyond ISO C++, in every compiler that has it

// A double at 15 digits; none outside 2^-11 to 2^50, where the shift would reach 64 bits or the
// text takes the exponent form.
inline std::optional<Rounded> roundedDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int binary = static_cast<int>((bits >> 52U) & 0x7FFU) - 1023;
    if (binary < -11 || binary > 49) {
        return std::nullopt;
    }
    const std::uint64_t mantissa = (bits & ((1ULL << 52U) - 1U)) | (1ULL << 52U);
    return roundedDigits<15, Wide128>(mantissa, binary, 52 - binary, (bits >> 63U) != 0);
}
#else
std::optional<Rounded> roundedDouble(double)
{
    return std::nullopt;
}
#endif

// The display rule of the result boxes written from the rounded digits into `out` (room for
// 24); its length, or 0 when the plain text would take the exponent form.
template <int Digits>
inline std::size_t putDisplayText(const Rounded& r, char* out)
{
    constexpr int kLast = Digits - 1; // the exponent of the digits' last place above the point
    const int e = r.exponent;
    if (e < -5 || e > kLast) {
        return 0;
    }
    const std::uint64_t q = r.digits;
    char* p = out;
    if (r.negative) {
        *p++ = '-';
    }
    if (e < 0) {
        // "0." and three decimals, cut.
        const std::uint64_t first3 = q / kPowersOfTen[kLast - 2];
        const std::uint64_t shown = e < -3 ? 0 : dividedByPowerOfTen(first3, -1 - e);
        p[0] = '0';
        p[1] = '.';
        p[2] = static_cast<char>('0' + shown / 100U);
        putPair(p + 3, shown % 100U);
        return static_cast<std::size_t>(p + 5 - out);
    }
    if (e >= 3) {
        // Five characters or more before the point: the whole part only.
        putDigits(p + e + 1, q / kPowersOfTen[static_cast<std::size_t>(kLast - e)], e + 1);
        return static_cast<std::size_t>(p + e + 1 - out);
    }
    const std::uint64_t first4 = q / kPowersOfTen[kLast - 3];
    const int decimals = 3 - e;
    if (q % kPowersOfTen[kLast - 3] == 0
        && dividedByPowerOfTen(first4, decimals) * kPowersOfTen[static_cast<std::size_t>(decimals)]
               == first4) {
        // A whole number: no decimals to pad, and ".0" below three digits.
        putDigits(p + e + 1, dividedByPowerOfTen(first4, decimals), e + 1);
        p += e + 1;
        if (e < 2) {
            p[0] = '.';
            p[1] = '0';
            p += 2;
        }
        return static_cast<std::size_t>(p - out);
    }
    // Four digits in text order, then the point after the whole part's by one shift.
    const auto digits = static_cast<std::uint64_t>(pairCode(first4 / 100U))
                        | (static_cast<std::uint64_t>(pairCode(first4 % 100U)) << 16U);
    const unsigned wholeBits = 8U * static_cast<unsigned>(e + 1);
    const std::uint64_t wholeMask = (1ULL << wholeBits) - 1U;
    const std::uint64_t text = (digits & wholeMask) | ((digits & ~wholeMask) << 8U)
                               | (static_cast<std::uint64_t>('.') << wholeBits);
    putLittleEndian(p, text);
    return static_cast<std::size_t>(p + 5 - out);
}

// Texts the fast route hands out: at most this long, so that they fit a string's own buffer (in
// the common libraries) and are made by one copy of fixed length and a cut.
constexpr std::size_t kShortText = 15;

// The first `size` (at most kShortText) characters of `text`.
inline std::string shortString(const std::array<char, 24>& text, std::size_t size)
{
    std::string s(text.data(), kShortText);
    s.erase(size);
    return s;
}

// The plain number text of a single written from its 7 rounded digits into `out` (room for 24);
// its length, or 0 when it would take the exponent form. The digits travel as one word of
// characters, the mark put in by one shift.
inline std::size_t putSinglePlainText(const Rounded& r, char mark, char* out)
{
    const int e = r.exponent;
    if (e < -5 || e > 6) {
        return 0;
    }
    const std::uint64_t high = r.digits / 10000U; // the first three digits
    const std::uint64_t low = r.digits % 10000U;
    const std::uint64_t digits = static_cast<std::uint64_t>('0' + high / 100U)
                                 | (static_cast<std::uint64_t>(pairCode(high % 100U)) << 8U)
                                 | (static_cast<std::uint64_t>(pairCode(low / 100U)) << 24U)
                                 | (static_cast<std::uint64_t>(pairCode(low % 100U)) << 40U);
    // The digits up to the last that is not a zero (the first never is).
    constexpr std::uint64_t kZeros = 0x30303030303030ULL;
    const auto count = static_cast<int>((std::bit_width(digits ^ kZeros) + 7U) / 8U);
    char* p = out;
    if (r.negative) {
        *p++ = '-';
    }
    if (e < 0) {
        const int zeros = -e - 1;
        p[0] = '0';
        p[1] = mark;
        putLittleEndian(p + 2, kZeros); // the zeros after the mark, more than needed
        putLittleEndian(p + 2 + zeros, digits);
        return static_cast<std::size_t>(p + 2 + zeros + count - out);
    }
    const int whole = e + 1;
    if (count <= whole) {
        putLittleEndian(p, digits); // the digits' own zeros fill the whole part
        return static_cast<std::size_t>(p + whole - out);
    }
    const unsigned wholeBits = 8U * static_cast<unsigned>(whole);
    const std::uint64_t wholeMask = (1ULL << wholeBits) - 1U;
    putLittleEndian(
        p, (digits & wholeMask) | ((digits & ~wholeMask) << 8U)
               | (static_cast<std::uint64_t>(static_cast<unsigned char>(mark)) << wholeBits));
    return static_cast<std::size_t>(p + count + 1 - out);
}

// The plain number text written from the rounded digits into `out` (room for 24); its length,
// or 0 when it would take the exponent form.
template <int Digits>
std::size_t putPlainText(const Rounded& r, char mark, char* out)
{
    const int e = r.exponent;
    if (e < -5 || e > Digits - 1) {
        return 0;
    }
    std::uint64_t q = r.digits;
    int count = Digits;
    while (q % 10U == 0) {
        q /= 10U;
        --count;
    }
    char* p = out;
    if (r.negative) {
        *p++ = '-';
    }
    if (e < 0) {
        *p++ = '0';
        *p++ = mark;
        p = std::fill_n(p, -e - 1, '0');
        putDigits(p + count, q, count);
        return static_cast<std::size_t>(p + count - out);
    }
    const int whole = e + 1;
    if (count <= whole) {
        putDigits(p + count, q, count);
        p = std::fill_n(p + count, whole - count, '0');
        return static_cast<std::size_t>(p - out);
    }
    putDigits(p + count + 1, q, count);
    for (int i = 0; i < whole; ++i) {
        p[i] = p[i + 1];
    }
    p[whole] = mark;
    return static_cast<std::size_t>(p + count + 1 - out);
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
    if (const std::optional<Rounded> r = roundedSingle(value)) {
        std::array<char, 24> text{};
        if (const std::size_t size = putSinglePlainText(*r, decimalMark, text.data());
            size - 1 < kShortText) {
            return shortString(text, size);
        }
    }
    return detail::generalPlainText(value, decimalMark);
}

std::string plainNumberText(float value)
{
    return shortSingleText(value, '.');
}

std::string plainNumberText(double value)
{
    if (const std::optional<Rounded> r = roundedDouble(value)) {
        std::array<char, 24> text{};
        if (const std::size_t size = putPlainText<15>(*r, '.', text.data()); size != 0) {
            return std::string(text.data(), size);
        }
    }
    return detail::generalPlainText(value, '.');
}

std::string StrFA(float value)
{
    if (const std::optional<Rounded> r = roundedSingle(value)) {
        std::array<char, 24> text{};
        if (const std::size_t size = putDisplayText<7>(*r, text.data()); size - 1 < kShortText) {
            return shortString(text, size);
        }
    }
    return detail::generalStrFA(value);
}

std::string StrFA(double value)
{
    if (const std::optional<Rounded> r = roundedDouble(value)) {
        std::array<char, 24> text{};
        if (const std::size_t size = putDisplayText<15>(*r, text.data()); size - 1 < kShortText) {
            return shortString(text, size);
        }
    }
    return detail::generalStrFA(value);
}

double Max(double a, double b)
{
    return std::fabs(a) > std::fabs(b) ? a : b;
}

double Log10(double x)
{
    return std::log(x) / std::log(10.0);
}

namespace detail {

std::string generalStrFA(float value)
{
    return displayText(static_cast<double>(value),
                       common::DecimalText(static_cast<double>(value), 7).view());
}

std::string generalStrFA(double value)
{
    return displayText(value, common::DecimalText(value, 15).view());
}

std::string generalPlainText(float value, char decimalMark)
{
    return common::DecimalText(static_cast<double>(value), 7, decimalMark).str();
}

std::string generalPlainText(double value, char decimalMark)
{
    return common::DecimalText(value, 15, decimalMark).str();
}

} // namespace detail

} // namespace velmaro::engine
