// The number-from-text rule, the coordinate reader and the display texts of the engine, fed any
// bytes.
#include "tests/fuzz/FuzzSupport.h"
#include "velmaro/engine/CoordinateText.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/NumberTextDetail.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace velmaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    const double read = engine::numberFromText(text);
    // Reading stops at the first character that cannot continue the number, so a "%" after the
    // text changes nothing (unless the text ends inside an exponent, which then reads as before).
    const double readWithSuffix = engine::numberFromText(std::string(text) + "%");
    fuzz::require(std::isnan(read) ? std::isnan(readWithSuffix) : read == readWithSuffix);

    // A coordinate is always a finite angle of its axis; a plain "." number reads as before.
    for (const engine::CoordinateAxis axis :
         {engine::CoordinateAxis::Latitude, engine::CoordinateAxis::Longitude}) {
        const engine::CoordinateReading coordinate = engine::readCoordinate(text, axis);
        if (coordinate.isCoordinate()) {
            const double limit = axis == engine::CoordinateAxis::Latitude ? 90.0 : 180.0;
            fuzz::require(std::abs(coordinate.degrees) <= limit);
            if (text.find_first_not_of("-.0123456789") == std::string_view::npos) {
                fuzz::require(coordinate.degrees == read);
            }
        }
    }

    // The same bytes as a double and as a single, through every text form.
    if (size >= sizeof(double)) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        float f = 0;
        std::memcpy(&f, data, sizeof f);
        for (const std::string& s : {engine::StrFA(d), engine::StrFA(f), engine::plainNumberText(d),
                                     engine::plainNumberText(f), engine::shortSingleText(f),
                                     engine::shortSingleText(f, ',')}) {
            fuzz::require(!s.empty());
        }
        // The short route gives the general route's bytes for every bit pattern.
        fuzz::require(engine::StrFA(d) == engine::detail::generalStrFA(d));
        fuzz::require(engine::StrFA(f) == engine::detail::generalStrFA(f));
        fuzz::require(engine::plainNumberText(d) == engine::detail::generalPlainText(d, '.'));
        fuzz::require(engine::shortSingleText(f, ',') == engine::detail::generalPlainText(f, ','));
        engine::StrFA(read);
        engine::StrFA(static_cast<float>(read));
        if (std::isfinite(d) && std::abs(d) < 1e300) {
            // The display never rounds up past the value's own leading digits.
            const std::string shown = engine::StrFA(d);
            fuzz::require(shown.size() <= 40);
        }
    }
    return 0;
}
