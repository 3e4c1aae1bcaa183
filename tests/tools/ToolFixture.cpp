/*
 * Makes small CSV data sets, has velmaro-db turn them into a database, and lets tests look into
 * that database or change it through SQLite. A data set is written to a folder, the program runs
 * there as a child process whose standard streams are files, and its exit code decides whether a
 * database path is returned. Failures come back as values, such as an empty path, no rows or
 * false, so the calling test has to check them. Each SQLite call opens and closes its own
 * connection, so no state is kept between calls.
 */
#include "tests/tools/ToolFixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velmaro::tools::testing {

// Replaces whatever the file held. The parent folder must exist, since a stream does not create
// it.
void writeFile(const std::filesystem::path& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DataFixture::gridCsv(const std::vector<GridNode>& nodes)
{
    static const char* const periods[] = {"30",  "50",  "72",  "101", "140",
                                          "201", "475", "975", "2475"};
    // Three columns for the node, then ag, F0 and Tc for each of the nine periods: 30 in all.
    std::string csv = "ID,LON,LAT";
    for (const char* p : periods) {
        csv += std::string(",ag") + p + ",F0" + p + ",Tc" + p;
    }
    csv += "\n";
    char buffer[64];
    for (const GridNode& n : nodes) {
        // Longitude goes before latitude, as in the header, although the node lists in small()
        // give latitude first.
        std::snprintf(buffer, sizeof buffer, "%ld,%.6g,%.6g", n.code, n.lon, n.lat);
        csv += buffer;
        // The factor is (1 + 0.25 t) / 2.5, so it is 0.4 at step 0, 1 at step 6 and 1.2 at step 8.
        // A node with ag475 of 2.61 gets 1.044 for period 30 and 3.132 for period 2475.
        for (int t = 0; t < 9; ++t) {
            // ag475 sits at step 6; the other periods scale linearly with the step.
            std::snprintf(buffer, sizeof buffer, ",%.6g,%.6g,%.6g", n.ag475 * (1 + 0.25 * t) / 2.5,
                          2.30 + 0.01 * t, 0.25 + 0.02 * t);
            csv += buffer;
        }
        csv += "\n";
    }
    return csv;
}

DataFixture DataFixture::small()
{
    DataFixture f;
    f.regions = "ID,Regione,RegioneNomeBreve,CodiceISTAT\n"
                "1,Abruzzo,Abruzzo,13\n"
                "2,Sardegna,Sardegna,20\n";
    // The fourth column holds the ID of a region in the table above, so Teramo (1) belongs to
    // Abruzzo. The municipalities refer to provinces in the same way.
    f.provinces = "ID,Provincia,Sigla,Regione,CodiceISTAT\n"
                  "1,L'Aquila,AQ,1,066\n"
                  "2,Cagliari,CA,2,292\n"
                  "3,Teramo,TE,1,067\n";
    // Two rows are special on purpose of the reader: one name holds a comma and needs its quotes,
    // and Senzaluogo has blank coordinates.
    f.comuni = "ID,Comune,CodiceISTAT,Provincia,Latitudine,Longitudine,Capoluogo\n"
               "1,L'Aquila,066049,1,42.354,13.392,1\n"
               "2,\"Castello, Alto\",067900,3,42.3500,13.4000,0\n"
               "3,Cagliari,092009,2,39.2238,9.1217,1\n"
               "4,Senzaluogo,066901,1,,,0\n";
    // The first node has exactly the coordinates of L'Aquila and the next four surround it. Node
    // 9999 is far from them all, and no node is near Cagliari.
    f.grid = gridCsv({{27000, 42.354, 13.392, 2.61},
                      {27001, 42.40, 13.45, 2.40},
                      {27002, 42.30, 13.35, 2.50},
                      {27003, 42.30, 13.45, 2.20},
                      {27004, 42.40, 13.33, 2.70},
                      {9999, 46.5, 11.0, 0.50}});
    return f;
}

// Group A has the same values for every period, while those of group D change with the step, so a
// mix-up of periods shows only in D. Its ag follows the rule of the grid: 0.988 at step 0, 2.47 at
// step 6. The islands field of D holds two names, separated by a semicolon.
std::string DataFixture::islandsCsv()
{
    static const int periods[] = {30, 50, 72, 101, 140, 201, 475, 975, 2475};
    std::string csv = "group,islands,TR,ag,F0,Tc\n";
    char buffer[128];
    for (const int tr : periods) {
        std::snprintf(buffer, sizeof buffer, "A,Quadra,%d,0.5,2.88,0.34\n", tr);
        csv += buffer;
    }
    for (int t = 0; t < 9; ++t) {
        std::snprintf(buffer, sizeof buffer, "D,\"Tonda; Altra\",%d,%.6g,%.6g,%.6g\n", periods[t],
                      2.47 * (1 + 0.25 * t) / 2.5, 2.50 + 0.02 * t, 0.30 + 0.01 * t);
        csv += buffer;
    }
    return csv;
}

DataFixture DataFixture::withIslands()
{
    DataFixture f = small();
    f.islands = islandsCsv();
    // Every ring ends by repeating its first point. Quadra has two rings, a square and a triangle
    // east of it, so one island can consist of separate pieces. Altra, named in group D, has no
    // outline here.
    f.islandOutlines = "group,island,ring,lon,lat\n"
                       "A,Quadra,1,10.0,40.0\n"
                       "A,Quadra,1,10.1,40.0\n"
                       "A,Quadra,1,10.1,40.1\n"
                       "A,Quadra,1,10.0,40.1\n"
                       "A,Quadra,1,10.0,40.0\n"
                       "A,Quadra,2,10.2,40.0\n"
                       "A,Quadra,2,10.25,40.0\n"
                       "A,Quadra,2,10.25,40.05\n"
                       "A,Quadra,2,10.2,40.0\n"
                       "D,Tonda,1,13.6,42.3\n"
                       "D,Tonda,1,13.7,42.3\n"
                       "D,Tonda,1,13.7,42.4\n"
                       "D,Tonda,1,13.6,42.4\n"
                       "D,Tonda,1,13.6,42.3\n";
    // Neither code occurs in the municipalities of small(). The quoted note tests a comma inside
    // the last field.
    f.islandComuni = "group,island,CodiceISTAT,Comune,Sigla,note\n"
                     "A,Quadra,092900,Quadrella,CA,\n"
                     "D,Tonda,066902,Tondella,AQ,\"on the east side, the only one\"\n";
    return f;
}

void DataFixture::writeTo(const std::filesystem::path& folder) const
{
    writeFile(folder / "regions.csv", regions);
    writeFile(folder / "provinces.csv", provinces);
    writeFile(folder / "comuni.csv", comuni);
    writeFile(folder / "grid.csv", grid);
    // Island files are written only when they have text, so a set from small() adds none. One
    // already in the folder from an earlier call is left as it is.
    const std::pair<const char*, const std::string*> islandFiles[] = {
        {"islands.csv", &islands},
        {"island_outlines.csv", &islandOutlines},
        {"island_comuni.csv", &islandComuni}};
    for (const auto& [name, text] : islandFiles) {
        if (!text->empty()) {
            writeFile(folder / name, *text);
        }
    }
}

// The folder is fixed at compile time by a macro, not looked up when the tests run.
std::filesystem::path programFolder()
{
    return VELMARO_PROGRAM_DIR;
}

// The CSV files and the database share the folder, which must exist. If the build fails, the
// program's error text goes to the test's own output and the path returned is empty.
std::filesystem::path buildDatabase(const std::filesystem::path& folder, const DataFixture& data)
{
    data.writeTo(folder);
    const std::filesystem::path database = folder / "Database.mdb";
    const RunResult run =
        runProgram("velmaro-db", {"build", "--data", folder.string(), "--out", database.string()});
    if (run.exitCode != 0) {
        std::fprintf(stderr, "%s", run.err.c_str());
        return {};
    }
    return database;
}

RunResult runProgram(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::optional<std::string>& input)
{
    return runExecutable(programFolder() / program, arguments, input);
}

// Files rather than pipes carry the streams: a child with much output cannot block on a full pipe,
// so the parent can wait for its end first and read afterwards. When standardOutput is given, the
// output goes to that file and result.out is not filled.
RunResult runExecutable(const std::filesystem::path& executablePath,
                        const std::vector<std::string>& arguments,
                        const std::optional<std::string>& input,
                        const std::filesystem::path& standardOutput)
{
    TempFolder io;
    const std::string inPath = (io.path() / "in").string();
    const std::string outPath =
        standardOutput.empty() ? (io.path() / "out").string() : standardOutput.string();
    const std::string errPath = (io.path() / "err").string();
    // Without input the child gets an empty file and meets the end at once, instead of waiting on
    // the test's own standard input.
    writeFile(inPath, input.value_or(std::string()));
    const std::string executable = executablePath.string();
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv, which must not change from here until execv.
    // The closing null pointer is how execv finds the end of the list.
    std::vector<char*> raw;
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);

    RunResult result;
    // Strings and pointers are all prepared before the fork, so the child only has to make system
    // calls.
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(executable.c_str(), raw.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process; 127 is the shell's code for a command not
        // found.
        _exit(127);
    }
    int status = 0;
    // Only a child that exited by itself sets the code. After a failed fork or an end by signal,
    // exitCode keeps its initial value.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    if (standardOutput.empty()) {
        result.out = readFile(outPath);
    }
    result.err = readFile(errPath);
    return result;
}

