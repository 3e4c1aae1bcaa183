/*
 * Derives the reference period VR, the exceedance probability PVR and the return period TR from
 * three typed choices. `deriveDesignSituation` runs the steps in that order, since TR needs both
 * of the others. The periods are clamped, so out-of-range input ends at a bound.
 */
#include "velmaro/engine/DesignSituation.h"

#include "velmaro/engine/NumberText.h"

#include <cmath>
#include <limits>

namespace velmaro::engine {

namespace {

constexpr std::int16_t kMinimumVr = 35;
constexpr double kMinimumTr = 30.0;
constexpr double kMaximumTr = 2475.0;

// Saturates instead of overflowing: any VR beyond the 16-bit range gives the top period anyway.
std::int16_t toInt16Saturated(double value)
{
    // Written as a negation so that NaN also lands here; `referencePeriod` then lifts it to 35.
    if (!(value > static_cast<double>(std::numeric_limits<std::int16_t>::min()))) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (value > static_cast<double>(std::numeric_limits<std::int16_t>::max())) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(value);
}

} // namespace

std::int16_t referencePeriod(double vnYears, std::string_view classOfUse)
{
    double vr = 0.0;
    if (classOfUse == "I ") {
        vr = vnYears * 0.7;
    } else if (classOfUse == "II") {
        vr = vnYears;
    } else if (classOfUse == "III") {
        vr = vnYears * 1.5;
    } else if (classOfUse == "IV") {
        vr = vnYears * 2.0;
    }
    // Half to even (the default rounding mode), as the conversion to a 16-bit whole number does.
    const std::int16_t rounded = toInt16Saturated(std::nearbyint(vr));
    // 35 years in class III give 52.5, rounded to the even 52; 45 years give 67.5, rounded to 68.
    return rounded < kMinimumVr ? kMinimumVr : rounded;
}

std::int16_t returnPeriod(std::int16_t vrYears, double pvrPercent)
{
    // For VR 50 and 10%, 50 / -ln(0.9) is about 474.56; adding 0.5 and flooring gives 475.
    double tr = std::floor(0.5 - static_cast<double>(vrYears) / std::log(1.0 - pvrPercent / 100.0));
    if (!(tr >= kMinimumTr)) {
        tr = kMinimumTr;
    }
    if (tr > kMaximumTr) {
        tr = kMaximumTr;
    }
    // The value is between 30 and 2475 by now, so it fits 16 bits.
    return static_cast<std::int16_t>(tr);
}

std::string exceedanceText(std::string_view limitState)
{
    if (limitState == "SLO") {
        return "81%";
    }
    if (limitState == "SLD") {
        return "63%";
    }
    if (limitState == "SLV") {
        return "10%";
    }
    if (limitState == "SLC") {
        return "5%";
    }
    return {};
}

DesignSituation deriveDesignSituation(std::string_view nominalLife,
                                      std::string_view classOfUse,
                                      std::string_view limitState)
{
    DesignSituation ds;
    ds.VR = referencePeriod(numberFromText(nominalLife), classOfUse);
    ds.vrText = integerText(ds.VR);
    ds.PVR = exceedanceText(limitState);
    ds.pvrText = ds.PVR;
    const double pvr = numberFromText(ds.pvrText);
    // Without this return, `returnPeriod` would divide by log(1) = 0 and its clamp would turn the
    // result into 30 years.
    if (pvr == 0.0) {
        ds.TR = 0;
        return ds;
    }
    ds.TR = returnPeriod(ds.VR, pvr);
    ds.trText = integerText(ds.TR);
    return ds;
}

} // namespace velmaro::engine
