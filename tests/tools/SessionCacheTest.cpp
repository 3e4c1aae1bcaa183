/*
 * Builds a fixture database with islands, loads its contents straight from it, writes them all to
 * a cache file and reads that file back. The two sets are then compared piece by piece, and
 * lookups are run on both sides with the same arguments, so that restored indexes are judged by
 * their answers. At the end the same cache file is asked for with a changed stamp and with another
 * database path, and paths that hold no cache file are tried.
 */
#include "tools/cli/SessionCache.h"

#include "tests/tools/ToolFixture.h"
#include "velmaro/engine/SiteComputation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace velmaro::cli {
namespace {

namespace fs = std::filesystem;
using tools::testing::buildDatabase;
using tools::testing::DataFixture;
using tools::testing::TempFolder;

// What the database gives, written to a cache file and read back, is what the database gives:
// the grid, its search index, every value, the list (read only when asked for), its index, the
// islands. Read for another version of the file, or for another file, it is nothing.
TEST(SessionCache, ReadsBackWhatTheDatabaseGives)
{
    TempFolder folder;
    const fs::path database = buildDatabase(folder.path(), DataFixture::withIslands());
    ASSERT_FALSE(database.empty());
    const std::optional<engine::FileStamp> stamp = engine::fileStampOf(database);
    ASSERT_TRUE(stamp.has_value());

    engine::LoadedGrid loaded = engine::loadGridWithValues(database);
    // A reference into loaded, which therefore has to outlive every comparison below.
    const engine::HazardGrid& grid = loaded.grid;
    const engine::NearestPointIndex searchIndex(grid);
    const auto values = loaded.source->current();
    ASSERT_TRUE(values.has_value());
    const catalogue::Catalogue list = catalogue::loadCatalogue(database);
    const catalogue::MunicipalityFinder finder(list);
    const engine::IslandMap islands = engine::loadIslandMap(database);
    ASSERT_FALSE(islands.empty());
    // Nothing in this test creates the folder caches, so the write has to make it; otherwise the
    // read below finds no file and the test stops there.
    const fs::path cacheFile = folder.path() / "caches" / "session-test.bin";
    writeSessionCache(cacheFile, database, *stamp, grid, searchIndex, **values, list, finder,
                      islands);

    std::optional<SessionData> data = readSessionCache(cacheFile, database, *stamp);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->grid->count, grid.count);
    EXPECT_EQ(data->grid->ID, grid.ID);
    EXPECT_EQ(data->grid->Codice, grid.Codice);
    EXPECT_EQ(data->grid->Latitudine, grid.Latitudine);
    EXPECT_EQ(data->grid->Longitudine, grid.Longitudine);
    // The restored index has to belong to the restored grid, not to the one loaded above.
    EXPECT_TRUE(data->searchIndex->builtFor(*data->grid));
    // Grid entries are counted from 1, so the last one is at grid.count.
    for (int i = 1; i <= grid.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Degrees to radians in float, for example 42.354 becomes about 0.7392. Both indexes get
        // the same rounded numbers, so a difference can only come from the indexes.
        const float lat = grid.Latitudine[at] / 180.0F * 3.14159265F;
        const float lon = grid.Longitudine[at] / 180.0F * 3.14159265F;
        EXPECT_EQ(data->searchIndex->find(lat, lon).Nearest, searchIndex.find(lat, lon).Nearest);
        for (std::size_t period = 0; period < engine::kTabulatedPeriods.size(); ++period) {
            const auto kept = data->values.values(grid.Codice[at], period);
            const auto read = (*values)->values(grid.Codice[at], period);
            // Presence is compared first, so that kept can be dereferenced whenever read holds a
            // value.
            ASSERT_EQ(kept.has_value(), read.has_value());
            if (read) {
                EXPECT_EQ(kept->ag, read->ag);
                EXPECT_EQ(kept->F0, read->F0);
                EXPECT_EQ(kept->Tc, read->Tc);
            }
        }
    }
    // No node of the fixture has the code -1, so the lookup must come back empty.
    EXPECT_FALSE(data->values.pointOf(-1).has_value());
    EXPECT_EQ(data->values.rowCount(), (*values)->rowCount());

