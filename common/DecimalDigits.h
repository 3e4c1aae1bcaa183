#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmaro::common {

// 10^0 to 10^19, every power of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10U; // wraps once after the last entry, unused
    }
    return powers;
}();

// "00" to "99", two characters per number: the number texts write two digits per division.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t n = 0; n < 100; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / 10);
        pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

// Writes the last `count` decimal digits of `x` into the `count` characters before `end`.
inline void putDigits(char* end, std::uint64_t x, int count)
{
    while (count >= 2) {
        const auto pair = static_cast<std::size_t>(x % 100U) * 2;
        x /= 100U;
        end -= 2;
        end[0] = kDigitPairs[pair];
        end[1] = kDigitPairs[pair + 1];
        count -= 2;
    }
    if (count == 1) {
        end[-1] = static_cast<char>('0' + x % 10U);
    }
}

} // namespace velmaro::common
