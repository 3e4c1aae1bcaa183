/*
 * Turns database rows of longitude and latitude into polylines, each with its extent.
 * loadCoastline passes the coast table and then the island table through readLines, which hands
 * each usable row to appendCoastPoint; points and extents grow together there, so they stay in
 * step. Lines too short to draw are dropped at the end, once both tables are in.
 */
#include "velmaro/maps/Coastline.h"

#include "common/Database.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace velmaro::maps {

void appendCoastPoint(Coastline& coast, bool startsLine, float lonDeg, float latDeg)
{
    if (!std::isfinite(lonDeg) || !std::isfinite(latDeg)) {
        return;
    }
    if (coast.lines.empty() || startsLine) {
        // The extent starts as the first point itself, so the min and max below never pull in a 0°
        // that no point has.
        coast.lines.push_back({{}, lonDeg, lonDeg, latDeg, latDeg});
    }
    CoastLine& current = coast.lines.back();
    current.points.push_back({lonDeg, latDeg});
    current.lonMin = std::min(current.lonMin, lonDeg);
    current.lonMax = std::max(current.lonMax, lonDeg);
    current.latMin = std::min(current.latMin, latDeg);
    current.latMax = std::max(current.latMax, latDeg);
}

namespace {

// The lines of one table; `islandColumn` names the column that also separates lines, if any.
void readLines(const common::Database& db,
               std::string_view table,
               std::string_view islandColumn,
               Coastline& coast)
{
    if (!db.hasTable(table)) {
        return;
    }
    common::Expected<common::TableReader> rows = db.readTable(table);
    if (!rows) {
        return;
    }
    const int lineAt = rows->column("Anello").value_or(-1);
    const int lonAt = rows->column("Longitudine").value_or(-1);
    const int latAt = rows->column("Latitudine").value_or(-1);
    const int islandAt = islandColumn.empty() ? -1 : rows->column(islandColumn).value_or(-1);
    // A missing island column stops the read too: without it, ring 1 of one island and ring 1 of
    // the next would be joined into one line.
    if (lineAt < 0 || lonAt < 0 || latAt < 0 || (!islandColumn.empty() && islandAt < 0)) {
        return;
    }
    std::optional<std::pair<std::string, std::int32_t>> last;
    while (true) {
        const common::Expected<bool> hasRow = rows->next();
        if (!hasRow || !*hasRow) {
            break;
        }
        const auto line = rows->value(lineAt).toInt32();
        const auto lon = rows->value(lonAt).toSingle();
        const auto lat = rows->value(latAt).toSingle();
        if (!line || !lon || !lat) {
            continue;
        }
        std::pair<std::string, std::int32_t> key{
            islandAt >= 0 ? rows->value(islandAt).toText().value_or("") : "", *line};
        // `last` is empty at a table's first row, so an island never continues the last coast
        // line. Keys (A, 1), (A, 1), (B, 1) give start, continue, start.
        appendCoastPoint(coast, !last || *last != key, *lon, *lat);
        last = std::move(key);
    }
}

} // namespace

Coastline loadCoastline(const std::filesystem::path& databaseFile)
{
    Coastline coast;
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db) {
        return coast;
    }
    readLines(*db, kCoastTable, "", coast);
    readLines(*db, kIslandOutlineTable, "Isola", coast);
    // A line of one point draws nothing.
    std::erase_if(coast.lines, [](const CoastLine& l) { return l.points.size() < 2; });
    return coast;
}

} // namespace velmaro::maps
