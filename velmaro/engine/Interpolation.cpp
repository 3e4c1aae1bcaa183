/*
 * Works out ag, F0 and Tc* for a return period by taking a tabulated row or interpolating between
 * two rows on a log-log line. Table look-ups enter through valuesAtPeriod, which handles the ends
 * and exact rows first, so only a period with a bracket reaches the interpolation. Callers that
 * evaluate many values at one period can instead prepare a PeriodBracket and the value logarithms
 * once. Both routes end in onLogLine, which keeps their results identical.
 */
#include "velmaro/engine/Interpolation.h"

#include "velmaro/engine/NumberText.h"

#include <cmath>

namespace velmaro::engine {

namespace {

// ag (tenths of g), F0, Tc* (s) of "Sardegna", one row per tabulated period.
constexpr std::array<PeriodValues, 9> kSardegnaRows{{
    {0.186F, 2.61F, 0.273F},
    {0.235F, 2.67F, 0.296F},
    {0.274F, 2.7F, 0.303F},
    {0.314F, 2.73F, 0.307F},
    {0.351F, 2.78F, 0.313F},
    {0.393F, 2.82F, 0.322F},
    {0.5F, 2.88F, 0.34F},
    {0.603F, 2.98F, 0.372F},
    {0.747F, 3.09F, 0.401F},
}};

} // namespace

std::optional<std::pair<std::int16_t, std::int16_t>> bracketingPeriods(int periodYears)
{
    // Both comparisons are strict, so a tabulated period falls in no interval and gets no bracket.
    for (std::size_t i = 0; i + 1 < kTabulatedPeriods.size(); ++i) {
        if (periodYears > kTabulatedPeriods[i] && periodYears < kTabulatedPeriods[i + 1]) {
            return std::make_pair(kTabulatedPeriods[i], kTabulatedPeriods[i + 1]);
        }
    }
    return std::nullopt;
}

namespace {

// The straight line in log-log: one evaluation order for every caller, so the results agree.
float onLogLine(double logP1, double logRatio, double logOffset, double logSpan)
{
    // Halfway along the period logarithms the result is the geometric mean: p1 = 1 and p2 = 4 with
    // logOffset / logSpan = 0.5 give 10^(0.602 * 0.5) = 2.
    const double exponent = logP1 + logRatio * logOffset / logSpan;
    return static_cast<float>(std::pow(10.0, exponent));
}

} // namespace

std::pair<double, double> logsOf(float p1, float p2)
{
    // The ratio is rounded to float before the logarithm is taken; dividing in double could change
    // the last digits of the result.
    const float ratio = p2 / p1;
    return {Log10(static_cast<double>(p1)), Log10(static_cast<double>(ratio))};
}

float interpolateInPeriod(float p1, float p2, int periodYears, int tr1Years, int tr2Years)
{
    if (p1 == p2) {
        return p1; // also where the logarithms are undefined (two zeros)
    }
    const double tr = static_cast<double>(periodYears);
    const double tr1 = static_cast<double>(tr1Years);
    const double tr2 = static_cast<double>(tr2Years);
    const auto [logP1, logRatio] = logsOf(p1, p2);
    return onLogLine(logP1, logRatio, Log10(tr / tr1), Log10(tr2 / tr1));
}

std::optional<PeriodBracket> periodBracket(int periodYears)
{
    for (std::size_t i = 0; i + 1 < kTabulatedPeriods.size(); ++i) {
        if (periodYears > kTabulatedPeriods[i] && periodYears < kTabulatedPeriods[i + 1]) {
            const double tr = static_cast<double>(periodYears);
            const double tr1 = static_cast<double>(kTabulatedPeriods[i]);
            const double tr2 = static_cast<double>(kTabulatedPeriods[i + 1]);
            // The index i stands for TR1's row, so a caller reads its values at i and i + 1.
            return PeriodBracket{periodYears, i, Log10(tr / tr1), Log10(tr2 / tr1)};
        }
    }
    return std::nullopt;
}

float interpolateInPeriod(
    float p1, float p2, double logP1, double logRatio, const PeriodBracket& bracket)
{
    // Equal values skip the logarithms here too, so two zeros give 0 as in the overload that takes
    // periods.
    if (p1 == p2) {
        return p1;
    }
    return onLogLine(logP1, logRatio, bracket.logOffset, bracket.logSpan);
}

PeriodValues interpolateInPeriod(
    const PeriodValues& v1, const PeriodValues& v2, int periodYears, int tr1Years, int tr2Years)
{
    return PeriodValues{interpolateInPeriod(v1.ag, v2.ag, periodYears, tr1Years, tr2Years),
                        interpolateInPeriod(v1.F0, v2.F0, periodYears, tr1Years, tr2Years),
                        interpolateInPeriod(v1.Tc, v2.Tc, periodYears, tr1Years, tr2Years)};
}

PeriodValues valuesAtPeriod(const std::array<PeriodValues, 9>& rows, int periodYears)
{
    if (periodYears <= kTabulatedPeriods.front()) {
        return rows.front();
    }
    if (periodYears >= kTabulatedPeriods.back()) {
        return rows.back();
    }
    if (const std::optional<std::size_t> row = tabulatedPeriodIndex(periodYears)) {
        return rows[*row];
    }
    // The dereference relies on the checks above: a period strictly between the ends and not
    // tabulated has a bracket.
    const auto [tr1, tr2] = *bracketingPeriods(periodYears);
    return interpolateInPeriod(rows[*tabulatedPeriodIndex(tr1)], rows[*tabulatedPeriodIndex(tr2)],
                               periodYears, tr1, tr2);
}

PeriodValues sardegnaValues(int periodYears)
{
    return valuesAtPeriod(kSardegnaRows, periodYears);
}

} // namespace velmaro::engine
