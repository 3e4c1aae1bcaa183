#pragma once

#include "velmaro/engine/HazardGrid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmaro::engine {

class CacheReader;

// π as the hazard engine takes it everywhere, and the earth's radius of the flat distance.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kEarthRadiusKm = 6377.0;

// The four grid points nearest to a site, nearest first, in elements 1..4 (element 0 unused).
// An index 0 means no point (a grid of fewer than four points); its distance is then 0.
struct NearestPoints
{
    std::array<std::int16_t, 5> Nearest{};
    std::array<float, 5> distanceKm{}; // single precision, kilometres
};

// The flat distance in km from the site (radians, single) to grid point `index` (1-based):
// east-west scaled by the cosine of the site's latitude, rounded to single precision as the
// window's computation does. `index` must be a valid point of `grid`.
float gridDistanceKm(const HazardGrid& grid,
                     int index,
                     float siteLatitudeRad,
                     float siteLongitudeRad);

// The reference search: four passes over every point, each taking the nearest point not yet
// chosen, the earlier index winning on equal distances. Slow; kept as the rule to compare with.
NearestPoints
findNearestFourPasses(const HazardGrid& grid, float siteLatitudeRad, float siteLongitudeRad);

// A search structure over a grid that gives exactly the four passes' result (same indices, same
// single-precision distances, same tie rule) in a small fraction of their time: points are held
// in latitude strips sorted by longitude, and whole strips or runs of a strip are skipped only
// when a bound proves none of their points can beat the fourth best. The grid must not change
// while the index is in use; builtFor() tells whether it was built for the grid as it is now.
class NearestPointIndex
{
public:
    NearestPointIndex() = default;
    explicit NearestPointIndex(const HazardGrid& grid);

    NearestPoints find(float siteLatitudeRad, float siteLongitudeRad) const;
    bool builtFor(const HazardGrid& grid) const;

    // The order of the points as bytes for a cache file of this program on this machine, and
    // back over `grid`, which must hold the points the index was built on: fromBytes gives the
    // index the constructor builds, or none when the bytes are cut short or are not the order of
    // these points (checked in one pass, without sorting).
    void appendBytes(std::string& out) const;
    static std::optional<NearestPointIndex> fromBytes(CacheReader& in, const HazardGrid& grid);

private:
    struct Strip
    {
        std::size_t begin = 0; // into the point arrays
        std::size_t end = 0;
        double minLatitudeRad = 0.0;
        double maxLatitudeRad = 0.0;
    };

    const HazardGrid* m_grid = nullptr;
    std::int16_t m_count = 0;
    const float* m_latitudes = nullptr;
    const float* m_longitudes = nullptr;
    bool m_useFourPasses = false;       // a grid with a coordinate that is not a finite number
    std::vector<double> m_longitudeRad; // per strip, sorted by longitude
    std::vector<double> m_latitudeRad;
    std::vector<std::int16_t> m_index;
    std::vector<Strip> m_strips;
};

} // namespace velmaro::engine
