#include "velmaro/spectra/Spectrum.h"

#include "tests/velmaro/spectra/SiteConditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace velmaro::spectra;
using velmaro::spectra::fixture::siteOn;

namespace {

// Expected values below were worked out by hand from the standard's formulas (the arithmetic is in
// the comments), to 12 significant digits.
constexpr double kTol = 1e-9;

// ag 0.25 g, F0 2.4, Tc* 0.30 s: F0 ag/g = 0.6, inside every soil's bounds.
constexpr HazardParameters kSite{0.25, 2.4, 0.30};

SpectrumShape
shapeOf(Component component, const HazardParameters& hazard, const SiteConditions& conditions)
{
    auto shape = elasticShape(component, hazard, conditions);
    EXPECT_TRUE(shape.has_value()) << (shape ? "" : shape.error().detail);
    return shape ? *shape : SpectrumShape{};
}

} // namespace

TEST(SoilCategory, CornerPeriodsAndPlateauFollowTheSoilTable)
{
    struct Case
    {
        SoilCategory soil;
        double SS, CC, TB, TC, plateau;
    };
    const Case cases[] = {
        // A: SS 1, CC 1, TC = Tc*, TB = 0.1; plateau 0.25 x 2.4 = 0.6
        {SoilCategory::A, 1.0, 1.0, 0.1, 0.3, 0.6},
        // B: SS 1.40 - 0.40 x 0.6 = 1.16; CC 1.10 x 0.3^-0.20 = 1.39948560019
        {SoilCategory::B, 1.16, 1.39948560019, 0.139948560019, 0.419845680058, 0.696},
        // C: SS 1.70 - 0.60 x 0.6 = 1.34; CC 1.05 x 0.3^-0.33 = 1.56220953789
        {SoilCategory::C, 1.34, 1.56220953789, 0.156220953789, 0.468662861367, 0.804},
        // D: SS 2.40 - 1.50 x 0.6 = 1.50; CC 1.25 x 0.3^-0.50 = 2.28217732294
        {SoilCategory::D, 1.5, 2.28217732294, 0.228217732294, 0.684653196881, 0.9},
        // E: SS 2.00 - 1.10 x 0.6 = 1.34; CC 1.15 x 0.3^-0.40 = 1.86144127018
        {SoilCategory::E, 1.34, 1.86144127018, 0.186144127018, 0.558432381055, 0.804},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "soil " << soilText(c.soil));
        const SpectrumShape s = shapeOf(Component::Horizontal, kSite, siteOn(c.soil));
        EXPECT_NEAR(s.SS, c.SS, kTol);
        EXPECT_NEAR(s.CC, c.CC, 1e-10);
        EXPECT_NEAR(s.TB, c.TB, 1e-11);
        EXPECT_NEAR(s.TC, c.TC, 1e-11);
        EXPECT_NEAR(s.TD, 2.6, kTol); // 4.0 x 0.25 + 1.6, the same for every soil
        EXPECT_DOUBLE_EQ(s.ST, 1.0);
        EXPECT_NEAR(s.S, c.SS, kTol);
        EXPECT_NEAR(spectralAccelerationG(s, (s.TB + s.TC) / 2), c.plateau, kTol);
    }
}

