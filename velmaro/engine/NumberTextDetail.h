#pragma once

#include <string>

// The general route of the number texts, for the engine's own use and its tests: every value
// gives the same bytes by it as by the public functions, which take a shorter route where they can.
namespace velmaro::engine::detail {

// StrFA's text of `value` (7 significant digits for a single, 15 for a double): the whole decimal
// text, then cut to the display rule.
std::string generalStrFA(float value);
std::string generalStrFA(double value);

// shortSingleText's and plainNumberText's text of `value` (7 significant digits for a single, 15
// for a double) with `decimalMark` as the mark.
std::string generalPlainText(float value, char decimalMark);
std::string generalPlainText(double value, char decimalMark);

} // namespace velmaro::engine::detail
