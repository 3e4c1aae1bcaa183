#include "velmaro/engine/CoordinateText.h"

#include "velmaro/engine/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmaro::engine {
namespace {

constexpr CoordinateAxis kLat = CoordinateAxis::Latitude;
constexpr CoordinateAxis kLon = CoordinateAxis::Longitude;
constexpr CoordinateProblem kOk = CoordinateProblem::None;
constexpr CoordinateProblem kEmpty = CoordinateProblem::Empty;
constexpr CoordinateProblem kNaN = CoordinateProblem::NotANumber;
constexpr CoordinateProblem kRange = CoordinateProblem::OutOfRange;

TEST(CoordinateText, ReadsTheFormsEngineersTypeAndNothingElse)
{
    struct Case
    {
        std::string text;
        CoordinateAxis axis;
        CoordinateProblem problem;
        double degrees; // compared exactly when the text is a coordinate
    };
    const Case cases[] = {
        {"42.354", kLat, kOk, 42.354},     // the plain form
        {"42,354", kLat, kOk, 42.354},     // one comma, no point: the Italian mark
        {"+42.354", kLat, kOk, 42.354},    // a leading plus
        {"  13.392\t", kLon, kOk, 13.392}, // blanks at both ends
        {"-0.5", kLon, kOk, -0.5},         // west of Greenwich
        {".5", kLat, kOk, 0.5},            // no digit before the point, as before
        {"42.", kLat, kOk, 42.0},          // a typed beginning of a number
        {"42,", kLat, kOk, 42.0},          // the same with the comma
        {"42°21'14.4\"", kLat, kOk, 42.0 + 21.0 / 60.0 + 14.4 / 3600.0},
        {"42º 21′ 14,4″ N", kLat, kOk, 42.0 + 21.0 / 60.0 + 14.4 / 3600.0}, // other marks
        {"42 21 14.4", kLat, kOk, 42.0 + 21.0 / 60.0 + 14.4 / 3600.0},
        {"42°21.24'", kLat, kOk, 42.0 + 21.24 / 60.0}, // degrees and decimal minutes
        {"42 21", kLat, kOk, 42.0 + 21.0 / 60.0},
        {"13°23'31''E", kLon, kOk, 13.0 + 23.0 / 60.0 + 31.0 / 3600.0}, // seconds as ''
        {"S 33.9", kLat, kOk, -33.9},                                   // letter in front
        {"74 0 21.6 W", kLon, kOk, -(74.0 + 21.6 / 3600.0)},
        {"12.5 O", kLon, kOk, -12.5}, // Ovest
        {"90", kLat, kOk, 90.0},      // the pole is still a latitude
        {"-180", kLon, kOk, -180.0},
        {"", kLat, kEmpty, 0},
        {"   ", kLon, kEmpty, 0},
        {"abc", kLat, kNaN, 0},
        {"-", kLat, kNaN, 0},
        {".", kLat, kNaN, 0},
        {"42.35abc", kLat, kNaN, 0},              // trailing letters were silently dropped before
        {"42,35,1", kLat, kNaN, 0},               // two marks
        {"42.35.1", kLat, kNaN, 0},               // two marks
        {"42,35.1", kLat, kNaN, 0},               // both marks
        {"1e400", kLat, kNaN, 0},                 // no exponent
        {"1e5", kLon, kNaN, 0},                   // nor a small one
        {"NaN", kLat, kNaN, 0},                   // N is a hemisphere, the rest no number
        {"\xE2\x88\x9E", kLon, kNaN, 0},          // infinity sign
        {"42\xFF", kLat, kNaN, 0},                // not UTF-8
        {"42 N", kLon, kNaN, 0},                  // N is no longitude
        {"-42 S", kLat, kNaN, 0},                 // a sign and a letter
        {"42.5 21", kLat, kNaN, 0},               // decimals before the last part
        {"42 21 14 3", kLat, kNaN, 0},            // four parts
        {"42'21°", kLat, kNaN, 0},                // marks in the wrong order
        {"95", kLat, kRange, 0},                  // beyond the pole
        {"-200", kLon, kRange, 0},                // beyond the antimeridian
        {"42 60", kLat, kRange, 0},               // sixty minutes
        {"42 21 60", kLat, kRange, 0},            // sixty seconds
        {std::string(400, '9'), kLon, kRange, 0}, // beyond a double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const CoordinateReading reading = readCoordinate(c.text, c.axis);
        EXPECT_EQ(reading.problem, c.problem);
        if (c.problem == kOk) {
            EXPECT_EQ(reading.degrees, c.degrees);
        }
    }
}

TEST(CoordinateText, SurvivesHostileBytes)
{
    struct Case
    {
        std::string text;
        CoordinateProblem problem;
    };
    const Case cases[] = {
        {std::string(10000, '4'), kRange},      // 10,000 digits
        {"4" + std::string(9999, ' '), kOk},    // 10,000 characters, mostly blanks
        {"42." + std::string(9997, '1'), kOk},  // a very long fraction
        {"42," + std::string(9997, '1'), kNaN}, // too long to read with a comma
        {std::string("42\0.5", 5), kNaN},       // NUL inside
        {std::string(1, '\0'), kNaN},           // NUL alone
        {"\xC2", kNaN},                         // a cut UTF-8 sequence
        {"42\xC2", kNaN},                       // cut after a number
        {"42\xE2\x80", kNaN},                   // cut mark
        {std::string(5000, '\xB0'), kNaN},      // continuation bytes only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.text.size());
        EXPECT_EQ(readCoordinate(c.text, kLat).problem, c.problem);
    }
}

TEST(CoordinateText, PlainPointNumbersReadTheSameDoubleAsBefore)
{
    // Every stored result came from numberFromText: a "." text must give the same bits.
    const char* texts[] = {"42.354",     "13.392",    "45.4642",          "9.19",   "-.5",
                           "0.1",        "37.50",     "12.345678901234",  "007.25", "  45.5",
                           "41.9027835", "-0.000001", "89.99999999999999"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const CoordinateReading reading = readCoordinate(text, kLat);
        ASSERT_TRUE(reading.isCoordinate());
        EXPECT_EQ(reading.degrees, numberFromText(text));
        EXPECT_FALSE(reading.decimalComma);
    }
    EXPECT_TRUE(readCoordinate("45,5", kLat).decimalComma);
    EXPECT_EQ(readCoordinate("45,5", kLat).degrees, numberFromText("45.5"));
}

TEST(CoordinateText, TypedTextMatchesTheShownPointWithEitherMark)
{
    EXPECT_TRUE(sameCoordinateText("45.5", "45.5"));
    EXPECT_TRUE(sameCoordinateText("45,5", "45.5"));   // the comma counts as the point
    EXPECT_FALSE(sameCoordinateText("45,50", "45.5")); // the text decides, as before
    EXPECT_FALSE(sameCoordinateText(" 45.5", "45.5"));
    EXPECT_FALSE(sameCoordinateText("45,5", "45,5.")); // lengths differ
    EXPECT_FALSE(sameCoordinateText("4,5,5", "4.5.5"));
    EXPECT_FALSE(sameCoordinateText("", "9"));
}

} // namespace
} // namespace velmaro::engine