TEST(SoilCategory, SoilFactorStaysWithinItsBounds)
{
    struct Case
    {
        SoilCategory soil;
        double F0, agG, SS;
    };
    const Case cases[] = {
        // F0 ag/g = 2.5 x 0.05 = 0.125: the formulas give more than the upper bounds
        {SoilCategory::A, 2.5, 0.05, 1.0},
        {SoilCategory::B, 2.5, 0.05, 1.20}, // 1.35 cut to 1.20
        {SoilCategory::C, 2.5, 0.05, 1.50}, // 1.625 cut to 1.50
        {SoilCategory::D, 2.5, 0.05, 1.80}, // 2.2125 cut to 1.80
        {SoilCategory::E, 2.5, 0.05, 1.60}, // 1.8625 cut to 1.60
        // F0 ag/g = 2.8 x 0.5 = 1.4: below the lower bounds
        {SoilCategory::B, 2.8, 0.5, 1.00}, // 0.84 raised to 1.00
        {SoilCategory::C, 2.8, 0.5, 1.00}, // 0.86 raised to 1.00
        {SoilCategory::D, 2.8, 0.5, 0.90}, // 0.30 raised to 0.90, the only bound below 1
        {SoilCategory::E, 2.8, 0.5, 1.00}, // 0.46 raised to 1.00
        // exactly on a bound: B at F0 ag/g = 0.5 gives 1.20
        {SoilCategory::B, 2.5, 0.2, 1.20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "soil " << soilText(c.soil) << ", F0 " << c.F0 << ", ag " << c.agG);
        EXPECT_NEAR(soilFactorSS(c.soil, c.F0, c.agG), c.SS, 1e-12);
    }
}

TEST(Topography, TopValuesAndRidgeReductionByRelativeHeight)
{
    struct Case
    {
        TopographyCategory topography;
        std::optional<double> relativeHeight;
        double ST;
    };
    const Case cases[] = {
        {TopographyCategory::T1, std::nullopt, 1.0}, {TopographyCategory::T2, std::nullopt, 1.2},
        {TopographyCategory::T3, std::nullopt, 1.2}, {TopographyCategory::T4, std::nullopt, 1.4},
        {TopographyCategory::T4, 1.0, 1.4},   // h/H 1 is the top: no reduction
        {TopographyCategory::T4, 0.5, 1.2},   // halfway: 1 + 0.4 x 0.5
        {TopographyCategory::T3, 0.25, 1.05}, // 1 + 0.2 x 0.25
        {TopographyCategory::T2, 0.0, 1.0},   // the base of the relief
        {TopographyCategory::T1, 0.7, 1.0},   // flat ground is 1 at any height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << topographyText(c.topography) << " h/H "
                                        << (c.relativeHeight ? *c.relativeHeight : -1.0));
        EXPECT_NEAR(topographicFactorST(c.topography, c.relativeHeight), c.ST, 1e-12);
        SiteConditions conditions = siteOn(SoilCategory::C, c.topography, c.relativeHeight);
        const SpectrumShape s = shapeOf(Component::Horizontal, kSite, conditions);
        EXPECT_NEAR(s.S, 1.34 * c.ST, 1e-12) << "S = SS x ST";
        EXPECT_NEAR(shapeOf(Component::Vertical, kSite, conditions).S, c.ST, 1e-12)
            << "the vertical S is ST alone";
    }
}

TEST(Damping, EtaFromDampingNeverBelowTheBound)
{
    struct Case
    {
        double xi, eta;
    };
    const Case cases[] = {
        {5.0, 1.0},             // the reference damping
        {10.0, 0.816496580928}, // sqrt(10/15)
        {2.0, 1.19522860933},   // sqrt(10/7): low damping amplifies
        {0.0, 1.41421356237},   // sqrt(2)
        {28.0, 0.55048188256},  // sqrt(10/33), just above the bound
        {30.0, 0.55},           // sqrt(10/35) = 0.5345 raised to 0.55
        {100.0, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "xi " << c.xi);
        EXPECT_NEAR(dampingFactorEta(c.xi), c.eta, 1e-11);
    }
}

TEST(HorizontalSpectrum, FourBranchesOnSoilCRidge)
{
    // Soil C, T2: S = 1.34 x 1.2 = 1.608; TB 0.156220953789, TC 0.468662861367, TD 2.6;
    // plateau 0.25 x 1.608 x 2.4 = 0.9648.
    const SpectrumShape s =
        shapeOf(Component::Horizontal, kSite, siteOn(SoilCategory::C, TopographyCategory::T2));
    struct Case
    {
        const char* why;
        double T, Se;
    };
    const Case cases[] = {
        {"T 0 is ag S", 0.0, 0.402},
        {"first branch, halfway to TB", 0.0781104768945, 0.6834},
        {"TB starts the plateau", 0.156220953789, 0.9648},
        {"plateau", 0.312441907578, 0.9648},
        {"TC: the third branch meets the plateau", 0.468662861367, 0.9648},
        {"third branch: 0.9648 x TC / 1.0", 1.0, 0.452165928647},
        {"TD: both long-period branches agree", 2.6, 0.173909972556},
        {"fourth branch: 0.9648 x TC x TD / 9", 3.0, 0.13062571272},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(spectralAccelerationG(s, c.T), c.Se, 1e-10);
    }
}

