/*
 * Turns the seismic hazard at a site into response spectra. elasticShape checks the inputs and
 * condenses hazard, soil, topography and damping into a SpectrumShape, and designShape derives the
 * design variant from that result. spectralAccelerationG and spectralDisplacementM then read
 * ordinates from a shape at one period without checking it again, so a shape should come from
 * those two builders. The functions keep no state between calls; the text tables at the top are
 * constants used in both directions, from enumerator to text and back.
 */
#include "velmaro/spectra/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmaro::spectra {

namespace {

constexpr double kPi = 3.14159265358979;

// The position of a text is the numeric value of its enumerator, here and in the next two tables.
// A new or moved enumerator needs its text at the same position, or both lookup directions name
// the wrong category.
constexpr std::array<std::string_view, 5> kSoilTexts{"A", "B", "C", "D", "E"};
constexpr std::array<std::string_view, 4> kTopographyTexts{"T1", "T2", "T3", "T4"};
constexpr std::array<std::string_view, 4> kLimitStateTexts{"SLO", "SLD", "SLV", "SLC"};

// The index of the matching text is cast straight to the enumerator. The comparison is exact, so
// "b" or " B" finds nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromText(const std::array<std::string_view, N>& texts, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

common::Error invalid(std::string detail)
{
    return common::makeError(common::ErrorCode::InvalidArgument, std::move(detail));
}

// TE and TF of the displacement spectrum by soil category.
std::pair<double, double> displacementCorners(SoilCategory soil)
{
    switch (soil) {
    case SoilCategory::A:
        return {4.5, 10.0};
    case SoilCategory::B:
        return {5.0, 10.0};
    case SoilCategory::C:
    case SoilCategory::D:
    case SoilCategory::E:
        return {6.0, 10.0};
    }
    // Reached only by a value that is none of the enumerators; it gets the corners of C, D and E.
    return {6.0, 10.0};
}

} // namespace

std::string_view soilText(SoilCategory soil)
{
    return kSoilTexts[static_cast<std::size_t>(soil)];
}

std::string_view topographyText(TopographyCategory topography)
{
    return kTopographyTexts[static_cast<std::size_t>(topography)];
}

std::string_view limitStateText(LimitState state)
{
    return kLimitStateTexts[static_cast<std::size_t>(state)];
}

std::optional<SoilCategory> soilFromText(std::string_view text)
{
    return fromText<SoilCategory>(kSoilTexts, text);
}

std::optional<TopographyCategory> topographyFromText(std::string_view text)
{
    return fromText<TopographyCategory>(kTopographyTexts, text);
}

std::optional<LimitState> limitStateFromText(std::string_view text)
{
    return fromText<LimitState>(kLimitStateTexts, text);
}

bool isUltimate(LimitState state)
{
    return state == LimitState::SLV || state == LimitState::SLC;
}

// Each line falls as F0 * ag grows and is held between its bounds. For soil C with F0 = 2.5, ag =
// 0.2 gives x = 0.5 and 1.70 - 0.30 = 1.40, while ag = 0.1 gives 1.55, cut to 1.50.
double soilFactorSS(SoilCategory soil, double F0, double agG)
{
    const double x = F0 * agG;
    switch (soil) {
    case SoilCategory::A:
        return 1.0;
    case SoilCategory::B:
        return std::clamp(1.40 - 0.40 * x, 1.00, 1.20);
    case SoilCategory::C:
        return std::clamp(1.70 - 0.60 * x, 1.00, 1.50);
    case SoilCategory::D:
        return std::clamp(2.40 - 1.50 * x, 0.90, 1.80);
    case SoilCategory::E:
        return std::clamp(2.00 - 1.10 * x, 1.00, 1.60);
    }
    return 1.0;
}

// The exponents are negative, so TcStar = 0 would give infinity; elasticShape rejects it before
// calling. Soil C with 0.3 s gives about 1.56, which moves TC to about 0.47 s.
double periodCoefficientCC(SoilCategory soil, double TcStar)
{
    switch (soil) {
    case SoilCategory::A:
        return 1.0;
    case SoilCategory::B:
        return 1.10 * std::pow(TcStar, -0.20);
    case SoilCategory::C:
        return 1.05 * std::pow(TcStar, -0.33);
    case SoilCategory::D:
        return 1.25 * std::pow(TcStar, -0.50);
    case SoilCategory::E:
        return 1.15 * std::pow(TcStar, -0.40);
    }
    return 1.0;
}

double topographicFactorST(TopographyCategory topography, std::optional<double> relativeHeight)
{
    double top = 1.0;
    switch (topography) {
    case TopographyCategory::T1:
        top = 1.0;
        break;
    case TopographyCategory::T2:
    case TopographyCategory::T3:
        top = 1.2;
        break;
    case TopographyCategory::T4:
        top = 1.4;
        break;
    }
    if (!relativeHeight) {
        return top;
    }
    // Only the part above 1 scales with the height: T2 at half height gives 1 + 0.2 * 0.5 = 1.1.
    // The clamp serves direct callers, as elasticShape has already refused heights outside 0 to 1.
    return 1.0 + (top - 1.0) * std::clamp(*relativeHeight, 0.0, 1.0);
}

