#include "velmaro/engine/NumberText.h"

#include "velmaro/engine/NumberTextDetail.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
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

// The public texts against the general route (the full decimal text, then the display cut),
// value by value; counts the differences and keeps the first few for the failure message.
class RouteComparison
{
public:
    void single(float value)
    {
        compare(StrFA(value), detail::generalStrFA(value), value, "StrFA(float)");
        compare(shortSingleText(value), detail::generalPlainText(value, '.'), value,
                "shortSingleText");
    }
    void singleWithComma(float value)
    {
        compare(shortSingleText(value, ','), detail::generalPlainText(value, ','), value,
                "shortSingleText(',')");
        compare(plainNumberText(value), detail::generalPlainText(value, '.'), value,
                "plainNumberText(float)");
    }
    void singleDisplay(float value)
    {
        compare(StrFA(value), detail::generalStrFA(value), value, "StrFA(float)");
    }
    void number(double value)
    {
        compare(StrFA(value), detail::generalStrFA(value), value, "StrFA(double)");
        compare(plainNumberText(value), detail::generalPlainText(value, '.'), value,
                "plainNumberText(double)");
    }
    // Both neighbourhoods of `value` and of -value, `steps` representable numbers each way.
    template <typename T>
    void around(T value, int steps)
    {
        for (const T centre : {value, -value}) {
            T below = centre;
            T above = centre;
            for (int i = 0; i <= steps; ++i) {
                visit(below);
                visit(above);
                below = std::nextafter(below, -std::numeric_limits<T>::infinity());
                above = std::nextafter(above, std::numeric_limits<T>::infinity());
            }
        }
    }

    int differences = 0;
    std::string report;

private:
    void visit(float value) { single(value); }
    void visit(double value) { number(value); }
    void
    compare(const std::string& fast, const std::string& general, double value, const char* what)
    {
        if (fast == general) {
            return;
        }
        if (++differences <= 10) {
            std::ostringstream line;
            line.precision(17);
            line << what << " of " << value << " (" << std::hexfloat << value << "): \"" << fast
                 << "\" instead of \"" << general << "\"\n";
            report += line.str();
        }
    }
};

TEST(NumberText, ShortRouteEqualsTheGeneralRouteOnRandomValues)
{
    std::mt19937_64 random(20260101);
    RouteComparison check;
    // Every binade of singles from 1E-07 to 1E+09, both signs, random mantissas.
    for (int binary = -24; binary <= 29; ++binary) {
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t draw = random();
            const auto bits = static_cast<std::uint32_t>(((binary + 127) << 23) | (draw & 0x7FFFFFU)
                                                         | ((draw >> 32) << 31));
            const auto value = std::bit_cast<float>(bits);
            check.single(value);
            if (i % 4 == 0) {
                check.singleWithComma(value);
            }
        }
    }
    // The same for doubles at 15 digits, up to where the exponent form begins and beyond.
    for (int binary = -24; binary <= 56; ++binary) {
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t draw = random();
            const std::uint64_t bits = (static_cast<std::uint64_t>(binary + 1023) << 52U)
                                       | (draw & ((1ULL << 52U) - 1U)) | (draw & (1ULL << 63U));
            check.number(std::bit_cast<double>(bits));
        }
    }
    EXPECT_EQ(check.differences, 0) << check.report;
}

TEST(NumberText, ShortRouteEqualsTheGeneralRouteAtEveryCarryAndCut)
{
    RouteComparison check;
    for (int decade = -7; decade <= 16; ++decade) {
        const double power = std::pow(10.0, decade);
        // A power of ten: the exponent form's edges (1E-05, 1E+07, 1E+15) and every digit more.
        check.around(static_cast<float>(power), 3000);
        check.around(power, 3000);
        // Seven nines then a five: the rounding carries into the next decade (0.99999995).
        check.around(static_cast<float>(power * 0.99999995), 3000);
        // Fifteen nines then a five, for the doubles.
        check.around(power * 0.9999999999999995, 3000);
        // Four nines then a five: the display cuts there without rounding (9.9995, 99.995).
        check.around(static_cast<float>(power * 0.99995), 3000);
        check.around(power * 0.99995, 3000);
    }
    // Whole numbers: ".0" below three digits, no decimals to pad, the sign's extra character.
    for (const double whole : {1.0, 7.0, 10.0, 12.0, 99.0, 100.0, 123.0, 1000.0, 1234.0}) {
        check.around(static_cast<float>(whole), 3000);
        check.around(whole, 3000);
    }
    // Ties at the last kept digit, which go to the even side.
    for (const double tie : {1234567.5, 1234568.5, 123456.25, 123456.75, 8388607.5,
                             123456789012345.5, 12345678901234.25, 1234567890123.125}) {
        check.around(static_cast<float>(tie), 64);
        check.around(tie, 64);
    }
    // The values the general route keeps: zero, subnormals, the largest, Inf and NaN.
    for (const double special :
         {0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
          static_cast<double>(std::numeric_limits<float>::denorm_min()),
          static_cast<double>(std::numeric_limits<float>::max()),
          std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()}) {
        check.around(static_cast<float>(special), 2);
        check.around(special, 2);
    }
    check.single(std::numeric_limits<float>::quiet_NaN());
    check.number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(check.differences, 0) << check.report;
}

TEST(NumberText, ShortRouteEqualsTheGeneralRouteOnEverySingleOfTheResultRanges)
{
    // Every single in [0.25, 0.5) and [2, 4): ag/g, Tc* and F0 as the result boxes show them.
    RouteComparison check;
    for (const float first : {0.25F, 2.0F}) {
        const std::uint32_t begin = std::bit_cast<std::uint32_t>(first);
        for (std::uint32_t bits = begin; bits < begin + (1U << 23U); ++bits) {
            check.singleDisplay(std::bit_cast<float>(bits));
        }
    }
    EXPECT_EQ(check.differences, 0) << check.report;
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