TEST(HorizontalSpectrum, DampingScalesAllButTheZeroPeriod)
{
    // xi 10%: eta 0.816496580928; the first branch still starts from ag S at T 0.
    SiteConditions conditions = siteOn(SoilCategory::C, TopographyCategory::T2);
    conditions.dampingPercent = 10.0;
    const SpectrumShape s = shapeOf(Component::Horizontal, kSite, conditions);
    struct Case
    {
        double T, Se;
    };
    const Case cases[] = {
        {0.0, 0.402},          {0.0781104768945, 0.59487795064},
        {0.3, 0.787755901279}, // 0.9648 x eta
        {1.0, 0.369191934752}, {3.0, 0.106655447817},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.T);
        EXPECT_NEAR(spectralAccelerationG(s, c.T), c.Se, 1e-10);
    }
}

TEST(VerticalSpectrum, FixedCornersAndFvInEveryBranch)
{
    // Fv = 1.35 x 2.4 x sqrt(0.25) = 1.62; S = ST = 1.2 (SS 1 on every soil); plateau
    // 0.25 x 1.2 x 1.62 = 0.486. Fv also in the first branch, so Sve(0) = ag S = 0.3.
    for (SoilCategory soil : {SoilCategory::A, SoilCategory::D}) {
        SCOPED_TRACE(testing::Message() << "soil " << soilText(soil));
        const SpectrumShape s =
            shapeOf(Component::Vertical, kSite, siteOn(soil, TopographyCategory::T3));
        EXPECT_NEAR(s.F, 1.62, 1e-12);
        EXPECT_DOUBLE_EQ(s.TB, 0.05);
        EXPECT_DOUBLE_EQ(s.TC, 0.15);
        EXPECT_DOUBLE_EQ(s.TD, 1.0);
        EXPECT_DOUBLE_EQ(s.SS, 1.0);
        struct Case
        {
            double T, Sve;
        };
        const Case cases[] = {
            {0.0, 0.3},    {0.025, 0.393}, {0.05, 0.486}, {0.1, 0.486},
            {0.15, 0.486}, {0.5, 0.1458},  {1.0, 0.0729}, {2.0, 0.018225},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "T " << c.T);
            EXPECT_NEAR(spectralAccelerationG(s, c.T), c.Sve, 1e-12);
        }
    }
}

TEST(DesignSpectrum, UltimateStatesUseOneOverQWithTheFloor)
{
    const SpectrumShape elastic =
        shapeOf(Component::Horizontal, kSite, siteOn(SoilCategory::C, TopographyCategory::T2));
    auto slv = designShape(elastic, LimitState::SLV, 3.0);
    auto slc = designShape(elastic, LimitState::SLC, 3.0);
    ASSERT_TRUE(slv.has_value());
    ASSERT_TRUE(slc.has_value());
    struct Case
    {
        const char* why;
        double T, Sd;
    };
    const Case cases[] = {
        {"T 0 stays ag S", 0.0, 0.402},
        {"first branch with eta 1/3", 0.0781104768945, 0.3618},
        {"plateau 0.9648 / 3", 0.3, 0.3216},
        {"third branch", 1.0, 0.150721976216},
        {"fourth branch above the floor", 2.0, 0.0753609881078},
        {"0.0435 raised to 0.2 ag", 3.0, 0.05},
        {"0.0245 raised to 0.2 ag", 4.0, 0.05},
    };
    // 1/q takes the place of eta altogether: a damping of 10 % leaves the design ordinates as
    // they are.
    SiteConditions damped = siteOn(SoilCategory::C, TopographyCategory::T2);
    damped.dampingPercent = 10.0;
    auto slvDamped =
        designShape(shapeOf(Component::Horizontal, kSite, damped), LimitState::SLV, 3.0);
    ASSERT_TRUE(slvDamped.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(spectralAccelerationG(*slv, c.T), c.Sd, 1e-10);
        EXPECT_NEAR(spectralAccelerationG(*slc, c.T), c.Sd, 1e-10);
        EXPECT_NEAR(spectralAccelerationG(*slvDamped, c.T), c.Sd, 1e-10) << "xi 10 %";
    }
}