    // The list travels as raw bytes and is decoded only by this call.
    const std::optional<catalogue::Catalogue> keptList = readCachedCatalogue(data->catalogueBytes);
    ASSERT_TRUE(keptList.has_value());
    ASSERT_EQ(keptList->municipalityCount(), list.municipalityCount());
    for (int i = 1; i <= list.municipalityCount(); ++i) {
        SCOPED_TRACE(list.Comuni[static_cast<std::size_t>(i)].Comune);
        const catalogue::MunicipalityRow& kept = keptList->Comuni[static_cast<std::size_t>(i)];
        const catalogue::MunicipalityRow& read = list.Comuni[static_cast<std::size_t>(i)];
        EXPECT_EQ(kept.Comune, read.Comune);
        EXPECT_EQ(kept.Latitudine, read.Latitudine);
        EXPECT_EQ(kept.Longitudine, read.Longitudine);
        EXPECT_EQ(kept.Provincia, read.Provincia);
        // The text comes from the loaded list; the restored finder and a direct choice on that
        // list must then agree on it.
        const std::string text = catalogue::listText(list, i).value_or("");
        const catalogue::MunicipalityChoice chosen = data->finder->choose(text);
        const catalogue::MunicipalityChoice scanned = catalogue::chooseMunicipality(list, text);
        EXPECT_EQ(chosen.latitude, scanned.latitude);
        EXPECT_EQ(chosen.province, scanned.province);
        EXPECT_EQ(chosen.region, scanned.region);
    }
    ASSERT_EQ(keptList->provinceCount(), list.provinceCount());
    // With equal counts, comparing the last entry shows a list that has slipped or been cut.
    EXPECT_EQ(keptList->Province.back().Sigla, list.Province.back().Sigla);
    ASSERT_EQ(keptList->regionCount(), list.regionCount());
    EXPECT_EQ(keptList->Regioni.back().Regione, list.Regioni.back().Regione);
    // Without its first byte everything after it is shifted by one; such bytes must be refused,
    // not decoded into a wrong list.
    EXPECT_FALSE(readCachedCatalogue(data->catalogueBytes.substr(1)).has_value());

    const engine::IslandMap keptIslands(data->islandGroups, data->islands);
    ASSERT_EQ(keptIslands.islands().size(), islands.islands().size());
    for (std::size_t k = 0; k < islands.islands().size(); ++k) {
        EXPECT_EQ(keptIslands.islands()[k].name, islands.islands()[k].name);
        EXPECT_EQ(keptIslands.islands()[k].rings.size(), islands.islands()[k].rings.size());
    }
    EXPECT_EQ(keptIslands.islandAt(40.05, 10.05), islands.islandAt(40.05, 10.05));
    // The point is inside Quadra's first ring, which spans 40.0 to 40.1 in latitude and 10.0 to
    // 10.1 in longitude. Without this check the line above would also pass if both maps found
    // nothing.
    EXPECT_TRUE(keptIslands.islandAt(40.05, 10.05).has_value());

    // A difference of one in a single field of the stamp is enough to make the cache unusable.
    engine::FileStamp later = *stamp;
    ++later.modifiedNsec;
    EXPECT_FALSE(readSessionCache(cacheFile, database, later).has_value());
    // The stamp is the right one here, so the path alone has to cause the refusal.
    EXPECT_FALSE(readSessionCache(cacheFile, folder.path() / "Other.mdb", *stamp).has_value());
    EXPECT_FALSE(readSessionCache(folder.path() / "none.bin", database, *stamp).has_value());
    // A folder where the file should be: nothing, and no crash.
    EXPECT_FALSE(readSessionCache(folder.path(), database, *stamp).has_value());
}

} // namespace
} // namespace velmaro::cli
