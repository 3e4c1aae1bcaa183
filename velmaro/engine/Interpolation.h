#pragma once

#include "velmaro/engine/SpectralSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace velmaro::engine {

// The tabulated periods (TR1, TR2) that bracket a period of 31..2474 years that is not itself
// tabulated; none for a tabulated period or one outside 30..2475.
std::optional<std::pair<std::int16_t, std::int16_t>> bracketingPeriods(int periodYears);

// The value at `periodYears` on the straight line through (log TR1, log p1) and (log TR2, log p2):
// p2 / p1 in single precision, the period ratios and the power in double, rounded to single.
float interpolateInPeriod(float p1, float p2, int periodYears, int tr1Years, int tr2Years);

// A period that is not tabulated, with what the interpolation needs of it computed once: the
// place of TR1 in kTabulatedPeriods (TR2 follows it), log(TR / TR1) and log(TR2 / TR1).
struct PeriodBracket
{
    int periodYears = 0;
    std::size_t lower = 0;
    double logOffset = 0.0;
    double logSpan = 0.0;
};

// The bracket of a period of 31..2474 years that is not tabulated; none otherwise.
std::optional<PeriodBracket> periodBracket(int periodYears);

// The same value as interpolateInPeriod(p1, p2, TR, TR1, TR2) from the logarithms computed
// beforehand: log10(p1) and log10 of the single-precision ratio p2 / p1 (see logsOf).
float interpolateInPeriod(
    float p1, float p2, double logP1, double logRatio, const PeriodBracket& bracket);

// log10(p1) and log10(p2 / p1), the ratio in single precision, as the interpolation takes them.
std::pair<double, double> logsOf(float p1, float p2);

// ag, F0 and Tc* at `periodYears`, each interpolated as above between the values of TR1 and TR2.
PeriodValues interpolateInPeriod(
    const PeriodValues& v1, const PeriodValues& v2, int periodYears, int tr1Years, int tr2Years);

// The values of a table of the nine tabulated periods (rows in the order of kTabulatedPeriods) at
// a period of 30..2475 years: the row when the period is tabulated, otherwise interpolated
// between the bracketing rows as above. A period outside that range gives the nearest end row.
PeriodValues valuesAtPeriod(const std::array<PeriodValues, 9>& rows, int periodYears);

// The fixed values of the region "Sardegna" at a period of 30..2475 years: the table's row
// when the period is tabulated, otherwise interpolated between the bracketing rows. A period
// outside that range gives the nearest end row.
PeriodValues sardegnaValues(int periodYears);

// The region whose sites take the fixed values instead of the grid, compared exactly.
inline constexpr const char* kSardegna = "Sardegna";

} // namespace velmaro::engine
