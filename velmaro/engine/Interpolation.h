#pragma once

#include "velmaro/engine/SpectralSource.h"

#include <array>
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
