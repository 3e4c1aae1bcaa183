// velmaro-db run as a program on small data folders written by the tests, and on the real data.
#include "tests/tools/ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace velmaro::tools::testing {
namespace {

namespace fs = std::filesystem;

RunResult build(const fs::path& data, const fs::path& out)
{
    return runProgram("velmaro-db", {"build", "--data", data.string(), "--out", out.string()});
}

// `text` with its 1-based line `line` replaced by `replacement`, or taken out when that is empty.
std::string withLine(const std::string& text, std::size_t line, const std::string& replacement)
{
    // The text must have at least `line` lines, each ended by '\n'. A find that fails gives npos,
    // and npos + 1 wraps to 0, which would silently move the cut back to the start of the text.
    std::size_t begin = 0;
    for (std::size_t l = 1; l < line; ++l) {
        begin = text.find('\n', begin) + 1;
    }
    // One past the line end, so taking a line out removes its '\n' too and leaves no empty line
    // behind.
    const std::size_t end = text.find('\n', begin) + 1;
    return text.substr(0, begin) + (replacement.empty() ? "" : replacement + "\n")
           + text.substr(end);
}

// Sorted, because a directory_iterator gives the entries in no specified order and the callers
// compare whole lists.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DatabaseBuilder, WritesTheFourTablesInFileOrder)
{
    TempFolder folder;
    DataFixture::small().writeTo(folder.path());
    const fs::path db = folder.path() / "Database.mdb";
    const RunResult run = build(folder.path(), db);
    // A failed build may leave no database to query, so the test stops here and shows the
    // program's message.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // "ID" is the row number, "Codice" the node ID; ag stays in tenths of g as written.
    const QueryResult grid =
        query(db, "SELECT \"ID\", \"Codice\", \"Latitudine\", \"Longitudine\", "
                  "\"TR30 Ag\", \"TR475 Ag\", \"TR475 F0\", \"TR2475 Tc\" "
                  "FROM \"Tabella mappatura sismica\" ORDER BY rowid");
    ASSERT_EQ(grid.rows.size(), 6U);
    EXPECT_EQ(grid.rows[0], (std::vector<std::string>{"1", "27000", "42.354", "13.392", "1.044",
                                                      "2.61", "2.36", "0.41"}));
    EXPECT_EQ(grid.rows[5][0], "6");
    // 9999 is less than the 27000 of the first row and still comes last: the rows keep the file's
    // order and are not sorted by code.
    EXPECT_EQ(grid.rows[5][1], "9999");
    // The stored types are checked apart from the values, since a number kept as text could read
    // the same in the row.
    EXPECT_EQ(grid.types[0], (std::vector<std::string>{"integer", "integer", "real", "real", "real",
                                                       "real", "real", "real"}));

    // The catalogue's coordinates and region numbers are texts, exactly as written.
    const QueryResult comuni = query(db, "SELECT \"ID\", \"Comune\", \"Latitudine\", "
                                         "\"Longitudine\", \"Provincia\" FROM \"Tabella comuni\" "
                                         "ORDER BY rowid");
    ASSERT_EQ(comuni.rows.size(), 4U);
    // The trailing zeros of "42.3500" would be lost if the coordinate went through a number. The
    // comma in the name shows that a quoted field stays one field.
    EXPECT_EQ(comuni.rows[1],
              (std::vector<std::string>{"2", "Castello, Alto", "42.3500", "13.4000", "3"}));
    EXPECT_EQ(comuni.types[1],
              (std::vector<std::string>{"integer", "text", "text", "text", "integer"}));
    EXPECT_EQ(comuni.rows[3][2], "") << "a municipality without coordinates keeps empty texts";

    const QueryResult provinces = query(db, "SELECT \"ID\", \"Provincia\", \"Sigla\", \"Regione\" "
                                            "FROM \"Tabella province\" ORDER BY rowid");
    ASSERT_EQ(provinces.rows.size(), 3U);
    EXPECT_EQ(provinces.rows[2], (std::vector<std::string>{"3", "Teramo", "TE", "1"}));
    EXPECT_EQ(provinces.types[2][3], "text");

    const QueryResult regions =
        query(db, "SELECT \"ID\", \"Regione\" FROM \"Tabella regioni\" ORDER BY rowid");
    EXPECT_EQ(regions.rows,
              (std::vector<std::vector<std::string>>{{"1", "Abruzzo"}, {"2", "Sardegna"}}));

    // The engine looks points up by "Codice".
    const QueryResult plan =
        query(db, "EXPLAIN QUERY PLAN SELECT * FROM \"Tabella mappatura sismica\" "
                  "WHERE \"Codice\" = 27003");
    ASSERT_FALSE(plan.rows.empty());
    // The last column of SQLite's query plan is the readable detail. Without an index on "Codice"
    // it would tell of a scan of the table. SELECT * asks for columns outside the index, so the
    // text to look for is "USING INDEX" and not "USING COVERING INDEX".
    EXPECT_NE(plan.rows[0].back().find("USING INDEX"), std::string::npos) << plan.rows[0].back();

    // The full listing is compared, so a leftover of any name fails the test, not just one with a
    // known extension.
    EXPECT_EQ(entriesOf(folder.path()),
              (std::vector<std::string>{"Database.mdb", "comuni.csv", "grid.csv", "provinces.csv",
                                        "regions.csv"}))
        << "no temporary file is left beside the database";
}

TEST(DatabaseBuilder, AddsTheCoastlineWhenItsFileIsThere)
{
    struct Case
    {
        const char* label;
        const char* coast; // nullptr: no file
        int exitCode;
        // Holds the table's rows when exitCode is 0 and a part of the error message otherwise. The
        // first case has neither: it only checks that the table is absent.
        const char* rows; // the table's rows, or the start of the message
    };
    const Case cases[] = {
        {"no file: no table, the rest is built", nullptr, 0, ""},
        {"two lines in file order", "ring,lon,lat\n1,7.5,43.7\n1,7.6,43.8\n3,8.1,39.0\n", 0,
         "1,1,7.5,43.7;2,1,7.6,43.8;3,3,8.1,39.0;"},
        {"a position that is not a number", "ring,lon,lat\n1,7.5,north\n", 1, "coast_italy.csv:2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        DataFixture::small().writeTo(folder.path());
        if (c.coast != nullptr) {
            writeFile(folder.path() / "coast_italy.csv", c.coast);
        }
        const fs::path db = folder.path() / "Database.mdb";
        const RunResult run = build(folder.path(), db);
        // An ASSERT returns from the whole test, so a wrong exit code in one case also ends the
        // cases after it.
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != 0) {
            EXPECT_NE(run.err.find(c.rows), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(db));
            continue;
        }
        // The table is counted in sqlite_master and not selected from, because a SELECT on a table
        // that does not exist is an error in SQLite.
        const QueryResult tables =
            query(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Tabella costa'");
        EXPECT_EQ(tables.rows.at(0).at(0), c.coast == nullptr ? "0" : "1");
        if (c.coast != nullptr) {
            const QueryResult rows =
                query(db, "SELECT \"ID\", \"Anello\", \"Longitudine\", "
                          "\"Latitudine\" FROM \"Tabella costa\" ORDER BY rowid");
            // Flattens the rows to one string, with commas between columns and a semicolon after
            // each row. The second point becomes "2,1,7.6,43.8;": "ID" goes on counting within a
            // ring, while "Anello" keeps the file's ring number, which may jump from 1 to 3.
            std::string joined;
            for (const auto& row : rows.rows) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    joined += row[i] + (i + 1 < row.size() ? "," : ";");
                }
            }
            EXPECT_EQ(joined, c.rows);
        }
    }
}

