/*
 * Runs the site computation once for each entry of kLimitStates, changing only the limit state in
 * its own copy of the input, and moves the resulting texts into the row with the same index.
 */
#include "velmaro/engine/LimitStates.h"

#include <utility>

namespace velmaro::engine {

std::array<LimitStateTexts, 4> computeLimitStates(SiteComputer& computer, SiteInput input)
{
    std::array<LimitStateTexts, 4> values;
    for (std::size_t i = 0; i < kLimitStates.size(); ++i) {
        input.limitState = kLimitStates[i];
        SiteOutput output = computer.Calcola(input);
        values[i] = {kLimitStates[i],
                     std::move(output.exceedanceProbability),
                     std::move(output.returnPeriod),
                     std::move(output.agG),
                     std::move(output.f0),
                     std::move(output.tcStar)};
    }
    return values;
}

} // namespace velmaro::engine