TEST(DesignSpectrum, ServiceabilityStatesKeepTheElasticSpectrum)
{
    SiteConditions conditions = siteOn(SoilCategory::C, TopographyCategory::T2);
    conditions.dampingPercent = 10.0;
    const SpectrumShape elastic = shapeOf(Component::Horizontal, kSite, conditions);
    for (LimitState state : {LimitState::SLO, LimitState::SLD}) {
        // q plays no part here, so even a q below 1 is not refused.
        for (double q : {4.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << limitStateText(state) << " q " << q);
            auto design = designShape(elastic, state, q);
            ASSERT_TRUE(design.has_value());
            EXPECT_DOUBLE_EQ(design->eta, elastic.eta);
            EXPECT_DOUBLE_EQ(design->floorG, 0.0);
            EXPECT_NEAR(spectralAccelerationG(*design, 3.0), 0.106655447817, 1e-10);
        }
    }
}

TEST(DesignSpectrum, VerticalComponentHasTheFloorToo)
{
    // q 1.5: plateau 0.486 / 1.5 = 0.324; far beyond TD the branch (0.01215 at 2 s) would fall
    // below 0.2 ag = 0.05, where the floor holds it, as for the horizontal component.
    const SpectrumShape elastic =
        shapeOf(Component::Vertical, kSite, siteOn(SoilCategory::B, TopographyCategory::T3));
    auto design = designShape(elastic, LimitState::SLV, 1.5);
    ASSERT_TRUE(design.has_value());
    EXPECT_DOUBLE_EQ(design->floorG, 0.2 * elastic.agG);
    struct Case
    {
        double T, Svd;
    };
    const Case cases[] = {{0.0, 0.3},    {0.025, 0.312}, {0.1, 0.324},
                          {0.5, 0.0972}, {1.0, 0.05},    {2.0, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.T);
        EXPECT_NEAR(spectralAccelerationG(*design, c.T), c.Svd, 1e-12);
    }
}

