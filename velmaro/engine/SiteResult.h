#pragma once

#include <array>
#include <cstdint>

namespace velmaro::engine {

// What the last site computation left for the maps and the export.
struct SiteResult
{
    float SiteLatitude = 0.0F;  // radians
    float SiteLongitude = 0.0F; // radians
    // Indices into HazardGrid, nearest first, in elements 1..4; element 0 is unused; 0 = none.
    std::array<std::int16_t, 5> Nearest{};
    float Ag = 0.0F; // tenths of g
    float F0 = 0.0F;
    float Tc = 0.0F; // seconds
};

} // namespace velmaro::engine
