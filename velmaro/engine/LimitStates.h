#pragma once

#include "velmaro/engine/SiteComputation.h"

#include <array>
#include <string>

namespace velmaro::engine {

// The four limit states in their order.
inline constexpr std::array<const char*, 4> kLimitStates = {"SLO", "SLD", "SLV", "SLC"};

// What one limit state gives at a site, as the result boxes show it ("." as decimal mark);
// empty texts where the site computation leaves its box empty.
struct LimitStateTexts
{
    std::string limitState;            // "SLO", "SLD", "SLV" or "SLC"
    std::string exceedanceProbability; // PVR, such as "10%"
    std::string returnPeriod;          // TR [years]
    std::string agG;                   // ag [g]
    std::string f0;                    // F0
    std::string tcStar;                // Tc* [s]
};

// The values of the four limit states, SLO to SLC, for the site and the design situation of
// `input`; its own limit state is ignored. Four site computations by `computer`, which keeps
// nothing of them beyond its cache of the last site. Never throws.
std::array<LimitStateTexts, 4> computeLimitStates(SiteComputer& computer, SiteInput input);

} // namespace velmaro::engine
