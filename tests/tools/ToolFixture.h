#pragma once

#include "tests/support/db/FixtureDatabase.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmaro::tools::testing {

using velmaro::test_support::TempFolder;

void writeFile(const std::filesystem::path& file, const std::string& content);
std::string readFile(const std::filesystem::path& file);

// A grid node of the fixture: ag grows with the return period so that ag475 is `ag475`;
// F0 is 2.30 + 0.01 per period step (2.36 at 475), Tc* 0.25 + 0.02 per step (0.37 at 475).
struct GridNode
{
    long code;
    double lat;
    double lon;
    double ag475;
};

// The four CSV texts of a small data folder: two regions (Abruzzo, Sardegna), three provinces,
// four municipalities (one named with a comma, one without coordinates) and six grid nodes
// around L'Aquila (the first exactly at its coordinates 42.354, 13.392) plus one far north.
struct DataFixture
{
    std::string regions;
    std::string provinces;
    std::string comuni;
    std::string grid;
    // The island files, written only when not empty.
    std::string islands;
    std::string islandOutlines;
    std::string islandComuni;

    static DataFixture small();
    // small() with two island groups: "A" (flat values, ag 0.5 tenths of g) on the square island
    // "Quadra" (lon 10.0..10.1, lat 40.0..40.1, with an islet ring "Quadra" 2 at lon 10.2..10.25)
    // and "D" (ag rising, 2.47 at 475 years) on "Tonda", a square at lon 13.6..13.7,
    // lat 42.3..42.4, 15 km east of the grid around L'Aquila; one island comune on each.
    static DataFixture withIslands();
    // The islands.csv text of groups "A" and "D" as withIslands() writes it.
    static std::string islandsCsv();
    static std::string gridCsv(const std::vector<GridNode>& nodes);
    void writeTo(const std::filesystem::path& folder) const;
};

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program of the program folder with the arguments (no shell interprets them) and, when
// given, the text as its standard input.
RunResult runProgram(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::optional<std::string>& input = std::nullopt);
// The same for an executable anywhere; `standardOutput`, when given, is the file its standard
// output goes to (such as "/dev/full"), and `out` of the result then stays empty.
RunResult runExecutable(const std::filesystem::path& executable,
                        const std::vector<std::string>& arguments,
                        const std::optional<std::string>& input = std::nullopt,
                        const std::filesystem::path& standardOutput = {});
// The program folder of the build, where velmaro-db and velmaro-cli are.
std::filesystem::path programFolder();

// Writes the data into `folder` and builds "Database.mdb" there with velmaro-db; returns its
// path, or an empty path when the build failed.
std::filesystem::path buildDatabase(const std::filesystem::path& folder, const DataFixture& data);

// The rows of a query on an SQLite file, every value as text ("NULL" for null), plus the
// type name of every value ("integer", "real", "text", "null") in `types`.
struct QueryResult
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> types;
};
QueryResult query(const std::filesystem::path& database, const std::string& sql);
// Runs statements that change an SQLite file; false when they fail.
bool execute(const std::filesystem::path& database, const std::string& sql);

} // namespace velmaro::tools::testing
