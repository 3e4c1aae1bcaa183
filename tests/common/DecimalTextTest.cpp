#include "common/DecimalText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velmaro::common::DecimalText;

TEST(DecimalText, RoundsToTheDigitsAndPicksTheForm)
{
    struct Case
    {
        double value;
        int digits;
        char mark;
        const char* text;
    } cases[] = {
        {45.3671, 15, '.', "45.3671"},
        {0.1 + 0.2, 15, '.', "0.3"}, // the 17th digit is rounded away
        {0.1 + 0.2, 17, '.', "0.30000000000000004"},
        {2.5, 1, '.', "2"}, // half to even
        {3.5, 1, '.', "4"},
        {9.99999995, 7, '.', "10"}, // rounding carries into a new digit
        {-0.0025, 7, '.', "-0.0025"},
        {0.00001, 7, '.', "0.00001"}, // fixed down to 1E-05
        {0.000001, 7, '.', "1E-06"},
        {1234567.0, 7, '.', "1234567"},
        {12345678.0, 7, '.', "1.234568E+07"}, // beyond the digits' whole range
        {1e15, 15, '.', "1E+15"},
        {1.5e-107, 15, '.', "1.5E-107"},
        {13.3995, 7, ',', "13,3995"},
        {-0.0, 7, '.', "0"},
        {std::numeric_limits<double>::quiet_NaN(), 7, '.', "NaN"},
        {-std::numeric_limits<double>::infinity(), 7, '.', "-Inf"},
        {std::numeric_limits<double>::denorm_min(), 15, '.', "4.94065645841247E-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalText(c.value, c.digits, c.mark).view(), c.text);
    }
}
