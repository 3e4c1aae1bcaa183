/*
 * Builds the database on the first realData() call, keeps the loaded result for the rest of the
 * program and runs the site computation on it, with realSite() turning a municipality's name into
 * coordinates for realSiteAt().
 */
#include "tests/velmaro/maps/RealData.h"

#include "tests/support/db/FixtureDatabase.h"

#include <optional>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::maps::test {

const RealData* realData()
{
    // Static, and declared before the data so that it is destroyed after it: realSiteAt() still
    // passes the database's path on long after loading.
    static const std::unique_ptr<test_support::TempFolder> folder =
        std::make_unique<test_support::TempFolder>();
    static const std::optional<RealData> data = []() -> std::optional<RealData> {
        const std::filesystem::path source = VELMARO_TEST_DATA_DIR;
        std::error_code error;
        if (!std::filesystem::exists(source / "grid.csv", error)) {
            return std::nullopt;
        }
        RealData loaded;
        loaded.database = folder->file("Database.mdb");
        if (!tools::buildDatabase(source, loaded.database).has_value()) {
            return std::nullopt;
        }
        loaded.grid = engine::loadHazardGrid(loaded.database);
        loaded.catalogue = catalogue::loadCatalogue(loaded.database);
        loaded.coast = loadCoastline(loaded.database);
        return loaded;
    }();
    return data ? &*data : nullptr;
}

RealSite realSiteAt(const RealData& data, const std::string& latitude, const std::string& longitude)
{
    engine::SiteComputer computer(data.grid, data.database);
    // Longitude goes first here, the reverse of this function's parameters; both are strings, so a
    // swap would still compile.
    const engine::SiteOutput out = computer.Calcola({longitude, latitude, "", "50", "II", "SLV"});
    return {out.site, out.nearestCode};
}

RealSite realSite(const RealData& data, const std::string& municipality)
{
    // Row 0 is skipped and the first of equal names wins; no match gives an empty nearestCode.
    for (std::size_t i = 1; i < data.catalogue.Comuni.size(); ++i) {
        const catalogue::MunicipalityRow& row = data.catalogue.Comuni[i];
        if (row.Comune == municipality) {
            return realSiteAt(data, row.Latitudine, row.Longitudine);
        }
    }
    return {};
}

} // namespace velmaro::maps::test
