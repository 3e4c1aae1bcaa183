#pragma once

#include <string_view>

namespace velmaro::engine {

enum class CoordinateAxis { Latitude, Longitude };

// Why a text is not a coordinate.
enum class CoordinateProblem {
    None,       // the text is a coordinate
    Empty,      // nothing but blanks
    NotANumber, // not one of the forms below
    OutOfRange, // beyond ±90° of latitude or ±180° of longitude
};

// A coordinate read from a text, in decimal degrees.
struct CoordinateReading
{
    double degrees = 0.0;
    CoordinateProblem problem = CoordinateProblem::None;
    // The text was a plain decimal number with "," as its mark ("42,354"): the comparisons that
    // use the typed text take that comma for the point.
    bool decimalComma = false;

    bool isCoordinate() const { return problem == CoordinateProblem::None; }
};

// Reads a coordinate as engineers type it, after blanks at both ends:
// - a decimal number with an optional "+" or "-": "42.354", "+42.354", ".5", "42." and, with one
//   comma and no point, the comma as the decimal mark: "42,354";
// - degrees, minutes and optionally seconds, the last part with a decimal "." or ",":
//   42°21'14.4", 42°21.24', 42 21 14.4, 42 21 (° also as º, ' also as ′ or ’, " also as ″ or '');
// either form with an optional hemisphere letter before or after it (N/S for a latitude, E/W or
// O for a longitude; S, W and O are negative), not together with a sign.
// Minutes and seconds must be below 60, and only the last part may have decimals. Anything else
// (letters, two marks, an exponent, NUL, bytes that are not UTF-8) is NotANumber. A plain "."
// number reads exactly the double that numberFromText reads from it. Never allocates, never
// follows the locale; any bytes are safe.
CoordinateReading readCoordinate(std::string_view text, CoordinateAxis axis);

// True when the typed `typed` is the text `shown` (a "." form): equal texts, or a decimal-comma
// coordinate that is `shown` with the comma for the point.
bool sameCoordinateText(std::string_view typed, std::string_view shown);

} // namespace velmaro::engine
