/*
 * Tables of typed texts and expected results check how a nominal life, a use class and a limit
 * state become a reference period VR, a probability and a return period TR. deriveDesignSituation
 * is tested with the raw texts, and referencePeriod and returnPeriod with numbers. VR depends on
 * the first two inputs alone, so it is still given when the limit state is unknown.
 */
#include "velmaro/engine/DesignSituation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace velmaro::engine {
namespace {

TEST(DesignSituation, PeriodsFollowNominalLifeUseClassAndLimitState)
{
    struct Case
    {
        std::string vn;
        std::string cu;
        int vr;
        std::array<int, 4> tr; // SLO, SLD, SLV, SLC
    };
    // The expected values fit TR = -VR / ln(1 - P), held between 30 and 2475. For 50 years and
    // class III, VR is 50 x 1.5 = 75, and at 5% TR is 75 / 0.0513 = 1462. A missing life or class
    // gives the minimum VR of 35, not an error.
    const Case cases[] = {
        {"10", "I ", 35, {30, 35, 332, 682}}, // every class at 10 years lands on 35
        {"10", "II", 35, {30, 35, 332, 682}},
        {"10", "III", 35, {30, 35, 332, 682}},
        {"10", "IV", 35, {30, 35, 332, 682}},
        {"50", "I ", 35, {30, 35, 332, 682}}, // 0.7 x 50 must land on 35, not 34
        {"50", "II", 50, {30, 50, 475, 975}},
        {"50", "III", 75, {45, 75, 712, 1462}},
        {"50", "IV", 100, {60, 101, 949, 1950}},
        {"100", "I ", 70, {42, 70, 664, 1365}},
        {"100", "II", 100, {60, 101, 949, 1950}},
        {"100", "III", 150, {90, 151, 1424, 2475}}, // SLC lowered from 2924
        {"100", "IV", 200, {120, 201, 1898, 2475}}, // SLC lowered from 3899
        {"50", "I", 35, {30, 35, 332, 682}},        // "I" without its blank is no class
        {"100", "", 35, {30, 35, 332, 682}},        // no class chosen
        {"", "II", 35, {30, 35, 332, 682}},         // no nominal life chosen
    };
    const std::array<std::string, 4> pvr{"81%", "63%", "10%", "5%"};
    for (const Case& c : cases) {
        SCOPED_TRACE("VN '" + c.vn + "', CU '" + c.cu + "'");
        // One index serves kAllLimitStates, pvr and tr, so all three must keep the same order.
        for (std::size_t i = 0; i < kAllLimitStates.size(); ++i) {
            SCOPED_TRACE(std::string(kAllLimitStates[i]));
            const DesignSituation ds = deriveDesignSituation(c.vn, c.cu, kAllLimitStates[i]);
            EXPECT_EQ(ds.VR, c.vr);
            EXPECT_EQ(ds.vrText, std::to_string(c.vr));
            EXPECT_EQ(ds.pvrText, pvr[i]);
            EXPECT_EQ(ds.TR, c.tr[i]);
            EXPECT_EQ(ds.trText, std::to_string(c.tr[i]));
        }
    }
}

TEST(DesignSituation, NoLimitStateLeavesProbabilityAndPeriodEmpty)
{
    // Limit states are compared exactly: lower case or a trailing blank counts as none, although
    // class "I " needs its blank.
    for (const char* limitState : {"", "SLU", "slv", "SLV "}) {
        SCOPED_TRACE(std::string("'") + limitState + "'");
        const DesignSituation ds = deriveDesignSituation("50", "II", limitState);
        EXPECT_EQ(ds.vrText, "50");
        EXPECT_EQ(ds.pvrText, "");
        EXPECT_EQ(ds.trText, "");
        EXPECT_FALSE(ds.hasLimitState());
    }
}

TEST(DesignSituation, ReturnPeriodRoundsHalfUpAndClamps)
{
    EXPECT_EQ(returnPeriod(35, 81.0), 30);   // 21 raised to 30
    EXPECT_EQ(returnPeriod(50, 10.0), 475);  // 474.56 rounds up
    EXPECT_EQ(returnPeriod(200, 5.0), 2475); // 3899 lowered
    EXPECT_EQ(referencePeriod(100.0, "I "), 70);
    EXPECT_EQ(referencePeriod(5.0, "III"), 35); // 7.5 raised to 35
}

} // namespace
} // namespace velmaro::engine
