#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmaro::common {

// One untyped field value as the database delivers it. The conversions follow the rules of the
// program's readers: a null, a blob, a text that is not a number as a whole, or a value outside
// the target's range gives no value, so the caller keeps its start value.
class FieldValue
{
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    FieldValue() = default;
    static FieldValue null() { return FieldValue(); }
    static FieldValue integer(std::int64_t value);
    static FieldValue real(double value);
    static FieldValue text(std::string value);
    static FieldValue blob(std::string bytes);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    // Whole numbers: a real is rounded half to even; a text must be a number as a whole
    // (blanks around it allowed, "." as decimal mark) and is then rounded the same way.
    std::optional<std::int16_t> toInt16() const;
    std::optional<std::int32_t> toInt32() const;
    // Single precision, rounded to nearest; a finite value beyond the single range gives none.
    std::optional<float> toSingle() const;
    // Texts as stored; integers as decimal digits; reals with "." and up to 15 significant
    // digits ("45.3671"); nulls and blobs give none.
    std::optional<std::string> toText() const;
    // The exact number a field holds, for comparisons ("3" and 3 and 3.0 are all 3).
    std::optional<double> toNumber() const;

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_text;
};

// The number a field text spells as a whole: blanks (space, tab) around it are allowed, then an
// optional sign, digits with "." as the only decimal mark, and an optional exponent. Anything
// else, an empty text, or a value beyond the double range gives none. Never follows the locale.
std::optional<double> numberFromFieldText(std::string_view text);

} // namespace velmaro::common