TEST(DatabaseBuilder, KeepsDuplicateCodesAndRowOrder)
{
    TempFolder folder;
    DataFixture data = DataFixture::small();
    // Not sorted by code, and one code twice: both rows stay where they are.
    data.grid = DataFixture::gridCsv(
        {{500, 42.0, 13.0, 1.0}, {100, 42.1, 13.1, 2.0}, {500, 42.2, 13.2, 3.0}});
    data.writeTo(folder.path());
    const fs::path db = folder.path() / "Database.mdb";
    ASSERT_EQ(build(folder.path(), db).exitCode, 0);
    const QueryResult grid = query(db, "SELECT \"ID\", \"Codice\", \"TR475 Ag\" FROM "
                                       "\"Tabella mappatura sismica\" ORDER BY rowid");
    // "ID" follows the row's place and "Codice" may repeat, so the index on "Codice" must not be a
    // unique one: with it the second 500 would be refused and the build would fail.
    EXPECT_EQ(grid.rows, (std::vector<std::vector<std::string>>{
                             {"1", "500", "1.0"}, {"2", "100", "2.0"}, {"3", "500", "3.0"}}));
}

TEST(DatabaseBuilder, AcceptsCrlfQuotesAndAByteOrderMark)
{
    TempFolder folder;
    DataFixture data = DataFixture::small();
    // The byte order mark stands right before "ID". If it were kept as part of the first header
    // field, the column "ID" would not be found. The doubled quote in the last row stands for a
    // single one.
    data.regions = "\xEF\xBB\xBFID,Regione\r\n1,\"Abruzzo\"\r\n2,\"Sar\"\"degna\"\r\n";
    data.writeTo(folder.path());
    const fs::path db = folder.path() / "Database.mdb";
    const RunResult run = build(folder.path(), db);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(query(db, "SELECT \"ID\", \"Regione\" FROM \"Tabella regioni\"").rows,
              (std::vector<std::vector<std::string>>{{"1", "Abruzzo"}, {"2", "Sar\"degna"}}));
}

