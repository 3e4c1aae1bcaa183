#pragma once

#include "common/Expected.h"
#include "tests/support/folders/TempFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmaro::test_support {

// The 27 per-period values of a grid node in the order of the grid table's columns: ag, F0, Tc
// for 30, 50, 72, 101, 140, 201, 475, 975 and 2475 years.
using PeriodColumns = std::array<double, 27>;

// Values that grow with the period so interpolation is visible: at period index n (0..8), ag is
// agAt475 × (n + 1) / 7, F0 is f0 + n / 100 and Tc is tc + n / 1000.
PeriodColumns risingValues(double agAt475, double f0, double tc);
// The same three values at every period.
PeriodColumns flatValues(double ag, double f0, double tc);

// One row of grid.csv.
struct GridNode
{
    std::int32_t id = 0;   // the official node ID, stored as "Codice"
    std::string longitude; // decimal degrees as written in the file
    std::string latitude;
    PeriodColumns values{};
};

struct RegionEntry
{
    std::string name;
};

struct ProvinceEntry
{
    std::string name;
    std::string sigla;
    int region = 1; // row number in the region list
};

struct MunicipalityEntry
{
    std::string name;
    std::string latitude; // text as written; may be empty
    std::string longitude;
    int province = 1; // row number in the province list
};

// One group of the islands' table: its values at the nine periods, as PeriodColumns.
struct IslandGroupEntry
{
    std::string group;
    PeriodColumns values{};
};

// One ring of an island's outline; the closing point is added when the file is written.
struct IslandRingEntry
{
    std::string group;
    std::string island;
    int ring = 1;
    std::vector<std::pair<std::string, std::string>> points; // longitude, latitude texts
};

struct FixtureData
{
    std::vector<GridNode> grid;
    std::vector<RegionEntry> regions;
    std::vector<ProvinceEntry> provinces;
    std::vector<MunicipalityEntry> municipalities;
    // Written as islands.csv and island_outlines.csv only when not empty.
    std::vector<IslandGroupEntry> islandGroups;
    std::vector<IslandRingEntry> islandRings;
};

// The ring of the rectangle lon0..lon1, lat0..lat1, corners counter-clockwise from the south west.
IslandRingEntry rectangleRing(std::string group,
                              std::string island,
                              int ring,
                              std::string lon0,
                              std::string lat0,
                              std::string lon1,
                              std::string lat1);

// Writes grid.csv, regions.csv, provinces.csv and comuni.csv of `data` into `folder` (created
// when missing), and the island files when `data` has islands, fields quoted where they need it,
// rows numbered 1, 2, 3 …
void writeCsvFiles(const std::filesystem::path& folder, const FixtureData& data);

// Writes the CSV files into `folder`/"csv" and builds `folder`/"Database.mdb" from them with the
// project's builder; returns the database's path or the builder's error.
common::Expected<std::filesystem::path> buildFixtureDatabase(const std::filesystem::path& folder,
                                                             const FixtureData& data);

// Runs `sql` (several statements allowed) on the SQLite file `file`, creating it when missing;
// for shapes the builder refuses (nulls, texts in number columns, broken numbering).
common::Expected<void> runSql(const std::filesystem::path& file, std::string_view sql);

// The CREATE TABLE statement of the grid table with every column, and one INSERT of a row whose
// values are given as SQL literals (e.g. "NULL", "'abc'", "1.5").
std::string gridTableSql();
std::string gridRowSql(std::string_view id,
                       std::string_view codice,
                       std::string_view latitude,
                       std::string_view longitude,
                       const std::array<std::string, 27>& values);
// A grid row with numeric values.
std::string gridRowSql(int id, const GridNode& node);

// The shortest text that reads back as `value` ("45.1", "0.235").
std::string numberText(double value);

} // namespace velmaro::test_support