// Gives each cell as text, with its storage type at the same row and column of types. A database
// that does not open or a statement that does not compile gives no rows, just like a query that
// finds nothing.
QueryResult query(const std::filesystem::path& database, const std::string& sql)
{
    QueryResult result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            std::vector<std::string> types;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // The type first: reading a value as text may convert it.
                const int type = sqlite3_column_type(statement, c);
                const unsigned char* text = sqlite3_column_text(statement, c);
                // A null cell and the text NULL look alike here; only the entry in types tells
                // them apart.
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
                switch (type) {
                case SQLITE_INTEGER:
                    types.emplace_back("integer");
                    break;
                case SQLITE_FLOAT:
                    types.emplace_back("real");
                    break;
                case SQLITE_TEXT:
                    types.emplace_back("text");
                    break;
                default:
                    types.emplace_back("null");
                    break;
                }
            }
            result.rows.push_back(std::move(row));
            result.types.push_back(std::move(types));
        }
    }
    // The statement must go before the connection, which SQLite will not close while one is left.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// Runs every statement in sql up to the first that fails. The open flags do not include creation,
// so a missing database gives false and not a new file.
bool execute(const std::filesystem::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    const bool opened =
        sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK;
    const bool done =
        opened && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

} // namespace velmaro::tools::testing
