/*
 * Writes a small set of CSV inputs and runs the project's database builder on them. The grid
 * values come from formulas in node and period, so a test can call the same functions for its
 * expected numbers. The data folder must exist before the files are written, and all of them
 * before the builder runs; a builder error is passed on to the caller.
 */
#include "tests/velmaro/spectra/GridFixture.h"

#include "velmaro/spectra/SpectrumTable.h"

#include <fstream>
#include <sstream>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::spectra::fixture {

double agOf(int node, int p)
{
    // Node 1 at period step 2 gives 0.3 x 2 x 1.8 = 1.08.
    return 0.3 * (node + 1) * (1.0 + 0.4 * p);
}

double f0Of(int node, int p)
{
    return 2.3 + 0.01 * p + 0.02 * node;
}

double tcOf(int node, int p)
{
    return 0.25 + 0.02 * p + 0.01 * node;
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // Binary mode keeps '\n' as a single byte on every platform; an existing file is overwritten.
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

common::Expected<std::filesystem::path> buildFixtureDatabase(const std::filesystem::path& folder)
{
    const std::filesystem::path data = folder / "data";
    // An existing folder is accepted; a real failure throws instead of coming back as an Expected
    // error.
    std::filesystem::create_directories(data);
    writeText(data / "regions.csv",
              "ID,Regione,RegioneNomeBreve,CodiceISTAT\n1,Abruzzo,Abruzzo,13\n"
              "2,Sardegna,Sardegna,20\n");
    writeText(data / "provinces.csv",
              "ID,Provincia,Sigla,Regione\n1,L'Aquila,AQ,1\n2,Cagliari,CA,2\n");
    writeText(data / "comuni.csv",
              "ID,Comune,Latitudine,Longitudine,Provincia\n1,Prova,42.02,13.03,1\n");
    // One row per node, with three columns per period: ag30, F030, Tc30, then ag50 and so on. The
    // rows below must follow this order.
    std::string grid = "ID,LON,LAT";
    for (int tr : kPeriods) {
        const std::string t = std::to_string(tr);
        grid += ",ag" + t + ",F0" + t + ",Tc" + t;
    }
    grid += '\n';
    for (int n = 0; n < static_cast<int>(kNodes.size()); ++n) {
        const FixtureNode& node = kNodes[static_cast<std::size_t>(n)];
        // Longitude goes first to match the header, although FixtureNode declares lat before lon.
        grid += std::to_string(node.code) + ',' + numberText(node.lon) + ',' + numberText(node.lat);
        for (int p = 0; p < static_cast<int>(kPeriods.size()); ++p) {
            grid += ',' + numberText(agOf(n, p)) + ',' + numberText(f0Of(n, p)) + ','
                    + numberText(tcOf(n, p));
        }
        grid += '\n';
    }
    writeText(data / "grid.csv", grid);
    std::string islands = "group,islands,TR,ag,F0,Tc\n";
    for (int p = 0; p < static_cast<int>(kPeriods.size()); ++p) {
        // Unlike the grid, this table has one row per period; the first is
        // E,Scoglio,30,0.61,2.5,0.3.
        islands += "E,Scoglio," + std::to_string(kPeriods[static_cast<std::size_t>(p)]) + ","
                   + numberText(kIslandAg[static_cast<std::size_t>(p)]) + ","
                   + numberText(2.5 + 0.01 * p) + "," + numberText(0.3 + 0.001 * p) + "\n";
    }
    writeText(data / "islands.csv", islands);
    // The last point repeats the first, which closes the rectangular ring.
    writeText(data / "island_outlines.csv",
              "group,island,ring,lon,lat\nE,Scoglio,1,13.2,42\nE,Scoglio,1,13.25,42\n"
              "E,Scoglio,1,13.25,42.05\nE,Scoglio,1,13.2,42.05\nE,Scoglio,1,13.2,42\n");
    const std::filesystem::path database = folder / "Database.mdb";
    auto built = tools::buildDatabase(data, database);
    if (!built) {
        return built.error();
    }
    return database;
}

} // namespace velmaro::spectra::fixture