TEST(DesignSpectrum, BehaviourFactorBelowOneIsRefused)
{
    const SpectrumShape elastic = shapeOf(Component::Horizontal, kSite, {});
    for (double q : {0.99, 0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(testing::Message() << "q " << q);
        auto design = designShape(elastic, LimitState::SLV, q);
        ASSERT_FALSE(design.has_value());
        EXPECT_EQ(design.error().code, velmaro::common::ErrorCode::InvalidArgument);
    }
    EXPECT_TRUE(designShape(elastic, LimitState::SLV, 1.0).has_value()) << "q 1 is allowed";
    // q 5 gives eta 0.2, below the 0.55 that only bounds the damping's eta.
    EXPECT_NEAR(designShape(elastic, LimitState::SLC, 5.0)->eta, 0.2, 1e-15);
}

TEST(DisplacementSpectrum, ThreeBranchesAroundTEAndTF)
{
    // Soil C, T2: TE 6, TF 10; dg = 0.025 x 0.25 x 9.80665 x 1.608 x TC x 2.6 = 0.120093810529 m.
    const SpectrumShape s =
        shapeOf(Component::Horizontal, kSite, siteOn(SoilCategory::C, TopographyCategory::T2));
    EXPECT_DOUBLE_EQ(s.TE, 6.0);
    EXPECT_DOUBLE_EQ(s.TF, 10.0);
    struct Case
    {
        const char* why;
        double T, SDe;
    };
    const Case cases[] = {
        {"T 0 has no displacement", 0.0, 0.0},
        {"Se x 9.80665 x (1 / 2 pi)^2", 1.0, 0.112320434132},
        {"constant between TD and TE", 3.0, 0.292033128743},
        {"TE still on the first branch", 6.0, 0.292033128743},
        // The printed 0.025 is 1/(4 pi^2) = 0.02533 rounded: just past TE the ordinate steps down
        // to dg F0 eta = 0.288225145271, 1.3% below; we keep the printed factor.
        {"just past TE: the linear branch", 6.0 + 1e-12, 0.288225145271},
        {"between TE and TF", 6.5, 0.267208728428},
        {"halfway to TF: dg (2.4 + (1 - 2.4) x 0.5)", 8.0, 0.2041594779},
        {"TF reaches dg", 10.0, 0.120093810529},
        {"beyond TF: dg", 12.0, 0.120093810529},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(spectralDisplacementM(s, c.T), c.SDe, 1e-11);
    }
}

TEST(DisplacementSpectrum, CornerPeriodsBySoil)
{
    struct Case
    {
        SoilCategory soil;
        double TE, TF;
    };
    const Case cases[] = {{SoilCategory::A, 4.5, 10.0},
                          {SoilCategory::B, 5.0, 10.0},
                          {SoilCategory::C, 6.0, 10.0},
                          {SoilCategory::D, 6.0, 10.0},
                          {SoilCategory::E, 6.0, 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "soil " << soilText(c.soil));
        const SpectrumShape s = shapeOf(Component::Horizontal, kSite, siteOn(c.soil));
        EXPECT_DOUBLE_EQ(s.TE, c.TE);
        EXPECT_DOUBLE_EQ(s.TF, c.TF);
    }
}

TEST(ElasticShape, RefusesMeaninglessInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* why;
        HazardParameters hazard;
        SiteConditions conditions;
    };
    SiteConditions negativeDamping;
    negativeDamping.dampingPercent = -1.0;
    SiteConditions highRidge = siteOn(SoilCategory::A, TopographyCategory::T4, 1.5);
    SiteConditions belowBase = siteOn(SoilCategory::A, TopographyCategory::T4, -0.1);
    const Case cases[] = {
        {"no result at the site: ag 0", {0.0, 2.4, 0.3}, {}},
        {"F0 0", {0.25, 0.0, 0.3}, {}},
        {"Tc* 0 would make TB 0", {0.25, 2.4, 0.0}, {}},
        {"ag not a number", {nan, 2.4, 0.3}, {}},
        {"negative damping", kSite, negativeDamping},
        {"h/H above 1", kSite, highRidge},
        {"h/H below 0", kSite, belowBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (Component component : {Component::Horizontal, Component::Vertical}) {
            auto shape = elasticShape(component, c.hazard, c.conditions);
            ASSERT_FALSE(shape.has_value());
            EXPECT_EQ(shape.error().code, velmaro::common::ErrorCode::InvalidArgument);
        }
    }
}

TEST(CategoryTexts, RoundTripAndExactMatch)
{
    for (SoilCategory soil :
         {SoilCategory::A, SoilCategory::B, SoilCategory::C, SoilCategory::D, SoilCategory::E}) {
        EXPECT_EQ(soilFromText(soilText(soil)), soil);
    }
    for (TopographyCategory t : {TopographyCategory::T1, TopographyCategory::T2,
                                 TopographyCategory::T3, TopographyCategory::T4}) {
        EXPECT_EQ(topographyFromText(topographyText(t)), t);
    }
    for (LimitState state : kLimitStates) {
        EXPECT_EQ(limitStateFromText(limitStateText(state)), state);
    }
    EXPECT_FALSE(soilFromText("b").has_value()) << "letter case counts";
    EXPECT_FALSE(soilFromText("F").has_value());
    EXPECT_FALSE(topographyFromText("T5").has_value());
    EXPECT_FALSE(limitStateFromText("SLV ").has_value());
}
