#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velmaro::maps {

// The table of the program's database that holds the coastline drawn under the maps: one row a
// point, "Anello" (the line's number), "Longitudine", "Latitudine" (decimal degrees), the lines'
// points in table order.
inline constexpr std::string_view kCoastTable = "Tabella costa";

// Where the coastline data come from; shown wherever the coastline is.
inline constexpr std::string_view kCoastAttribution =
    "Coastlines derived from GSHHG 2.3.7 (Wessel & Smith), LGPL-3.0-or-later";

struct CoastPoint
{
    float lonDeg = 0.0F;
    float latDeg = 0.0F;
};

// Lines of the coast in drawing order; a closed ring repeats its first point as its last. Each
// line carries its extent, so a map can skip the lines that cannot reach it.
struct CoastLine
{
    std::vector<CoastPoint> points;
    float lonMin = 0.0F, lonMax = 0.0F, latMin = 0.0F, latMax = 0.0F;
};

struct Coastline
{
    std::vector<CoastLine> lines;
    bool empty() const { return lines.empty(); }
};

// The table of the islands' outlines, drawn with the coast: "Isola", "Anello" (a ring of that
// island), "Longitudine", "Latitudine".
inline constexpr std::string_view kIslandOutlineTable = "Tabella contorni isole";

// Reads the coastline of the database file, then the islands' outlines when the file has them.
// Never fails: a missing file or table gives no lines, an unreadable row is skipped, and a line
// ends where its line number (and for an outline its island) changes.
Coastline loadCoastline(const std::filesystem::path& databaseFile);

// Adds a point to the end of the last line of `coast`, or starts a new line when `startsLine`
// or there is none; keeps the lines' extents. A position that is not a number is skipped.
void appendCoastPoint(Coastline& coast, bool startsLine, float lonDeg, float latDeg);

} // namespace velmaro::maps
