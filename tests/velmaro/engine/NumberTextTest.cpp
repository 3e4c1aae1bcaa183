#include "velmaro/engine/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmaro::engine {
namespace {

TEST(NumberText, StrFAFollowsTheDisplayRule)
{
    struct Case
    {
        double value;
        bool isSingle;
        std::string expected;
    };
    const Case cases[] = {
        {0.0, true, "0"}, // zero is "0" and nothing else
        {0.0, false, "0"},
        {0.273, true, "0.273"},
        {2.61, true, "2.610"},       // padded with zeros to five characters
        {2.6789, true, "2.678"},     // cut, not rounded
        {0.29999999, true, "0.300"}, // rounded to 7 digits first, then padded
        {12.3456, true, "12.34"},
        {123.456, true, "123.4"},
        {1234.5, true, "1234"},     // the trailing point is removed
        {123456.7, true, "123456"}, // a whole part wider than five characters stays whole
        {7.0, true, "7.0"},
        {12.0, true, "12.0"},
        {123.0, true, "123"},
        {-0.5, true, "-0.500"}, // one more character for the sign
        {-7.0, true, "-7.0"},
        {-123.0, true, "-123"},
        {0.235F / 10.0 * 9.80665, false, "0.230"}, // the "Sardegna" ag at 50 years in m/s2
        {1.23456e-7, true, "1.234E-07"},           // the mantissa is cut, the exponent kept
        {1e-7, true, "1E-07"},
        {-1.23456e-7, true, "-1.234E-07"},
        {0.0235, true, "0.023"},
        {0.1 + 0.2, false, "0.300"}, // a double keeps 15 digits: 0.300000000000000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.isSingle ? " single" : " double"));
        const std::string text = c.isSingle ? StrFA(static_cast<float>(c.value)) : StrFA(c.value);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(NumberText, PlainNumberTextUsesPointAndRepairsTheLeadingPoint)
{
    struct Case
    {
        float value;
        std::string expected;
    };
    const Case cases[] = {
        {0.5F, "0.5"},   // ".5" gets its zero
        {-0.5F, "-0.5"}, // "-.5" becomes "-0.5"
        {45.1F, "45.1"},
        {9.0F, "9"},
        {1.5e-7F, "1.5E-07"},
        {123456789.0F, "1.234568E+08"}, // beyond 7 whole digits the exponent form starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(plainNumberText(c.value), c.expected);
    }
    EXPECT_EQ(plainNumberText(0.1), "0.1");
    EXPECT_EQ(plainNumberText(1.0 / 3.0), "0.333333333333333");
}

TEST(NumberText, ShortSingleTextKeepsSevenDigitsAndTheGivenMark)
{
    EXPECT_EQ(shortSingleText(45.1F), "45.1");
    EXPECT_EQ(shortSingleText(9.0F), "9");
    EXPECT_EQ(shortSingleText(0.5F), "0.5");
    EXPECT_EQ(shortSingleText(-13.39888F), "-13.39888");
    EXPECT_EQ(shortSingleText(42.3498F), "42.3498");
    EXPECT_EQ(shortSingleText(45.1F, ','), "45,1"); // the window's locale mark, for display only
}

TEST(NumberText, NumberFromTextReadsTheLeadingNumberWithPointOnly)
{
    struct Case
    {
        std::string text;
        double expected;
    };
    const Case cases[] =
        {
            {"", 0.0},        {"10%", 10.0},    // PVR texts
            {"81%", 81.0},    {"  45.5", 45.5}, // leading blanks skipped
            {"45,5", 45.0},                     // a comma is never a decimal mark
            {"4", 4.0},                         // the beginnings typed key by key
            {"45", 45.0},     {"45.", 45.0},    {"45.1", 45.1}, {"-.5", -0.5},
            {".5", 0.5},      {"-", 0.0},       {".", 0.0},     {"abc", 0.0},
            {"12abc", 12.0},  {"1e5", 1.0}, // no exponent in typed coordinates
            {"007.25", 7.25},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(numberFromText(c.text), c.expected);
    }
}

TEST(NumberText, MaxPrefersTheSecondOnEqualMagnitudes)
{
    EXPECT_EQ(Max(5.0, 3.0), 5.0);
    EXPECT_EQ(Max(-5.0, 3.0), -5.0);
    EXPECT_EQ(Max(3.0, -3.0), -3.0);
    EXPECT_EQ(Max(2.0, 7.0), 7.0);
}

TEST(NumberText, IntegerTextHasOnlyDigitsAndSign)
{
    EXPECT_EQ(integerText(475), "475");
    EXPECT_EQ(integerText(-12), "-12");
    EXPECT_EQ(integerText(52085), "52085");
}

} // namespace
} // namespace velmaro::engine
