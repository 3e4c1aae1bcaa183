#pragma once

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/SpectralSource.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace velmaro::cli {

// What a session loads from a database file, as one reading of one version of the file gave it.
struct SessionData
{
    engine::HazardGrid grid;
    engine::GridValueTable values;
    catalogue::Catalogue catalogue;
    std::vector<engine::IslandGroup> islandGroups; // as IslandMap takes them
    std::vector<engine::Island> islands;
};

// The cache file of `databaseFile`: in VELMARO_CACHE_DIR when it is set (set but empty: no
// cache), otherwise in the user's cache folder ($XDG_CACHE_HOME or ~/.cache, "velmaro";
// %LOCALAPPDATA%\Velmaro\cache on Windows); one file per database path. None when there is no
// such folder.
std::optional<std::filesystem::path> sessionCacheFile(const std::filesystem::path& databaseFile);

// The data kept in `cacheFile` for `databaseFile` at `stamp`: none when the file is missing,
// was written for another path or another version of the database (any other stamp), or is not
// whole (cut short or changed, by its check sum).
std::optional<SessionData> readSessionCache(const std::filesystem::path& cacheFile,
                                            const std::filesystem::path& databaseFile,
                                            const engine::FileStamp& stamp);

// Writes the data of `databaseFile` at `stamp` to `cacheFile`, replacing it only when whole (a
// temporary file renamed into place). Best effort: a folder that cannot be made or written
// leaves no cache and no message. Of the session caches in the folder, the 16 written last are
// kept.
void writeSessionCache(const std::filesystem::path& cacheFile,
                       const std::filesystem::path& databaseFile,
                       const engine::FileStamp& stamp,
                       const engine::HazardGrid& grid,
                       const engine::GridValueTable& values,
                       const catalogue::Catalogue& catalogue,
                       const engine::IslandMap& islands);

} // namespace velmaro::cli
