/*
 * Reads a typed latitude or longitude into signed decimal degrees, without allocating.
 * `readCoordinate` strips the blanks, then a hemisphere letter or a sign, and splits the rest into
 * one to three parts with `readPart` and `unitMarkLength`. Only when the whole text has been used
 * up does `valueOf` turn the parts into numbers, which are then range-checked and summed. The
 * views in each `Part` point into the caller's text, so they hold only during the call.
 * `sameCoordinateText` stands apart and compares two texts without reading a number.
 */
#include "velmaro/engine/CoordinateText.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace velmaro::engine {

namespace {

bool isDigit(char c)
{
    // Compares characters directly, since std::isdigit is undefined for the negative `char` values
    // that UTF-8 bytes can have.
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// +1 or -1 for a hemisphere letter of the axis; 0 for any other character.
int hemisphereSign(char c, CoordinateAxis axis)
{
    if (axis == CoordinateAxis::Latitude) {
        if (c == 'N' || c == 'n') {
            return 1;
        }
        return (c == 'S' || c == 's') ? -1 : 0;
    }
    if (c == 'E' || c == 'e') {
        return 1;
    }
    return (c == 'W' || c == 'w' || c == 'O' || c == 'o') ? -1 : 0;
}

// The length of the unit mark of part `part` (0 degrees, 1 minutes, 2 seconds) at the start of
// `text`, or 0.
std::size_t unitMarkLength(std::string_view text, int part)
{
    const auto starts = [text](std::string_view mark) {
        // substr stops at the end of the text, so a text shorter than the mark compares unequal
        // and is not read past its end.
        return text.substr(0, mark.size()) == mark;
    };
    // The mark must suit the part: "42'" finds no degree mark after 42, and `readCoordinate` then
    // rejects the text. The results are lengths in bytes, hence 2 or 3 for a single sign.
    switch (part) {
    case 0:
        return (starts("\xC2\xB0") || starts("\xC2\xBA")) ? 2 : 0; // ° º
    case 1:
        if (starts("'")) {
            return 1;
        }
        return (starts("\xE2\x80\xB2") || starts("\xE2\x80\x99")) ? 3 : 0; // ′ ’
    case 2:
        if (starts("''")) {
            return 2;
        }
        if (starts("\"")) {
            return 1;
        }
        return (starts("\xE2\x80\xB3") || starts("\xE2\x80\x9D")) ? 3 : 0; // ″ ”
    default:
        return 0;
    }
}

// One number of the text: digits, optionally a decimal mark and more digits.
struct Part
{
    std::string_view digits; // from the first digit or mark to the last digit
    char mark = 0;           // '.', ',' or 0
    bool hasFraction = false;
};

// Reads a part at `pos`; false when no digit is there.
bool readPart(std::string_view text, std::size_t& pos, Part& part)
{
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
    }
    const bool hasWhole = pos > start;
    std::size_t end = pos;
    part.mark = 0;
    part.hasFraction = false;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        // Kept even when no decimals follow, so that "42. 21" is still refused as a part with a
        // decimal mark before the last one.
        part.mark = text[pos];
        std::size_t j = pos + 1;
        while (j < text.size() && isDigit(text[j])) {
            ++j;
        }
        part.hasFraction = j > pos + 1;
        end = part.hasFraction ? j : pos; // "42." reads as "42"
        pos = j;
    }
    // ".5" passes with decimals alone, while a lone "." has no digit on either side and fails.
    if (!hasWhole && !part.hasFraction) {
        return false;
    }
    part.digits = text.substr(start, end - start);
    return true;
}

// The value of a part by from_chars, the decimal comma read as a point.
bool valueOf(const Part& part, double& value, bool& outOfRange)
{
    std::string_view digits = part.digits;
    std::array<char, 256> buffer{};
    // from_chars knows only the point, so the comma is replaced in a stack copy. Texts with a
    // point skip the copy and its 256-character limit.
    if (part.mark == ',' && part.hasFraction) {
        if (digits.size() > buffer.size()) {
            return false;
        }
        for (std::size_t i = 0; i < digits.size(); ++i) {
            buffer[i] = digits[i] == ',' ? '.' : digits[i];
        }
        digits = std::string_view(buffer.data(), digits.size());
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        outOfRange = true;
        return false;
    }
    // The whole part must have been used; a number that stops early isn't accepted.
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

CoordinateReading problem(CoordinateProblem what)
{
    CoordinateReading reading;
    reading.problem = what;
    return reading;
}

} // namespace