// Each bad input names the file, the line and the column, ends with status 1 and leaves no
// database file behind, not even a half-written one.
TEST(DatabaseBuilder, BadInputIsReportedWithFileLineAndColumn)
{
    struct Case
    {
        const char* label;
        // Pointer to the DataFixture member that the case replaces, so one table can spoil any of
        // the input files while the others stay valid.
        std::string DataFixture::*file;
        // A file that exists but has no header is therefore written as "\n" in the "empty file"
        // case: the reader skips the blank line and finds no record.
        std::string content;  // empty: the file is removed
        std::string expected; // the end of the one-line message after the folder
    };
    const std::string regionsHeader = "ID,Regione\n";
    // The bad value is the fourth field, and "1,13,42," takes eight characters, so the error is
    // expected at column 9.
    std::string nonNumericGrid = DataFixture::gridCsv({}) + "1,13,42,abc";
    // Adds 26 fields to the four above. The row must have the full 30, or it would be refused for
    // its length before the value "abc" counts.
    for (int field = 4; field < 30; ++field) {
        nonNumericGrid += ",1";
    }
    nonNumericGrid += "\n";
    const Case cases[] = {
        {"missing file", &DataFixture::provinces, "", "provinces.csv: file not found"},
        {"missing column", &DataFixture::regions, "ID,Nome\n1,Abruzzo\n",
         "regions.csv:1:8: missing column \"Regione\""},
        {"non-numeric grid value", &DataFixture::grid, nonNumericGrid,
         "grid.csv:2:9: column \"ag30\": \"abc\" is not a number"},
        // A control character in the value must not break the message's single line.
        {"tab in a number", &DataFixture::regions, "ID,Regione\n1\t,Abruzzo\n",
         "regions.csv:2:1: column \"ID\": \"1\\x09\" is not a whole number"},
        {"decimal comma in a coordinate", &DataFixture::comuni,
         "ID,Comune,Provincia,Latitudine,Longitudine\n1,L'Aquila,1,\"42,354\",13.392\n",
         "comuni.csv:2:14: column \"Latitudine\": \"42,354\" is not a number with \".\" as "
         "decimal mark"},
        {"short row", &DataFixture::regions, regionsHeader + "1,Abruzzo\n2\n",
         "regions.csv:3:2: row has 1 fields, the header has 2"},
        {"long row", &DataFixture::regions, regionsHeader + "1,Abruzzo,x\n",
         "regions.csv:2:11: row has 3 fields, the header has 2"},
        {"IDs not the row numbers", &DataFixture::regions, regionsHeader + "1,Abruzzo\n3,Lazio\n",
         "regions.csv:3:1: column \"ID\": \"3\" in data row 2: the IDs must be the row numbers "
         "1, 2, 3 …"},
        {"province of a missing region", &DataFixture::provinces,
         "ID,Provincia,Sigla,Regione\n1,L'Aquila,AQ,7\n",
         "provinces.csv:2:15: column \"Regione\": \"7\" is not a row number of the table it "
         "refers to (1..2)"},
        {"quoted field left open", &DataFixture::regions, regionsHeader + "1,\"Abruzzo\n",
         "regions.csv:2:3: quoted field is not closed"},
        {"text that is not UTF-8", &DataFixture::regions, regionsHeader + "1,Abr\xE9zzo\n",
         "regions.csv:2:6: text is not UTF-8"},
        {"empty file", &DataFixture::comuni, "\n",
         "comuni.csv:1:1: the file is empty; a header line is needed"},
        {"ring whose last point is not its first", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 15, "D,Tonda,1,13.6,42.31"),
         "island_outlines.csv:15:11: ring 1 of \"Tonda\" is not closed: its last point must "
         "repeat its first"},
        // The ring ends where the next one begins: the message names its last row.
        {"ring without its closing point", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 6, ""),
         "island_outlines.csv:5:12: ring 1 of \"Quadra\" is not closed: its last point must "
         "repeat its first"},
        {"ring of three points", &DataFixture::islandOutlines,
         "group,island,ring,lon,lat\nA,Quadra,1,10,40\nA,Quadra,1,10.1,40\nA,Quadra,1,10,40\n",
         "island_outlines.csv:4:12: ring 1 of \"Quadra\" has 3 points; a closed ring needs at "
         "least 4"},
        {"non-numeric coordinate", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 3, "A,Quadra,1,10.1,4O.0"),
         "island_outlines.csv:3:17: column \"lat\": \"4O.0\" is not a number"},
        {"coordinate out of range", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 3, "A,Quadra,1,190.1,40.0"),
         "island_outlines.csv:3:12: column \"lon\": \"190.1\" is out of range"},
        {"group not in the islands' table", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 11, "C,Tonda,1,13.7,42.3"),
         "island_outlines.csv:11:1: column \"group\": \"C\" is not a group of islands.csv"},
        {"island in two groups", &DataFixture::islandOutlines,
         withLine(DataFixture::withIslands().islandOutlines, 7, "D,Quadra,2,10.25,40.0"),
         "island_outlines.csv:7:1: island \"Quadra\" is in group \"A\" on earlier lines"},
        {"ring split by another", &DataFixture::islandOutlines,
         DataFixture::withIslands().islandOutlines + "A,Quadra,1,10.0,40.0\n",
         "island_outlines.csv:16:10: ring 1 of \"Quadra\" goes on after other rows; a ring's "
         "rows must follow each other"},
        {"group without one of the periods", &DataFixture::islands,
         withLine(DataFixture::islandsCsv(), 18, ""), "islands.csv:11:1: group \"D\" lacks TR 975"},
        {"period given twice", &DataFixture::islands,
         withLine(DataFixture::islandsCsv(), 3, "A,Quadra,30,0.5,2.88,0.34"),
         "islands.csv:3:10: group \"A\" gives TR 30 twice"},
        {"period not tabulated", &DataFixture::islands,
         withLine(DataFixture::islandsCsv(), 3, "A,Quadra,49,0.5,2.88,0.34"),
         "islands.csv:3:10: column \"TR\": 49 is not one of the periods 30, 50, 72, 101, 140, "
         "201, 475, 975, 2475"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        DataFixture data = DataFixture::withIslands();
        data.*c.file = c.content;
        data.writeTo(folder.path());
        // The name of the file to remove is the part of the expected message before its first
        // colon, "provinces.csv" for the missing file. The call does no harm if the file was never
        // written, since fs::remove then just returns false.
        if (c.content.empty()) {
            fs::remove(folder.path() / std::string(c.expected.substr(0, c.expected.find(':'))));
        }
        // The output gets a folder of its own, so that the emptiness check below also catches a
        // temporary file. The folder is made beforehand because the program fails when it does not
        // exist.
        const fs::path out = folder.path() / "out" / "Database.mdb";
        fs::create_directory(out.parent_path());
        const RunResult run = build(folder.path(), out);
        EXPECT_EQ(run.exitCode, 1);
        // The whole of stderr is compared, so a second line or any extra text fails too. Appending
        // with / only adds a separator and leaves the message after the file name as it is.
        const std::string expected = "velmaro-db: " + (folder.path() / c.expected).string() + "\n";
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(fs::is_empty(out.parent_path())) << "nothing is left in the output folder";
    }
}

