#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Header-only, so the plain C++ libraries (the spectra) write JSON with the same code as the tools.
namespace velmaro::common {

// The most bytes writeJsonString writes for `text`: six per byte and the two quotes.
constexpr std::size_t jsonStringRoom(std::string_view text)
{
    return 6 * text.size() + 2;
}

namespace json_detail {

// Bytes that a JSON string cannot carry as they are (a batch writes millions of strings).
inline constexpr std::array<bool, 256> kJsonSpecial = [] {
    std::array<bool, 256> special{};
    for (std::size_t b = 0; b < special.size(); ++b) {
        special[b] = b < 0x20 || b >= 0x80 || b == '"' || b == '\\';
    }
    return special;
}();

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when its bytes are not one.
inline std::size_t utf8SequenceLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

} // namespace json_detail

// Writes `text` as a JSON string at `p`, which has jsonStringRoom(text) bytes, and gives the end of
// what was written: quotes and backslashes escaped, control bytes as \u00XX, valid UTF-8 as it
// stands and every byte of an invalid sequence as \ufffd, so the result is always valid JSON.
inline char* writeJsonString(char* p, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto put = [&p](std::string_view bytes) {
        std::memcpy(p, bytes.data(), bytes.size());
        p += bytes.size();
    };
    *p++ = '"';
    for (std::size_t i = 0; i < text.size();) {
        // Plain runs go in one piece.
        std::size_t end = i;
        while (end < text.size()
               && !json_detail::kJsonSpecial[static_cast<unsigned char>(text[end])]) {
            ++end;
        }
        put(text.substr(i, end - i));
        i = end;
        if (i == text.size()) {
            break;
        }
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Command-line texts may hold any bytes; JSON must stay valid UTF-8.
            const std::size_t n = json_detail::utf8SequenceLength(text.substr(i));
            if (n == 0) {
                put("\\ufffd");
                ++i;
            } else {
                put(text.substr(i, n));
                i += n;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            *p++ = '\\';
            *p++ = c;
        } else {
            put("\\u00");
            *p++ = kHex[u >> 4U];
            *p++ = kHex[u & 0xFU];
        }
        ++i;
    }
    *p++ = '"';
    return p;
}

// The same, appended to `out`.
inline void appendJsonString(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out.resize(start + jsonStringRoom(text));
    char* const begin = out.data() + start;
    out.resize(start + static_cast<std::size_t>(writeJsonString(begin, text) - begin));
}

} // namespace velmaro::common
