#pragma once

#include "velmaro/engine/SpectralSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::engine {

// The islands' constant values (NTC 2008, Allegato B, Tabella 2), one row per group and period.
inline constexpr const char* kIslandValuesTable = "Tabella isole";
// The outlines of the islands those values belong to, one row per point.
inline constexpr const char* kIslandOutlinesTable = "Tabella contorni isole";

// How far off an outline a site still counts as on that island, in kilometres.
inline constexpr double kIslandShoreKm = 0.5;

// A point of an outline in decimal degrees (WGS84).
struct OutlinePoint
{
    double lon = 0.0;
    double lat = 0.0;
};

// The constant values of one group at the nine tabulated periods, in the order of
// kTabulatedPeriods; ag in tenths of g as in the grid table.
struct IslandGroup
{
    std::string name; // "A" … "E"
    std::array<PeriodValues, 9> rows{};
};

// One island of the table: its name, the name of its group and its closed rings (the first point
// repeats as the last), e.g. an island and its islets.
struct Island
{
    std::string name;
    std::string group;
    std::vector<std::vector<OutlinePoint>> rings;
};

// Decides on which island of the table a site lies and gives that island's group values. Built
// once; the look-up runs on a few candidate rings found through a coarse cell index and each
// ring's bounding box, then through the ring's latitude bands, so it takes well under a
// microsecond. Immutable after construction, so it may be read by several threads.
class IslandMap
{
public:
    // No island at all: every site stays where it is.
    IslandMap();
    // An island whose group is not among `groups`, and rings of fewer than four points, are left
    // out (they match no site).
    IslandMap(std::vector<IslandGroup> groups, std::vector<Island> islands);
    ~IslandMap();
    IslandMap(IslandMap&&) noexcept;
    IslandMap& operator=(IslandMap&&) noexcept;
    IslandMap(const IslandMap&) = delete;
    IslandMap& operator=(const IslandMap&) = delete;

    bool empty() const { return m_islands.empty(); }

    // The island (an index into islands()) of a site at the given decimal degrees: the first ring
    // in table order that holds the site inside, otherwise the ring nearest to the site when it
    // lies within kIslandShoreKm of it (on equal distances the earlier ring), otherwise none. A
    // site on an edge or a vertex is at distance 0, so it always gets exactly one island.
    // Distances are measured on the plane at the site's latitude (earth radius 6377 km). A site
    // whose coordinates are not finite is on no island.
    std::optional<std::size_t> islandAt(double latitudeDeg, double longitudeDeg) const;

    const std::vector<Island>& islands() const { return m_islands; }
    const std::vector<IslandGroup>& groups() const { return m_groups; }

    // ag, F0, Tc* of island `island`'s group at `periodYears` (30..2475), interpolated in the
    // period exactly as a grid point's values are.
    PeriodValues valuesAt(std::size_t island, int periodYears) const;

private:
    struct Ring;
    struct Index;
    std::vector<IslandGroup> m_groups;
    std::vector<Island> m_islands;
    std::vector<std::size_t> m_groupOf; // per island, its index into m_groups
    std::vector<Ring> m_rings;
    std::unique_ptr<Index> m_index;
};

// Reads the islands' values and outlines from `databaseFile`. Never fails: a missing file or
// table, or a table that cannot be read, gives an empty map (the grid then serves every site);
// a row whose values cannot be read is left out, and so is a group that then lacks a period.
IslandMap loadIslandMap(const std::filesystem::path& databaseFile);

} // namespace velmaro::engine
