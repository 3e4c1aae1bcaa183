#include "velmaro/engine/HazardGrid.h"

#include "common/Database.h"

#include <limits>
#include <optional>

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
    const std::optional<int> id = rows->column("ID");
    const std::optional<int> codice = rows->column("Codice");
    const std::optional<int> latitude = rows->column("Latitudine");
    const std::optional<int> longitude = rows->column("Longitudine");
    while (grid.count < std::numeric_limits<std::int16_t>::max()) {
        const common::Expected<bool> hasRow = rows->next();
        if (!hasRow || !*hasRow) {
            break;
        }
        ++grid.count;
        grid.ID.push_back(id ? rows->int16(*id).value_or(0) : 0);
        grid.Codice.push_back(codice ? rows->int32(*codice).value_or(0) : 0);
        grid.Latitudine.push_back(latitude ? rows->single(*latitude).value_or(0.0F) : 0.0F);
        grid.Longitudine.push_back(longitude ? rows->single(*longitude).value_or(0.0F) : 0.0F);
    }
    return grid;
}

} // namespace velmaro::engine
