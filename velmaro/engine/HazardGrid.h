#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmaro::common {
class TableReader;
} // namespace velmaro::common

namespace velmaro::engine {

// The table of the grid points and their per-period values.
inline constexpr const char* kGridTable = "Tabella mappatura sismica";

// Positions of the hazard grid points in the table's row order. The arrays are 1-based: element 0
// is unused and every array holds count + 1 elements, so index 0 can mean "no point".
struct HazardGrid
{
    std::int16_t count = 0;
    std::vector<std::int16_t> ID{0};
    std::vector<std::int32_t> Codice{0};
    std::vector<float> Latitudine{0.0F};  // degrees
    std::vector<float> Longitudine{0.0F}; // degrees
};

// Reads the grid points of "Tabella mappatura sismica" in the table's row order, duplicates kept.
// Never fails: a missing file or table gives the rows read so far (none); a value that cannot be
// read or converted stays 0 and loading goes on. Rows beyond 32767 are not loaded.
HazardGrid loadHazardGrid(const std::filesystem::path& databaseFile);

namespace detail {
// Where the point columns stand in a reader of the grid table; -1 for a column it lacks.
struct GridColumns
{
    int id = -1;
    int codice = -1;
    int latitude = -1;
    int longitude = -1;
};
// The positions of "ID", "Codice", "Latitudine" and "Longitudine" in `rows`.
GridColumns gridColumnsOf(const common::TableReader& rows);

// Appends the reader's current row to `grid` as its next point, a value that cannot be read or
// converted being 0. The caller keeps the grid below 32767 points.
void appendGridPoint(HazardGrid& grid, const common::TableReader& row, const GridColumns& at);
} // namespace detail

} // namespace velmaro::engine
