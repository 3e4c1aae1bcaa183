#pragma once

#include "common/Expected.h"

#include <array>
#include <optional>
#include <string_view>

namespace velmaro::spectra {

// Ground categories of the subsoil, A (rock) to E.
enum class SoilCategory { A, B, C, D, E };

// Topographic categories, T1 (flat) to T4 (narrow ridge).
enum class TopographyCategory { T1, T2, T3, T4 };

// The horizontal or the vertical component of the seismic action.
enum class Component { Horizontal, Vertical };

// The four limit states in the order SLO, SLD, SLV, SLC.
enum class LimitState { SLO, SLD, SLV, SLC };
inline constexpr std::array<LimitState, 4> kLimitStates{LimitState::SLO, LimitState::SLD,
                                                        LimitState::SLV, LimitState::SLC};

// Standard gravity in m/s2, the factor from fractions of g to m/s2.
inline constexpr double kGravity = 9.80665;

// The letter of a soil category ("A".."E"), the label of a topography ("T1".."T4") and the text of
// a limit state ("SLO".."SLC").
std::string_view soilText(SoilCategory soil);
std::string_view topographyText(TopographyCategory topography);
std::string_view limitStateText(LimitState state);

// The category a text names, compared exactly ("B", "T3", "SLV"); nothing for any other text.
std::optional<SoilCategory> soilFromText(std::string_view text);
std::optional<TopographyCategory> topographyFromText(std::string_view text);
std::optional<LimitState> limitStateFromText(std::string_view text);

// True for the ultimate limit states SLV and SLC, whose design spectrum uses the behaviour factor.
bool isUltimate(LimitState state);

// The hazard parameters of one limit state at the site: ag as a fraction of g, F0, Tc* in seconds.
struct HazardParameters
{
    double agG = 0.0;
    double F0 = 0.0;
    double TcStar = 0.0;
};

// What the engineer states about the site and the structure's damping.
struct SiteConditions
{
    SoilCategory soil = SoilCategory::A;
    TopographyCategory topography = TopographyCategory::T1;
    // h/H, the site's height over the relief's height, 0 (base) to 1 (top); none = top of the
    // relief.
    std::optional<double> relativeHeight;
    double dampingPercent = 5.0; // viscous damping ratio xi in percent, 0 or more
};

// SS of the soil category, bounded as the standard's table says; F0 times ag/g is its argument.
double soilFactorSS(SoilCategory soil, double F0, double agG);

// CC of the soil category for Tc* in seconds (above 0); 1 for category A.
double periodCoefficientCC(SoilCategory soil, double TcStar);

// ST of the topographic category at the top of the relief, falling linearly to 1 at the base when
// a relative height h/H (0..1) is given. T1 is 1 everywhere.
double topographicFactorST(TopographyCategory topography, std::optional<double> relativeHeight);

// eta = sqrt(10 / (5 + xi)) for xi in percent, never below 0.55 (reached at about 28 percent).
double dampingFactorEta(double dampingPercent);

// Everything the ordinates of one spectrum depend on. For a design spectrum `eta` is 1/q and
// `floorG` the lowest ordinate allowed.
struct SpectrumShape
{
    Component component = Component::Horizontal;
    double agG = 0.0; // ag as a fraction of g
    double F = 0.0;   // F0 (horizontal) or Fv (vertical)
    double F0 = 0.0;  // F0 of the site, also for the vertical component
    double SS = 1.0;
    double ST = 1.0;
    double S = 1.0;  // SS * ST
    double CC = 1.0; // 1 for the vertical component
    double eta = 1.0;
    double TB = 0.0, TC = 0.0, TD = 0.0; // seconds
    double TE = 0.0, TF = 0.0;           // seconds, displacement corners (horizontal only)
    double floorG = 0.0;                 // 0 for an elastic spectrum
};

// The elastic spectrum of a component at the site. Fails with InvalidArgument when ag, F0 or Tc*
// is not above 0, the damping is below 0, or h/H lies outside 0..1.
common::Expected<SpectrumShape>
elasticShape(Component component, const HazardParameters& hazard, const SiteConditions& conditions);

// The design spectrum of a limit state from its elastic spectrum: the elastic one for SLO and
// SLD; for SLV and SLC eta replaced by 1/q and, for either component, ordinates never below
// 0.2 ag. Fails with InvalidArgument when q of SLV or SLC is below 1 (or not a number); SLO
// and SLD ignore q.
common::Expected<SpectrumShape>
designShape(const SpectrumShape& elastic, LimitState state, double behaviourFactor);

// The spectral acceleration as a fraction of g at the period T in seconds (0 or more): the four
// branches split at TB, TC and TD, raised to `floorG`.
double spectralAccelerationG(const SpectrumShape& shape, double periodS);

// The elastic displacement in metres at the period T in seconds: Se (T / 2 pi)^2 up to TE, then the
// linear branch to TF and the constant dg beyond. A vertical shape has no TE, TF: there it is
// Sve (T / 2 pi)^2 at every period.
double spectralDisplacementM(const SpectrumShape& shape, double periodS);

} // namespace velmaro::spectra
