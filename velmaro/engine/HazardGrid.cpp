#include "velmaro/engine/HazardGrid.h"

#include "common/Database.h"

#include <limits>

namespace velmaro::engine {

HazardGrid loadHazardGrid(const std::filesystem::path& databaseFile)
{
    HazardGrid grid;
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db) {
        return grid;
    }
    // Only the four columns of the positions: the table also holds 27 per-period values a row.
    common::Expected<common::TableReader> rows =
        db->readTable(kGridTable, {"ID", "Codice", "Latitudine", "Longitudine"});
    if (!rows) {
        return grid;
    }
    const detail::GridColumns at = detail::gridColumnsOf(*rows);
    while (grid.count < std::numeric_limits<std::int16_t>::max()) {
        const common::Expected<bool> hasRow = rows->next();
        if (!hasRow || !*hasRow) {
            break;
        }
        detail::appendGridPoint(grid, *rows, at);
    }
    return grid;
}

namespace detail {

GridColumns gridColumnsOf(const common::TableReader& rows)
{
    return GridColumns{rows.column("ID").value_or(-1), rows.column("Codice").value_or(-1),
                       rows.column("Latitudine").value_or(-1),
                       rows.column("Longitudine").value_or(-1)};
}

void appendGridPoint(HazardGrid& grid, const common::TableReader& row, const GridColumns& at)
{
    // The reader gives no value for a position of -1, so a missing column reads 0 as well.
    ++grid.count;
    grid.ID.push_back(row.int16(at.id).value_or(0));
    grid.Codice.push_back(row.int32(at.codice).value_or(0));
    grid.Latitudine.push_back(row.single(at.latitude).value_or(0.0F));
    grid.Longitudine.push_back(row.single(at.longitude).value_or(0.0F));
}

} // namespace detail

} // namespace velmaro::engine
