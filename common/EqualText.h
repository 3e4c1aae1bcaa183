#pragma once

#include <cstddef>
#include <string_view>

namespace velmaro::common {

// Whether two texts are equal, compared in place: the texts a batch compares at every row are a
// few bytes long, where a call of the library's memcmp costs more than the comparison itself.
inline bool equalText(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace velmaro::common
