#pragma once

#include "tests/support/folders/TempFolder.h"
#include "velmaro/engine/HazardGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::engine {

// A suite on the real database, built once per suite from the data folder with the project's
// builder. Its tests skip when the data folder lacks `requiredCsv` or the build fails.
class RealDatabaseSuite : public testing::Test
{
protected:
    // Call from the suite's SetUpTestSuite.
    static void buildFromData(const std::string& requiredCsv)
    {
        s_required = requiredCsv;
        const std::filesystem::path data = VELMARO_TEST_DATA_DIR;
        if (!std::filesystem::exists(data / requiredCsv)) {
            return;
        }
        s_folder = std::make_unique<test_support::TempFolder>();
        const auto file = s_folder->file("Database.mdb");
        if (tools::buildDatabase(data, file)) {
            s_file = file;
            s_grid = std::make_unique<HazardGrid>(loadHazardGrid(file));
        }
    }
    static void TearDownTestSuite()
    {
        s_grid.reset();
        s_folder.reset();
        s_file.clear();
    }
    void SetUp() override
    {
        if (!s_grid) {
            GTEST_SKIP() << "no " << s_required << " in " << VELMARO_TEST_DATA_DIR;
        }
    }

    inline static std::string s_required;
    inline static std::unique_ptr<test_support::TempFolder> s_folder;
    inline static std::filesystem::path s_file;
    inline static std::unique_ptr<HazardGrid> s_grid;
};

} // namespace velmaro::engine
