/*
 * Runs the map command in process through cli::runCli, with string streams in place of the
 * console, and checks the exit status, the error text and the picture files. The MapCommand
 * fixture builds a small database in a temporary folder before each test, and its run method adds
 * the command name and the database path to the arguments a test gives. The pictures are read back
 * from disk, so their size and colours are checked as stored.
 */
#include "tests/support/db/FixtureDatabase.h"
#include "tests/velmaro/maps/MapFixtures.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tools/cli/Commands.h"

namespace velmaro::maps {
namespace {

struct CliRun
{
    int status = -1;
    std::string out;
    std::string err;
};

class MapCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        // Six grid points, ids 1001 to 1006, in three latitudes by two longitudes; the site
        // 42.3498, 13.3995 of the first test lies inside this patch.
        test_support::FixtureData data;
        const auto values = test_support::risingValues(2.6, 2.4, 0.3);
        int id = 1000;
        for (const char* lat : {"42.30", "42.35", "42.40"}) {
            for (const char* lon : {"13.35", "13.40"}) {
                data.grid.push_back({++id, lon, lat, values});
            }
        }
        data.regions = {{"Abruzzo"}};
        data.provinces = {{"L'Aquila", "AQ", 1}};
        data.municipalities = {{"L'Aquila", "42.3498", "13.3995", 1}};
        const auto built = test_support::buildFixtureDatabase(m_folder.path(), data);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works with
        // an unset m_database.
        ASSERT_TRUE(built.has_value());
        m_database = built.value();
    }

    // Takes the arguments by value because it adds to both ends: --out a.png becomes map --out
    // a.png --database and the path.
    CliRun run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "map");
        arguments.push_back("--database");
        arguments.push_back(m_database.string());
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::runCli(arguments, in, out, err, m_folder.path());
        return {status, out.str(), err.str()};
    }

    std::string file(const char* name) const { return m_folder.file(name).string(); }

    test_support::TempFolder m_folder;
    std::filesystem::path m_database;
};

// A file that is missing or cannot be decoded gives a null image, which is why the first test asks
// isNull before it compares sizes.
QImage load(const std::string& file)
{
    return QImage(QString::fromStdString(file));
}

TEST_F(MapCommand, WritesBothMapsSideBySideOrOneOfThem)
{
    struct Case
    {
        const char* which;
        const char* scale;
        int width, height;  // device pixels
        const char* size{}; // --local-size, or none
    };
    // Sizes come from twips at 15 to the pixel: 449 x 257 is 6735 x 3855 twips. Side by side the
    // widths add up to 658 and the taller map sets the height. Scale 2 doubles 449 x 257 to 898 x
    // 514.
    const Case cases[] = {
        {"both", "1", 201 + 8 + 449, 257}, // the default sheet: grid map, gap, local map
        {"grid", "1", 201, 209},
        {"local", "2", 898, 514},              // twice as many device pixels, same drawing
        {"local", "1", 600, 300, "9000x4500"}, // a window resized: 9000 twips are 600 px
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        // The same name in each case, so a later picture has to replace the earlier one; a stale
        // file would show by its size.
        const std::string out = file("site.png");
        std::vector<std::string> arguments{"--lat", "42.3498", "--lon", "13.3995", "--out",
                                           out,     "--map",   c.which, "--scale", c.scale};
        if (c.size != nullptr) {
            arguments.insert(arguments.end(), {"--local-size", c.size});
        }
        const CliRun r = run(arguments);
        ASSERT_EQ(r.status, cli::kExitOk) << r.err;
        const QImage image = load(out);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_GT(test::countPixels(image, test::kRed), 0) << "the site is marked";
    }
}

// The site lies more than 2.5 degrees north and 4 degrees west of the grid. That is no error: the
// command ends with kExitOk and writes a blank local map.
TEST_F(MapCommand, AFarSiteGivesTheGridMapAndABlankLocalMap)
{
    const std::string out = file("far.png");
    const CliRun r = run({"--lat", "45.0", "--lon", "9.0", "--out", out, "--map", "local"});
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    EXPECT_TRUE(test::isAllWhite(load(out)));
}

TEST_F(MapCommand, RefusesBadArgumentsAndReportsAFileItCannotWrite)
{
    struct Case
    {
        const char* label = nullptr;
        std::vector<std::string> arguments;
        int status = 0;
        const char* message = nullptr;
    };
    std::filesystem::create_directories(m_folder.file("taken.png"));
    const Case cases[] = {
        {"no output", {"--lat", "42.35", "--lon", "13.4"}, cli::kExitBadArguments, "--out"},
        {"no picture suffix",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("map.txt")},
         cli::kExitBadArguments,
         "suffix"},
        {"unknown map",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("a.png"), "--map", "all"},
         cli::kExitBadArguments,
         "--map"},
        {"scale out of range",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("a.png"), "--scale", "9"},
         cli::kExitBadArguments,
         "--scale"},
        {"a size without its height",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("a.png"), "--grid-size", "3015"},
         cli::kExitBadArguments,
         "--grid-size"},
        {"a size too small to draw",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("a.png"), "--local-size", "10x10"},
         cli::kExitBadArguments,
         "--local-size"},
        {"no site", {"--out", file("a.png")}, cli::kExitBadArguments, "no site"},
        // A folder stands where the picture should go: nothing is written, failure reported.
        {"folder in the way",
         {"--lat", "42.35", "--lon", "13.4", "--out", file("taken.png")},
         cli::kExitFailure,
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The refused cases that name a.png must fail before they create the file.
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("a.png")));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.file("taken.png")));
}

} // namespace
} // namespace velmaro::maps