CoordinateReading readCoordinate(std::string_view text, CoordinateAxis axis)
{
    text = trimmed(text);
    if (text.empty()) {
        return problem(CoordinateProblem::Empty);
    }
    int sign = 0;
    // The letter at the end is looked at only when there is none in front, so "N42N" keeps its
    // last letter and fails as NotANumber.
    if (const int letter = hemisphereSign(text.front(), axis); letter != 0) {
        sign = letter;
        text = trimmed(text.substr(1));
    } else if (const int last = hemisphereSign(text.back(), axis); last != 0) {
        sign = last;
        text = trimmed(text.substr(0, text.size() - 1));
    }
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // A letter has already set the sign, so "-42 S" is refused instead of being negated twice
        // or having one of the two ignored.
        if (sign != 0) {
            return problem(CoordinateProblem::NotANumber);
        }
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }

    std::array<Part, 3> parts{};
    int count = 0;
    bool marked = false; // a unit mark was written
    std::size_t pos = 0;
    while (count < 3) {
        Part& part = parts[static_cast<std::size_t>(count)];
        if (!readPart(text, pos, part)) {
            return problem(CoordinateProblem::NotANumber);
        }
        ++count;
        bool separated = false;
        // `count` has already gone up, so count - 1 is the index of the part just read.
        if (const std::size_t mark = unitMarkLength(text.substr(pos), count - 1); mark > 0) {
            pos += mark;
            marked = true;
            separated = true;
        }
        while (pos < text.size() && isBlank(text[pos])) {
            ++pos;
            separated = true;
        }
        // The end is tested before the rule for further parts, which lets the last part carry
        // decimals or go without a mark.
        if (pos == text.size()) {
            break;
        }
        // A further part needs a blank or a mark before it, and the one before it is whole.
        if (!separated || part.mark != 0) {
            return problem(CoordinateProblem::NotANumber);
        }
    }
    // Reached with text left over only after three parts, as in "42 21 14 5".
    if (pos != text.size()) {
        return problem(CoordinateProblem::NotANumber);
    }

    CoordinateReading reading;
    bool outOfRange = false;
    std::array<double, 3> values{};
    for (int i = 0; i < count; ++i) {
        if (!valueOf(parts[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)],
                     outOfRange)) {
            return problem(outOfRange ? CoordinateProblem::OutOfRange
                                      : CoordinateProblem::NotANumber);
        }
    }
    // Only the parts that were typed are tested; whole degrees are left to the limit below.
    if ((count > 1 && values[1] >= 60.0) || (count > 2 && values[2] >= 60.0)) {
        return problem(CoordinateProblem::OutOfRange);
    }
    // 42°21'14.4" gives 42 + 21 / 60 + 14.4 / 3600 = 42 + 0.35 + 0.004 = 42.354.
    double degrees = values[0];
    if (count > 1) {
        degrees += values[1] / 60.0;
    }
    if (count > 2) {
        degrees += values[2] / 3600.0;
    }
    const double limit = axis == CoordinateAxis::Latitude ? 90.0 : 180.0;
    // The sum has no sign yet, so one upper limit serves both hemispheres. 90°0'0.1" is caught
    // here although each of its parts is in range.
    if (!(degrees <= limit)) {
        return problem(CoordinateProblem::OutOfRange);
    }
    reading.degrees = sign < 0 ? -degrees : degrees;
    // A unit mark or a second part rules this out: "42,354°" and "42 21,24" are coordinates, but
    // not plain decimal numbers.
    reading.decimalComma = count == 1 && !marked && parts[0].mark == ',' && parts[0].hasFraction;
    return reading;
}

bool sameCoordinateText(std::string_view typed, std::string_view shown)
{
    if (typed == shown) {
        return true;
    }
    // Swapping a comma for a point keeps the length, and a text that already has a point can't be
    // a decimal-comma form.
    if (typed.size() != shown.size() || typed.find('.') != std::string_view::npos) {
        return false;
    }
    std::size_t commas = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const bool swapped = typed[i] == ',' && shown[i] == '.';
        commas += swapped ? 1 : 0;
        if (!swapped && typed[i] != shown[i]) {
            return false;
        }
    }
    // "42,354" matches "42.354" with one swap; "1,2,3" against "1.2.3" needs two and doesn't
    // match.
    return commas == 1;
}

} // namespace velmaro::engine
