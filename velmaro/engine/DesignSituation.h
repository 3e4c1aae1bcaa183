#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmaro::engine {

// The four limit states as their list texts, in the order SLO, SLD, SLV, SLC.
inline constexpr std::array<std::string_view, 4> kAllLimitStates{"SLO", "SLD", "SLV", "SLC"};

// The design situation derived from the three list texts (nominal life, class of use, limit state).
struct DesignSituation
{
    std::int16_t VR = 35; // years, never below 35
    std::string PVR;      // "81%", "63%", "10%", "5%" or empty without a limit state
    std::int16_t TR = 0;  // years, 30..2475; 0 without a limit state
    std::string vrText;   // VR as shown
    std::string pvrText;  // PVR as shown
    std::string trText;   // TR as shown; empty without a limit state
    bool hasLimitState() const { return TR != 0; }
};

// VN (years) times the factor of the class of use text ("I " 0.7, "II" 1, "III" 1.5, "IV" 2,
// compared exactly), rounded half to even, raised to 35; an unknown class gives 35.
std::int16_t referencePeriod(double vnYears, std::string_view classOfUse);

// VR / -ln(1 - PVR/100) rounded half up and clamped to 30..2475; pvrPercent must be above 0.
std::int16_t returnPeriod(std::int16_t vrYears, double pvrPercent);

// The percentage text of a limit state text, compared exactly; empty for anything else.
std::string exceedanceText(std::string_view limitState);

// Everything the design-situation step derives from the texts of the three lists.
DesignSituation deriveDesignSituation(std::string_view nominalLife,
                                      std::string_view classOfUse,
                                      std::string_view limitState);

} // namespace velmaro::engine
