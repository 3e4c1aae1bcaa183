#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmaro::common {

// The decimal text of a number, composed in place without the heap (a batch writes millions of
// them): `value` rounded to `significantDigits` (1 to 17) significant digits as the exact binary
// value rounds, half to even; trailing zeros and a bare decimal mark dropped; `mark` as decimal
// mark. Fixed form from 1E-05 up to the digits' whole range ("45.3671", "0.0025", "1234"), with a
// zero before the mark below 1; exponent form beyond ("1.5E-07", "1E+15"). Zero of either sign is
// "0"; "NaN", "Inf" and "-Inf" for the rest.
class DecimalText
{
public:
    DecimalText(double value, int significantDigits, char mark = '.');

    std::string_view view() const { return {m_data.data(), m_size}; }
    std::string str() const { return std::string(view()); }

private:
    void push(char c) { m_data[m_size++] = c; }
    void append(std::string_view text)
    {
        text.copy(m_data.data() + m_size, text.size());
        m_size += text.size();
    }
    void append(std::size_t count, char c)
    {
        std::fill_n(m_data.data() + m_size, count, c);
        m_size += count;
    }

    std::array<char, 64> m_data; // only the first m_size are set
    std::size_t m_size = 0;
};

} // namespace velmaro::common
