#pragma once

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/Islands.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/SpectralSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmaro::cli {

// What a session loads from a database file, as one reading of one version of the file gave it.
struct SessionData
{
    std::unique_ptr<engine::HazardGrid> grid;                     // never null
    std::shared_ptr<const engine::NearestPointIndex> searchIndex; // over *grid, never null
    engine::GridValueTable values; // may refer to the cache file's bytes, which it keeps
    std::optional<catalogue::MunicipalityFinder> finder; // may refer to the cache file's bytes
    // The catalogue's part of the cache file, read when first needed (readCachedCatalogue): valid
    // while `keep` lives.
    std::string_view catalogueBytes;
    std::shared_ptr<const void> keep;
    std::vector<engine::IslandGroup> islandGroups; // as IslandMap takes them
    std::vector<engine::Island> islands;
};

// The cache file of `databaseFile`: in VELMARO_CACHE_DIR when it is set (set but empty: no
// cache), otherwise in the user's cache folder ($XDG_CACHE_HOME or ~/.cache, "velmaro";
// %LOCALAPPDATA%\Velmaro\cache on Windows); one file per database path. None when there is no
// such folder.
std::optional<std::filesystem::path> sessionCacheFile(const std::filesystem::path& databaseFile);

// The data kept in `cacheFile` for `databaseFile` at `stamp`: none when the file is missing,
// was written for another path or another version of the database (any other stamp), by another
// version of this program's cache, or is not whole (cut short or changed, by its check sum), or
// when a count or an order in it disagrees with what it holds. The file is mapped, not copied,
// where the system allows it: the grid values stay in the mapping.
std::optional<SessionData> readSessionCache(const std::filesystem::path& cacheFile,
                                            const std::filesystem::path& databaseFile,
                                            const engine::FileStamp& stamp);

// The catalogue held by `bytes` (SessionData::catalogueBytes); none when the bytes are not a whole
// catalogue.
std::optional<catalogue::Catalogue> readCachedCatalogue(std::string_view bytes);

// Writes the data of `databaseFile` at `stamp` to `cacheFile`, replacing it only when whole (a
// temporary file renamed into place). Best effort: a folder that cannot be made or written
// leaves no cache and no message. Of the session caches in the folder, the 16 written last are
// kept.
void writeSessionCache(const std::filesystem::path& cacheFile,
                       const std::filesystem::path& databaseFile,
                       const engine::FileStamp& stamp,
                       const engine::HazardGrid& grid,
                       const engine::NearestPointIndex& searchIndex,
                       const engine::GridValueTable& values,
                       const catalogue::Catalogue& catalogue,
                       const catalogue::MunicipalityFinder& finder,
                       const engine::IslandMap& islands);

} // namespace velmaro::cli