double dampingFactorEta(double dampingPercent)
{
    return std::max(std::sqrt(10.0 / (5.0 + dampingPercent)), 0.55);
}

common::Expected<SpectrumShape>
elasticShape(Component component, const HazardParameters& hazard, const SiteConditions& conditions)
{
    // Written as negations so that a NaN fails the test too.
    if (!(hazard.agG > 0.0) || !(hazard.F0 > 0.0) || !(hazard.TcStar > 0.0)) {
        return invalid("ag, F0 and Tc* must be above 0");
    }
    if (!(conditions.dampingPercent >= 0.0)) {
        return invalid("the damping must be 0 percent or more");
    }
    if (conditions.relativeHeight
        && !(*conditions.relativeHeight >= 0.0 && *conditions.relativeHeight <= 1.0)) {
        return invalid("h/H must lie between 0 and 1");
    }

    SpectrumShape shape;
    shape.component = component;
    shape.agG = hazard.agG;
    shape.F0 = hazard.F0;
    shape.ST = topographicFactorST(conditions.topography, conditions.relativeHeight);
    shape.eta = dampingFactorEta(conditions.dampingPercent);
    if (component == Component::Horizontal) {
        shape.F = hazard.F0;
        shape.SS = soilFactorSS(conditions.soil, hazard.F0, hazard.agG);
        shape.CC = periodCoefficientCC(conditions.soil, hazard.TcStar);
        // TC needs CC, and TB needs TC, so these assignments must stay in this order.
        shape.TC = shape.CC * hazard.TcStar;
        shape.TB = shape.TC / 3.0;
        shape.TD = 4.0 * hazard.agG + 1.6;
        const auto [te, tf] = displacementCorners(conditions.soil);
        shape.TE = te;
        shape.TF = tf;
    } else {
        // The vertical amplification also depends on ag: F0 = 2.5 and ag = 0.16 give 1.35 * 2.5 *
        // 0.4 = 1.35. The corner periods are fixed and the soil plays no part. TE and TF stay 0,
        // which spectralDisplacementM takes as having no displacement corners.
        shape.F = 1.35 * hazard.F0 * std::sqrt(hazard.agG);
        shape.SS = 1.0;
        shape.CC = 1.0;
        shape.TB = 0.05;
        shape.TC = 0.15;
        shape.TD = 1.0;
    }
    shape.S = shape.SS * shape.ST;
    return shape;
}

common::Expected<SpectrumShape>
designShape(const SpectrumShape& elastic, LimitState state, double behaviourFactor)
{
    if (!isUltimate(state)) {
        return elastic;
    }
    if (!(behaviourFactor >= 1.0)) {
        return invalid("the behaviour factor q must be 1 or more");
    }
    SpectrumShape shape = elastic;
    // 1/q takes the place of the damping factor instead of multiplying it, so the damping no
    // longer affects the design ordinates.
    shape.eta = 1.0 / behaviourFactor;
    // The standard's floor reads for the design spectrum as such: both components.
    shape.floorG = 0.2 * elastic.agG;
    return shape;
}

double spectralAccelerationG(const SpectrumShape& s, double periodS)
{
    const double plateau = s.agG * s.S * s.eta * s.F;
    const double T = std::max(periodS, 0.0);
    double value = plateau; // TB <= T < TC
    if (T < s.TB) {
        const double r = T / s.TB;
        // Rises linearly from ag * S at T = 0, where eta * F cancels out, to the plateau at TB.
        // The later branches also meet at TC and TD, so the curve has no jump.
        value = plateau * (r + (1.0 - r) / (s.eta * s.F));
    } else if (T < s.TC) {
        // the plateau
    } else if (T < s.TD) {
        value = plateau * (s.TC / T);
    } else {
        value = plateau * (s.TC * s.TD / (T * T));
    }
    return std::max(value, s.floorG);
}

double spectralDisplacementM(const SpectrumShape& s, double periodS)
{
    const double T = std::max(periodS, 0.0);
    // TF > TE also keeps the division in the linear branch below away from zero.
    const bool hasCorners = s.component == Component::Horizontal && s.TF > s.TE && s.TE > 0.0;
    if (!hasCorners || T <= s.TE) {
        const double w = T / (2.0 * kPi);
        return spectralAccelerationG(s, T) * kGravity * w * w;
    }
    // 0.025 stands close to 1 / (4 pi^2) = 0.02533, so where TD is not above TE the curve steps
    // down by about 1.3 percent just past TE.
    const double dg = 0.025 * s.agG * kGravity * s.S * s.TC * s.TD;
    if (T <= s.TF) {
        const double fe = s.F * s.eta;
        // Goes from fe * dg at TE to dg at TF. With fe = 2.5, TE = 5 and TF = 10, a period of 7.5
        // s gives 1.75 dg.
        return dg * (fe + (1.0 - fe) * (T - s.TE) / (s.TF - s.TE));
    }
    return dg;
}

} // namespace velmaro::spectra
