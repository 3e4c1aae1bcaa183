#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmaro::engine {

// The number a text begins with: leading blanks skipped, then an optional "-", digits, "." as the
// only decimal mark and more digits; reading stops at the first character that cannot continue
// the number ("81%" reads 81, "45,5" reads 45). An empty text or one without a leading number
// reads 0. Never follows the locale.
double numberFromText(std::string_view text);

// Decimal digits with a leading "-" for negatives; no blanks, no separators.
std::string integerText(std::int64_t value);

// The value rounded to at most 7 significant digits, trailing zeros and a bare decimal mark
// dropped (45.1 gives "45.1", 9 gives "9"), with `decimalMark` as the mark. The window passes its
// locale's mark for display; comparisons always use the "." form.
std::string shortSingleText(float value, char decimalMark = '.');

// Decimal text with "." (7 significant digits for a single, 15 for a double), no zero before the
// point of a value below 1 repaired to "0." / "-0.", exponent form ("1.5E-07") for very large or
// small values.
std::string plainNumberText(float value);
std::string plainNumberText(double value);

// The short display rule of the result boxes: "0.273", "2.610", "12.34", "1234", "7.0". Cuts,
// never rounds, after the plain number text.
std::string StrFA(float value);
std::string StrFA(double value);

// a when |a| > |b|, otherwise b.
double Max(double a, double b);

// ln(x) / ln(10) in double precision.
double Log10(double x);

} // namespace velmaro::engine