TEST(DatabaseBuilder, FailureLeavesAnExistingDatabaseUntouched)
{
    TempFolder folder;
    DataFixture data = DataFixture::small();
    data.writeTo(folder.path());
    const fs::path db = folder.path() / "Database.mdb";
    ASSERT_EQ(build(folder.path(), db).exitCode, 0);
    // The bytes of a good build, taken before the input is spoiled, to compare with after the
    // failed one.
    const std::string before = readFile(db);

    data.grid += "1,2\n";
    data.writeTo(folder.path());
    const RunResult run = build(folder.path(), db);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("grid.csv:8:"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(db), before);
    // Work on a new database must not leave its temporary file beside the old one.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(DatabaseBuilder, UnwritableOutputFails)
{
    TempFolder folder;
    DataFixture::small().writeTo(folder.path());
    // Must exist as a folder before the run: it is the first case's output path, and the last
    // check makes sure it was not removed or replaced.
    fs::create_directory(folder.path() / "folder.mdb");
    const struct
    {
        const char* label;
        fs::path out;
    } cases[] = {
        {"a folder where the file should be", folder.path() / "folder.mdb"},
        {"a path under a regular file", folder.path() / "grid.csv" / "Database.mdb"},
        {"a folder that does not exist", folder.path() / "nowhere" / "Database.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = build(folder.path(), c.out);
        EXPECT_EQ(run.exitCode, 1);
        // The message must name the output path and not an input file, and it must be a single
        // line, which the count of line ends checks.
        EXPECT_NE(run.err.find(c.out.string()), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(fs::is_directory(folder.path() / "folder.mdb"));
}

// Status 2 is for a wrong command line, while faults in the data or the output give 1, so a script
// can tell them apart.
TEST(DatabaseBuilder, BadArgumentsExitWithTwo)
{
    // Each case has one fault to report, except the one that ends in "--data": there --out is
    // absent as well, and the option without its value is the one named.
    const struct
    {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{}, "the command \"build\" is missing"},
        {{"build", "--out", "x.mdb"}, "--data DIR is missing"},
        {{"build", "--data", "."}, "--out FILE is missing"},
        {{"build", "--data"}, "--data needs a value"},
        {{"build", "--data", ".", "--out", "x", "--fast"}, "unknown argument \"--fast\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const RunResult run = runProgram("velmaro-db", c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, std::string("velmaro-db: ") + c.reason + " (see velmaro-db --help)\n");
    }
    // Help that was asked for is a success: status 0, with the text on stdout and not on stderr.
    const RunResult help = runProgram("velmaro-db", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("velmaro-db build --data DIR --out FILE"), std::string::npos);
}

// The island tables come after the four others, which keep their order and content.
TEST(DatabaseBuilder, WritesTheIslandTablesAfterTheOthers)
{
    TempFolder folder;
    DataFixture::withIslands().writeTo(folder.path());
    const fs::path db = folder.path() / "Database.mdb";
    const RunResult run = build(folder.path(), db);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "") << "no note when every island file is there";
    // Rows enter sqlite_master as tables are created, so the order by rowid is the order of
    // creation. The fixture has no coastline file, hence no "Tabella costa" in the list.
    const QueryResult tables =
        query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    EXPECT_EQ(tables.rows, (std::vector<std::vector<std::string>>{{"Tabella regioni"},
                                                                  {"Tabella province"},
                                                                  {"Tabella comuni"},
                                                                  {"Tabella mappatura sismica"},
                                                                  {"Tabella isole"},
                                                                  {"Tabella contorni isole"},
                                                                  {"Tabella comuni isole"}}));
    const QueryResult values = query(db, "SELECT \"Gruppo\", \"Isole\", \"TR\", \"Ag\", "
                                         "\"F0\", \"Tc\" FROM \"Tabella isole\" ORDER BY rowid");
    ASSERT_EQ(values.rows.size(), 18U);
    // Two groups of nine periods make 18 rows. Index 15 is the seventh period of the second group:
    // 9 rows of A, then 30, 50, 72, 101, 140, 201 and 475 of D. "Tonda; Altra" is one text that
    // names both islands of the group.
    EXPECT_EQ(values.rows[15],
              (std::vector<std::string>{"D", "Tonda; Altra", "475", "2.47", "2.62", "0.36"}));
    EXPECT_EQ(values.types[15],
              (std::vector<std::string>{"text", "text", "integer", "real", "real", "real"}));
    const QueryResult outline =
        query(db, "SELECT \"Gruppo\", \"Isola\", \"Anello\", \"Longitudine\", \"Latitudine\" "
                  "FROM \"Tabella contorni isole\" ORDER BY rowid");
    ASSERT_EQ(outline.rows.size(), 14U);
    EXPECT_EQ(outline.rows[7], (std::vector<std::string>{"A", "Quadra", "2", "10.25", "40.05"}));
    const QueryResult comuni = query(db, "SELECT \"CodiceISTAT\", \"Comune\", \"Nota\" FROM "
                                         "\"Tabella comuni isole\" ORDER BY rowid");
    // The codes keep their leading zero, which a column of integers would lose. The note with a
    // comma in it comes back as one field.
    EXPECT_EQ(comuni.rows, (std::vector<std::vector<std::string>>{
                               {"092900", "Quadrella", ""},
                               {"066902", "Tondella", "on the east side, the only one"}}));
}

// Missing island files are no failure: a note says what is left out and the rest is built.
TEST(DatabaseBuilder, MissingIslandFilesGiveANote)
{
    struct Case
    {
        const char* label;
        // Members to empty before the fixture is written. An emptied island file then counts as
        // not found.
        std::vector<std::string DataFixture::*> removed;
        // "DIR" holds the place of the data folder, whose path is known only once the case has
        // made its temporary folder.
        std::string note; // after "velmaro-db: note: "
        int islandTables;
    };
    const std::string noTables = "the database has no island tables, so sites on the minor "
                                 "islands take the grid's values";
    // Values and outlines are needed together: when either is missing no island table is written,
    // not even the one for the comuni, although its file is there. A missing list of comuni costs
    // just its own table, so two remain.
    const Case cases[] = {
        {"none of them",
         {&DataFixture::islands, &DataFixture::islandOutlines, &DataFixture::islandComuni},
         "islands.csv, island_outlines.csv, island_comuni.csv not found in DIR: " + noTables,
         0},
        {"the outlines",
         {&DataFixture::islandOutlines},
         "island_outlines.csv not found in DIR: " + noTables,
         0},
        {"the values", {&DataFixture::islands}, "islands.csv not found in DIR: " + noTables, 0},
        {"the list of comuni",
         {&DataFixture::islandComuni},
         "island_comuni.csv not found in DIR: the list of the comuni on the islands is left out",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        DataFixture data = DataFixture::withIslands();
        for (std::string DataFixture::*file : c.removed) {
            (data.*file).clear();
        }
        data.writeTo(folder.path());
        const fs::path db = folder.path() / "Database.mdb";
        const RunResult run = build(folder.path(), db);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string note = c.note;
        // Only the first "DIR" is replaced, and it must be there: with no match find gives npos
        // and replace throws std::out_of_range.
        note.replace(note.find("DIR"), 3, folder.path().string());
        // The note goes to stdout and stderr stays empty, because the build has succeeded.
        EXPECT_EQ(run.out, "velmaro-db: note: " + note + "\n");
        EXPECT_EQ(run.err, "");
        const QueryResult tables =
            query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        // The four base tables are always expected; the case adds its island tables, so the third
        // of them missing gives "6".
        EXPECT_EQ(tables.rows.at(0).at(0), std::to_string(4 + c.islandTables));
    }
}

TEST(DatabaseBuilder, BuildsTheRealData)
{
    const fs::path data = VELMARO_TEST_DATA_DIR;
    // The real data is optional: without its grid the test is skipped and not failed.
    if (!fs::is_regular_file(data / "grid.csv")) {
        GTEST_SKIP() << "no real data in " << data;
    }
    TempFolder folder;
    const fs::path db = folder.path() / "Database.mdb";
    const RunResult run = build(data, db);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One row of scalar subqueries, so a single comparison covers all the counts. The last one
    // counts grid rows whose "ID" differs from their place in the table and must be 0.
    const QueryResult counts = query(
        db,
        "SELECT (SELECT count(*) FROM \"Tabella mappatura sismica\"), "
        "(SELECT count(*) FROM \"Tabella regioni\"), (SELECT count(*) FROM \"Tabella province\"), "
        "(SELECT count(*) FROM \"Tabella comuni\"), "
        "(SELECT count(*) FROM \"Tabella mappatura sismica\" WHERE \"ID\" <> rowid)");
    EXPECT_EQ(counts.rows.at(0), (std::vector<std::string>{"10751", "20", "107", "7896", "0"}));
    // The island files are optional in the real data too. The 45 rows of values are the 5 groups
    // times the nine periods.
    if (fs::is_regular_file(data / "island_outlines.csv")) {
        const QueryResult islands =
            query(db, "SELECT (SELECT count(*) FROM \"Tabella isole\"), (SELECT count(*) FROM "
                      "\"Tabella contorni isole\"), (SELECT count(*) FROM \"Tabella comuni "
                      "isole\"), (SELECT count(DISTINCT \"Gruppo\") FROM \"Tabella isole\")");
        EXPECT_EQ(islands.rows.at(0), (std::vector<std::string>{"45", "8904", "397", "5"}));
    }
    // The first node of the official table, and L'Aquila as the catalogue gives it.
    const QueryResult first = query(db, "SELECT \"Codice\", \"Latitudine\", \"Longitudine\", "
                                        "\"TR30 Ag\", \"TR2475 Tc\" FROM \"Tabella mappatura "
                                        "sismica\" WHERE \"ID\" = 1");
    EXPECT_EQ(first.rows.at(0),
              (std::vector<std::string>{"13111", "45.13446", "6.544813", "0.26297", "0.28556"}));
    // Follows the links from comune to province to region, which are row numbers and not names.
    // One wrong number would give another province or no row at all. "Regione" in the provinces'
    // table is a text, and the join must still match it with the region's "ID". The doubled quote
    // in 'L''Aquila' is SQL's way to write an apostrophe.
    const QueryResult aquila = query(db, "SELECT c.\"Latitudine\", c.\"Longitudine\", p.\"Sigla\", "
                                         "r.\"Regione\" FROM \"Tabella comuni\" c JOIN \"Tabella "
                                         "province\" p ON p.\"ID\" = c.\"Provincia\" JOIN "
                                         "\"Tabella regioni\" r ON r.\"ID\" = p.\"Regione\" "
                                         "WHERE c.\"Comune\" = 'L''Aquila'");
    // Exactly one row: none would mean a broken link, and more than one a repeated comune or "ID".
    // It also guards the rows[0] below.
    ASSERT_EQ(aquila.rows.size(), 1U);
    EXPECT_EQ(aquila.rows[0][2], "AQ");
    EXPECT_EQ(aquila.rows[0][3], "Abruzzo");
}

} // namespace
} // namespace velmaro::tools::testing
