// velmaro-cli run as a program against a fixture database built by velmaro-db, and against the
// real data when it is there.
#include "common/PathText.h"
#include "tests/tools/ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/dbbuild/CsvReader.h"

namespace velmaro::tools::testing {
namespace {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;

// The result lines of a CSV output, by key; a parse failure makes the result empty.
std::vector<Row> csvRows(const std::string& text)
{
    // The text is parsed with the project's own CsvReader, so quoted commas, doubled quotes and
    // line ends inside quotes are undone before a test compares anything.
    std::stringbuf input(text);
    CsvReader reader(input);
    CsvRecord record;
    std::vector<std::string> keys;
    std::vector<Row> rows;
    // The flag is true for the first record, which supplies the keys. The continue below still
    // runs the loop's step, so the second record is already a result. The loop has no condition of
    // its own: it ends at the end of the text or at a parse error.
    for (bool header = true;; header = false) {
        auto more = reader.next(record);
        // ADD_FAILURE marks the test as failed but does not leave the function, which a fatal
        // assertion could not do here because a value is returned. The empty result then stops
        // callers at their check of the row count.
        if (!more) {
            ADD_FAILURE() << more.error().detail;
            return {};
        }
        // A false value is the end of the text. Text without any record, or with a header alone,
        // therefore gives an empty list and no failure.
        if (!more.value()) {
            return rows;
        }
        if (header) {
            for (std::size_t i = 0; i < record.size(); ++i) {
                // The key is copied into a string of its own, because the same record object is
                // filled again by the next call of the reader.
                keys.emplace_back(record[i]);
            }
            continue;
        }
        // A line of the wrong width fails the test but is still stored as far as it goes. The loop
        // below is bounded by both sizes, so neither a short nor a long line reads past the end;
        // the keys a short line lacks are simply absent from the row.
        EXPECT_EQ(record.size(), keys.size());
        Row row;
        for (std::size_t i = 0; i < record.size() && i < keys.size(); ++i) {
            row[keys[i]] = std::string(record[i]);
        }
        rows.push_back(std::move(row));
    }
}

// The keys and values of a result that a test states; the other keys are not compared.
void expectFields(const Row& row, const Row& expected)
{
    // Iterating over the expected fields leaves extra keys in the row unnoticed, so a test can
    // state just the columns it is about.
    for (const auto& [key, value] : expected) {
        const auto found = row.find(key);
        // A fatal assertion returns from this helper alone: it protects the dereference below, but
        // the calling test goes on with its next statement.
        ASSERT_NE(found, row.end()) << "no key " << key;
        EXPECT_EQ(found->second, value) << "key " << key;
    }
}

// GoogleTest makes a new fixture object for each test, so each one gets its own folder and its own
// database. That is what lets tests drop a column or update values in m_database without affecting
// the others.
class CliOnFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = buildDatabase(m_folder.path(), DataFixture::small());
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a
        // database path that is not empty.
        ASSERT_FALSE(m_database.empty());
    }

    // The arguments are taken by value, so a caller can reuse its list after the call. The
    // database option goes at the end, which means an option left without its value by a test is
    // followed by another option name and not by the end of the line.
    RunResult cli(std::vector<std::string> arguments,
                  const std::optional<std::string>& input = std::nullopt) const
    {
        arguments.push_back("--database");
        arguments.push_back(m_database.string());
        return runProgram("velmaro-cli", arguments, input);
    }

    TempFolder m_folder;
    fs::path m_database;
};

// The fixture's L'Aquila lies exactly on grid node 27000, so every limit state shows that node's
// tabulated values through the display rule.
TEST_F(CliOnFixture, MunicipalityOnAGridNodeGivesTheNodeValues)
{
    // No limit state is given, so the program answers with all four, in the order SLO, SLD, SLV,
    // SLC.
    const RunResult run =
        cli({"--comune", "L'Aquila (AQ)", "--vn", "50", "--cu", "II", "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<Row> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 4U);
    // These fields depend on the site and the choices, not on the limit state, so they must repeat
    // in each of the four rows. A one-site result has row number 0, while batch results count from
    // 1.
    const Row site{{"row", "0"},
                   {"comune", "L'Aquila (AQ)"},
                   {"lat", "42.354"},
                   {"lon", "13.392"},
                   {"province", "L'Aquila"},
                   {"region", "Abruzzo"},
                   {"vn", "50"},
                   {"cu", "II"},
                   {"VR", "50"},
                   {"nearest_id", "27000"},
                   {"nearest_lat", "42.354"},
                   {"nearest_lon", "13.392"},
                   {"distance_km", "0.000"},
                   {"error", ""}};
    // The return periods follow from TR = -VR / ln(1 - PVR) with VR 50: 81% gives 30.1, 63% gives
    // 50.3, 10% gives 474.6 and 5% gives 974.8, shown as 30, 50, 475 and 975.
    const Row perState[] = {
        {{"limit_state", "SLO"},
         {"PVR", "81%"},
         {"TR", "30"},
         {"ag_ms2", "1.023"},
         {"F0", "2.300"},
         {"Tc", "0.250"},
         {"ag_g", "0.104"}},
        {{"limit_state", "SLD"},
         {"PVR", "63%"},
         {"TR", "50"},
         {"ag_ms2", "1.279"},
         {"F0", "2.310"},
         {"Tc", "0.270"},
         {"ag_g", "0.130"}},
        {{"limit_state", "SLV"},
         {"PVR", "10%"},
         {"TR", "475"},
         {"ag_ms2", "2.559"},
         {"F0", "2.360"},
         {"Tc", "0.370"},
         {"ag_g", "0.261"}},
        {{"limit_state", "SLC"},
         {"PVR", "5%"},
         {"TR", "975"},
         {"ag_ms2", "2.815"},
         {"F0", "2.370"},
         {"Tc", "0.390"},
         {"ag_g", "0.287"}},
    };
    // The bound 4 is covered by the fatal size check above; without it a missing row would be read
    // out of range.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(perState[i].at("limit_state"));
        expectFields(rows[i], site);
        expectFields(rows[i], perState[i]);
    }
}

TEST_F(CliOnFixture, TheThreeFormatsCarryTheSameTexts)
{
    // The trailing zero of 42.3540 is there on purpose: it would vanish if the text were turned
    // into a number and printed again. No --vn is given, and the output shows 50 for it.
    const std::vector<std::string> site{"--lat",         "42.3540", "--lon", "13.392",
                                        "--limit-state", "SLV",     "--cu",  "I"};
    std::vector<std::string> jsonl = site;
    jsonl.insert(jsonl.end(), {"--format", "jsonl"});
    const RunResult json = cli(jsonl);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The typed text stays as typed; "I" is the item "I " of the class list.
    EXPECT_EQ(json.out,
              "{\"row\":0,\"comune\":\"\",\"lat\":\"42.3540\",\"lon\":\"13.392\",\"province\":\"\","
              "\"region\":\"\",\"datum\":\"ED50\",\"ed50_lat\":\"\",\"ed50_lon\":\"\","
              "\"vn\":\"50\",\"cu\":\"I \",\"limit_state\":\"SLV\",\"VR\":\"35\","
              "\"PVR\":\"10%\",\"TR\":\"332\",\"nearest_id\":\"27000\",\"nearest_lat\":\"42.354\","
              "\"nearest_lon\":\"13.392\",\"distance_km\":\"0.000\",\"ag_ms2\":\"2.449\","
              "\"F0\":\"2.355\",\"Tc\":\"0.361\",\"ag_g\":\"0.249\",\"source\":\"grid\","
              "\"island\":\"\",\"island_group\":\"\",\"note\":\"\"}\n");

    // The CSV output is compared by parsed fields and not as one text, so this part does not
    // depend on the column order or on where quotes are used.
    std::vector<std::string> csv = site;
    csv.insert(csv.end(), {"--format", "csv"});
    const std::vector<Row> rows = csvRows(cli(csv).out);
    ASSERT_EQ(rows.size(), 1U);
    expectFields(rows[0], {{"lat", "42.3540"},
                           {"cu", "I "},
                           {"TR", "332"},
                           {"ag_ms2", "2.449"},
                           {"F0", "2.355"},
                           {"Tc", "0.361"},
                           {"ag_g", "0.249"}});

    // Without --format a one-site call prints the table, so this is also the test of that default.
    const RunResult table = cli(site);
    ASSERT_EQ(table.exitCode, 0);
    std::istringstream lines(table.out);
    std::string header;
    std::string values;
    std::getline(lines, header);
    std::getline(lines, values);
    // The table starts with lat: the row number and the empty municipality do not get a column,
    // unlike in the JSON above.
    EXPECT_EQ(header.substr(0, 4), "lat ");
    EXPECT_NE(header.find("ag_ms2"), std::string::npos);
    EXPECT_EQ(header.find("comune"), std::string::npos) << "unused columns are left out";
    EXPECT_NE(values.find("42.3540"), std::string::npos);
    EXPECT_NE(values.find("2.449"), std::string::npos);
    // The last column must not be padded, so the line ends in a visible character.
    EXPECT_NE(values.back(), ' ');
}

TEST_F(CliOnFixture, SardegnaAndFarSitesFollowTheWindow)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> arguments;
        Row expected;
    };
    // The site (47, 5) has no node within 100 km. With the region Sardegna it still gets that
    // region's values; without it, VR, PVR and TR are filled, since they do not depend on the
    // place, while ag stays empty and the note says why. With nothing chosen, VR is 35 and the
    // nearest node is still found, but no period follows without a limit state. For VR 200 and
    // 10%, 200 / -ln(0.90) gives 1898.
    const Case cases[] = {
        // Far from every node: the nearest point stays empty, the values are the region's own.
        {"Sardegna by municipality",
         {"--comune", "Cagliari (CA)", "--limit-state", "SLD"},
         {{"region", "Sardegna"},
          {"TR", "50"},
          {"nearest_id", ""},
          {"distance_km", ""},
          {"ag_ms2", "0.230"},
          {"F0", "2.670"},
          {"Tc", "0.296"},
          {"ag_g", "0.023"}}},
        {"Sardegna typed with coordinates",
         {"--lat", "47", "--lon", "5", "--region", "Sardegna", "--limit-state", "SLD"},
         {{"region", "Sardegna"}, {"ag_ms2", "0.230"}}},
        {"far site elsewhere gives no values",
         {"--lat", "47", "--lon", "5", "--limit-state", "SLD"},
         {{"VR", "50"},
          {"PVR", "63%"},
          {"TR", "50"},
          {"nearest_id", ""},
          {"ag_ms2", ""},
          {"ag_g", ""},
          {"note", "Nessun nodo del reticolo entro 100 km: il sito è fuori dal territorio "
                   "coperto"}}},
        // A municipality without coordinates is the site (0, 0), with its province and region.
        {"municipality without coordinates",
         {"--comune", "Senzaluogo (AQ)", "--limit-state", "SLV"},
         {{"lat", ""},
          {"lon", ""},
          {"province", "L'Aquila"},
          {"region", "Abruzzo"},
          {"nearest_id", ""},
          {"ag_ms2", ""}}},
        {"nothing chosen in the lists",
         {"--lat", "42.354", "--lon", "13.392", "--vn", "", "--cu", "", "--limit-state", ""},
         {{"vn", ""},
          {"cu", ""},
          {"VR", "35"},
          {"PVR", ""},
          {"TR", ""},
          {"nearest_id", "27000"},
          {"ag_ms2", ""}}},
        {"a name with a comma",
         {"--comune", "Castello, Alto (TE)", "--vn", "100", "--cu", "IV", "--limit-state", "SLV"},
         {{"lat", "42.3500"},
          {"lon", "13.4000"},
          {"province", "Teramo"},
          {"VR", "200"},
          {"TR", "1898"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--format", "csv"});
        const RunResult run = cli(arguments);
        // A site without values is an answer and not an error, so the far sites must exit with 0
        // as well.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Row> rows = csvRows(run.out);
        // This fatal check protects rows[0] and ends the whole test, so the cases after a failing
        // one are not run.
        ASSERT_EQ(rows.size(), 1U);
        expectFields(rows[0], c.expected);
    }
}

TEST_F(CliOnFixture, ItalianAndDmsTextsGiveTheSiteAndBadTextsSayWhy)
{
    // The helper returns a value, so it cannot use fatal assertions. When there is not exactly one
    // row it returns an empty one, and expectFields then reports the first expected key as
    // missing.
    const auto slv = [this](const std::string& lat, const std::string& lon) {
        const RunResult run =
            cli({"--lat", lat, "--lon", lon, "--limit-state", "SLV", "--format", "csv"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Row> rows = csvRows(run.out);
        return rows.size() == 1 ? rows[0] : Row{};
    };
    const Row laquila{{"nearest_id", "27000"}, {"ag_ms2", "2.559"}, {"note", ""}};
    expectFields(slv("42,354", "13,392"), laquila);
    // Both texts are the fixture's node in degrees, minutes and seconds: 42 + 21/60 + 14.4/3600 =
    // 42.354 and 13 + 23/60 + 31.2/3600 = 13.392.
    expectFields(slv("42°21'14.4\"", "13 23 31.2 E"), {{"nearest_id", "27000"}, {"note", ""}});
    const Row invalid = slv("abc", "13,392");
    // The unreadable latitude is echoed as typed and costs the node and the values, but TR stays
    // 475 because it comes from VR and the limit state alone.
    expectFields(invalid, {{"lat", "abc"}, {"nearest_id", ""}, {"ag_ms2", ""}, {"TR", "475"}});
    // Asking rfind to search from position 0 makes it a test for the start of the text; the rest
    // of the message is left open.
    EXPECT_EQ(invalid.at("note").rfind("Coordinata non valida: la latitudine", 0), 0U)
        << invalid.at("note");
    expectFields(slv("42.354", "-200"),
                 {{"ag_ms2", ""},
                  {"note", "Coordinata non valida: la longitudine va da -180° a 180°, primi e "
                           "secondi sotto 60"}});
}

TEST_F(CliOnFixture, Wgs84CoordinatesAreConvertedAndNamed)
{
    const auto slv = [this](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--limit-state", "SLV", "--format", "csv"});
        const RunResult run = cli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Row> rows = csvRows(run.out);
        return rows.size() == 1 ? rows[0] : Row{};
    };
    // With the default datum nothing is converted: the ed50 columns stay empty and the distance to
    // the node is exactly zero. This is the baseline for the WGS84 rows below.
    const Row ed50 = slv({"--lat", "42.354", "--lon", "13.392"});
    expectFields(ed50, {{"datum", "ED50"}, {"ed50_lat", ""}, {"distance_km", "0.000"}});
    // The numbers of cs2cs for EPSG:1133 (see DatumTest), to six decimals.
    const Row wgs84 = slv({"--lat", "42.354", "--lon", "13.392", "--datum", "WGS84"});
    expectFields(wgs84, {{"lat", "42.354"},
                         {"datum", "WGS84"},
                         {"ed50_lat", "42.354973"},
                         {"ed50_lon", "13.392913"},
                         {"nearest_id", "27000"},
                         {"note", ""}});
    // The shift of about 0.00097 degrees in latitude and 0.00091 in longitude is roughly 0.13 km.
    // The nearest node is still 27000, but a distance of 0.000 would mean that the typed numbers
    // were used unconverted.
    EXPECT_NE(wgs84.at("distance_km"), "0.000");
    // A municipality's stored coordinates are converted as well.
    expectFields(slv({"--comune", "L'Aquila (AQ)", "--datum", "WGS84"}),
                 {{"lat", "42.354"}, {"ed50_lat", "42.354973"}});
    // Datum names are matched with their case, so the lower-case spelling is refused as a bad
    // argument and not taken for WGS84.
    const RunResult bad = cli({"--lat", "42", "--lon", "13", "--datum", "wgs84"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err.rfind("velmaro-cli: --datum \"wgs84\" is not ED50 or WGS84", 0), 0U);

    // A batch converts every row, as the one-site command does, whichever the decimal mark.
    const RunResult batch = cli(
        {"batch", "--datum", "WGS84", "--format", "csv"},
        "lat,lon,vn,cu,limit_state\n42.354,13.392,50,II,SLV\n\"42,354\",\"13,392\",50,II,SLV\n");
    // The second row's coordinates are quoted in the input because their decimal comma would
    // otherwise separate fields.
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const std::vector<Row> rows = csvRows(batch.out);
    ASSERT_EQ(rows.size(), 2U);
    // The expected distance and ag are taken from the one-site result above, so the two ways of
    // calling are held to the same texts and not to numbers written down twice.
    for (const Row& row : rows) {
        expectFields(row, {{"datum", "WGS84"},
                           {"ed50_lat", "42.354973"},
                           {"distance_km", wgs84.at("distance_km")},
                           {"ag_ms2", wgs84.at("ag_ms2")}});
    }
}

TEST_F(CliOnFixture, BadArgumentsExitWithTwoAndOneLine)
{
    // The cases cover a missing site, contradictory options, values outside their lists, repeated
    // and unknown options, and stray words. In the case with "--lat" alone, cli() puts
    // "--database" right after it, so the case also shows that an option name is not swallowed as
    // a value. In "SLV,slc" one wrong entry is enough to refuse the whole list, and the message
    // names that entry.
    const struct
    {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"--vn", "50"}, "no site: give --lat and --lon, or --comune"},
        {{"--lat", "42"}, "--lon is missing"},
        {{"--lat", "42", "--lon", "13", "--comune", "L'Aquila (AQ)"},
         "give either --comune or --lat and --lon, not both"},
        {{"--comune", "L'Aquila (AQ)", "--region", "Abruzzo"},
         "--region goes with --lat and --lon; a municipality brings its own"},
        {{"--lat", "42", "--lon", "13", "--vn", "20"}, "--vn \"20\" is not 10, 50 or 100"},
        {{"--lat", "42", "--lon", "13", "--cu", "V"}, "--cu \"V\" is not I, II, III or IV"},
        {{"--lat", "42", "--lon", "13", "--limit-state", "SLV,slc"},
         "--limit-state \"slc\" is not SLO, SLD, SLV or SLC"},
        {{"--lat", "42", "--lon", "13", "--format", "xml"},
         "--format \"xml\" is not table, csv or jsonl"},
        {{"--lat", "42", "--lon", "13", "--fast"}, "unknown option \"--fast\""},
        {{"--lat", "42", "--lon", "13", "--vn", "50", "--vn", "100"}, "--vn is given twice"},
        {{"--lat"}, "--lat needs a value"},
        {{"sito", "--lat", "42"}, "unknown command \"sito\""},
        {{"--comune", "Atlantide (XX)"}, "no municipality \"Atlantide (XX)\" in the catalogue"},
        {{"batch", "a.csv", "b.csv"}, "give one input file at most"},
        {{"batch", "--jobs", "0"}, "--jobs \"0\" is not a whole number from 1 to 256"},
        {{"batch", "--jobs", "2x"}, "--jobs \"2x\" is not a whole number from 1 to 256"},
        // Every command on one site takes options only; a stray word is named, not ignored.
        {{"--lat", "42", "--lon", "13", "extra"}, "unexpected \"extra\""},
        {{"spectrum", "--lat", "42", "--lon", "13", "extra"}, "unexpected \"extra\""},
        {{"report", "--lat", "42", "--lon", "13", "--out", "r.pdf", "extra"},
         "unexpected \"extra\""},
        {{"export", "--lat", "42", "--lon", "13", "--out", "e.xlsx", "extra"},
         "unexpected \"extra\""},
        {{"map", "--lat", "42", "--lon", "13", "--out", "m.png", "extra"}, "unexpected \"extra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const RunResult run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // The whole of stderr is compared, so a second line or a changed hint fails. The messages
        // about the database, tested further down, do not carry this hint.
        EXPECT_EQ(run.err, std::string("velmaro-cli: ") + c.reason + " (see velmaro-cli --help)\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliOnFixture, NegativeCoordinatesAreValues)
{
    // The leading minus must not make the latitude look like an option. The site is valid but
    // south of the equator, far from the grid, so it exits with 0 and has no nearest node.
    const RunResult run =
        cli({"--lat", "-42.354", "--lon", "13.392", "--limit-state", "SLV", "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Row> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 1U);
    expectFields(rows[0], {{"lat", "-42.354"}, {"nearest_id", ""}});
}

// A spreadsheet opening the output must not run a text as a formula; numbers stay values.
TEST_F(CliOnFixture, CsvTextsThatLookLikeFormulasGetAnApostrophe)
{
    // The tab and the carriage return are quoted in the input; a bare carriage return would be
    // read as a line end. The exit code is not checked here, because the test is about the echoed
    // names and not about whether the catalogue knows them.
    const RunResult names = cli({"batch", "--format", "csv"}, "comune,vn,cu,limit_state\n"
                                                              "=1+2,50,II,SLV\n"
                                                              "@SUM(A1),50,II,SLV\n"
                                                              "\"\tx\",50,II,SLV\n"
                                                              "\"\rx\",50,II,SLV\n");
    const std::vector<Row> rows = csvRows(names.out);
    ASSERT_EQ(rows.size(), 4U) << names.out;
    EXPECT_EQ(rows[0].at("comune"), "'=1+2");
    EXPECT_EQ(rows[1].at("comune"), "'@SUM(A1)");
    EXPECT_EQ(rows[2].at("comune"), "'\tx");
    EXPECT_EQ(rows[3].at("comune"), "'\rx");

    // The first row holds numbers with signs, which must pass unchanged although they begin with
    // the same characters as the second row's texts. What decides is whether the whole text is a
    // number: +13.392 stays, +y becomes '+y.
    const RunResult coordinates = cli({"batch", "--format", "csv"}, "lat,lon,vn,cu,limit_state\n"
                                                                    "-42.354,+13.392,50,II,SLV\n"
                                                                    "-x,+y,50,II,SLV\n");
    const std::vector<Row> values = csvRows(coordinates.out);
    ASSERT_EQ(values.size(), 2U) << coordinates.out;
    expectFields(values[0], {{"lat", "-42.354"}, {"lon", "+13.392"}});
    expectFields(values[1], {{"lat", "'-x"}, {"lon", "'+y"}});
}

TEST(Cli, UnreadableDatabaseExitsWithOneAndNamesIt)
{
    TempFolder folder;
    // The two broken databases made here are a file of the wrong kind and a folder that merely has
    // a database's name.
    writeFile(folder.path() / "text.mdb", "not a database at all, just some text");
    fs::create_directory(folder.path() / "folder.mdb");
    // A database without the grid table, and one without municipalities.
    const fs::path noGrid = buildDatabase(folder.path(), DataFixture::small());
    ASSERT_FALSE(noGrid.empty());
    ASSERT_TRUE(execute(noGrid, "DROP TABLE \"Tabella mappatura sismica\""));
    // The second database needs a folder of its own: buildDatabase puts its file under a fixed
    // name into the folder it is given, so a second build in the first folder would meet the one
    // whose grid table was just dropped.
    TempFolder other;
    const fs::path noMunicipalities = buildDatabase(other.path(), DataFixture::small());
    // The table stays and just its rows go, so the program has to notice an empty catalogue and
    // not a missing table.
    ASSERT_TRUE(execute(noMunicipalities, "DELETE FROM \"Tabella comuni\""));
    // A path without extension; the commands that write a file add their own.
    const std::string made = (folder.path() / "made").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--comune", "L'Aquila (AQ)"},
          std::vector<std::string>{"batch", "-"},
          std::vector<std::string>{"spectrum", "--comune", "L'Aquila (AQ)"},
          std::vector<std::string>{"report", "--comune", "L'Aquila (AQ)", "--out", made + ".pdf"},
          std::vector<std::string>{"export", "--comune", "L'Aquila (AQ)", "--out", made + ".xlsx"},
          std::vector<std::string>{"map", "--comune", "L'Aquila (AQ)", "--out", made + ".png"}}) {
        std::vector<std::string> withDatabase = arguments;
        withDatabase.insert(withDatabase.end(), {"--database", noMunicipalities.string()});
        // The same standard input is handed to every command for simplicity; batch is the one told
        // to read it, by the argument "-".
        const RunResult run = runProgram("velmaro-cli", withDatabase,
                                         "comune,vn,cu,limit_state\nL'Aquila (AQ),50,II,SLV\n");
        // The exit code is 1, for a database that cannot be used. A municipality missing from a
        // filled catalogue is a bad argument and exits with 2, so the empty catalogue must be
        // detected before the name is looked up.
        EXPECT_EQ(run.exitCode, 1) << arguments.front();
        EXPECT_EQ(run.err, "velmaro-cli: " + noMunicipalities.string()
                               + ": no municipalities in \"Tabella comuni\"\n");
    }
    // These databases fail before any site matters, so the commands below are given plain
    // coordinates. With four databases and six commands this makes 24 runs.
    const struct
    {
        const char* label;
        fs::path database;
        const char* reason;
    } cases[] = {
        {"missing", folder.path() / "missing.mdb", "no such database file"},
        {"not a database", folder.path() / "text.mdb", "not a database file"},
        {"a folder", folder.path() / "folder.mdb", "is a folder, not a database file"},
        {"no grid table", noGrid, "no table \"Tabella mappatura sismica\""},
    };
    const std::string out = (other.path() / "out").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every command that opens the database names it the same way.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--lat", "42", "--lon", "13"},
              std::vector<std::string>{"batch", "-"},
              std::vector<std::string>{"spectrum", "--lat", "42", "--lon", "13"},
              std::vector<std::string>{"report", "--lat", "42", "--lon", "13", "--out",
                                       out + ".pdf"},
              std::vector<std::string>{"export", "--lat", "42", "--lon", "13", "--out",
                                       out + ".xlsx"},
              std::vector<std::string>{"map", "--lat", "42", "--lon", "13", "--out",
                                       out + ".png"}}) {
            std::vector<std::string> withDatabase = arguments;
            withDatabase.insert(withDatabase.end(), {"--database", c.database.string()});
            const RunResult run = runProgram("velmaro-cli", withDatabase,
                                             "lat,lon,vn,cu,limit_state\n42,13,50,II,SLV\n");
            EXPECT_EQ(run.exitCode, 1) << arguments.front();
            // The exact comparison keeps the wording the same in all commands: program name,
            // database path, reason and one line end.
            EXPECT_EQ(run.err, "velmaro-cli: " + c.database.string() + ": " + c.reason + "\n");
        }
    }
}

// A per-period column the computation needs is missing: that limit state has no values and
// says why, the others are computed.
TEST_F(CliOnFixture, MissingPeriodColumnFailsOnlyWhereItIsNeeded)
{
    // With VR 50, SLV has the return period 475 and needs this column, while SLD has 50 and does
    // not.
    ASSERT_TRUE(execute(m_database, "ALTER TABLE \"Tabella mappatura sismica\" DROP COLUMN "
                                    "\"TR475 Ag\""));
    const RunResult run = cli({"--comune", "L'Aquila (AQ)", "--format", "csv"});
    EXPECT_EQ(run.exitCode, 1);
    // The message appears once on stderr, however many limit states are printed; the details
    // belong in the error field of the row concerned.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("velmaro-cli: " + m_database.string()
                                + ": the grid values cannot be "
                                  "read: ",
                            0),
              0U)
        << run.err;
    const std::vector<Row> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 4U);
    // The rows come in the order SLO, SLD, SLV, SLC, so index 1 is SLD and index 2 is SLV.
    expectFields(rows[1], {{"limit_state", "SLD"}, {"ag_g", "0.130"}, {"error", ""}});
    expectFields(rows[2], {{"limit_state", "SLV"}, {"TR", "475"}, {"ag_g", ""}});
    EXPECT_NE(rows[2].at("error").find("TR475 Ag"), std::string::npos) << rows[2].at("error");

    // In a batch the same failure belongs to one row, so the exit code is 3, as for other bad
    // rows, and the SLD row after it must still be computed. No format is given: batch prints CSV
    // by default, where a one-site call prints a table.
    const RunResult batch = cli({"batch"}, "comune,vn,cu,limit_state\n"
                                           "L'Aquila (AQ),50,II,SLV\n"
                                           "L'Aquila (AQ),50,II,SLD\n");
    EXPECT_EQ(batch.exitCode, 3);
    const std::vector<Row> batchRows = csvRows(batch.out);
    ASSERT_EQ(batchRows.size(), 2U);
    EXPECT_NE(batchRows[0].at("error"), "");
    EXPECT_EQ(batchRows[1].at("error"), "");
}

// "Database.mdb" beside the executable is the default, as the window has it.
TEST(Cli, DefaultDatabaseLiesBesideTheProgram)
{
    // The second folder holds letters outside ASCII, as a per-user install under C:\Users\Niccolò
    // does: the database must open and the export must write there as well.
    for (const char8_t* name : {u8"plain", u8"Programmi di Niccolò"}) {
        // A char8_t pointer does not convert to char by itself. Reading the bytes through a char
        // pointer is allowed and gives the trace the UTF-8 text.
        SCOPED_TRACE(reinterpret_cast<const char*>(name));
        TempFolder root;
        // A path built from char8_t is taken as UTF-8 on every platform; from plain char it would
        // depend on the platform's encoding.
        const fs::path folder = root.path() / fs::path(name);
        fs::create_directories(folder / "Modelli" / "Excel");
        const fs::path program = folder / "velmaro-cli";
        // The program is copied because the default database is looked for beside the executable.
        // Running the copy keeps the test away from the folder of the built programs and from any
        // database lying there.
        fs::copy_file(programFolder() / "velmaro-cli", program);
        // The workbook keeps its place relative to the program, so the copied program has the same
        // files around it as the built one when the export runs.
        fs::copy_file(programFolder() / "Modelli" / "Excel" / "Velmaro.xlsx",
                      folder / "Modelli" / "Excel" / "Velmaro.xlsx");
        const std::vector<std::string> site{"--comune", "L'Aquila (AQ)", "--limit-state",
                                            "SLV",      "--format",      "csv"};

        // The first run comes before the database is built. Its message names the path the program
        // tried, which proves where the default points; the order of the two runs must stay.
        const RunResult missing = runExecutable(program, site);
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.err, "velmaro-cli: " + common::pathText(folder / "Database.mdb")
                                   + ": no such database file\n");

        // The fixture database is created in the program's folder under the default name, so the
        // same command line now succeeds without --database.
        ASSERT_FALSE(buildDatabase(folder, DataFixture::small()).empty());
        const RunResult run = runExecutable(program, site);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Row> rows = csvRows(run.out);
        ASSERT_EQ(rows.size(), 1U);
        expectFields(rows[0], {{"nearest_id", "27000"}, {"ag_g", "0.261"}});

        // The output name has an accent and an apostrophe too, so the folder with the plain name
        // also tests a file name outside ASCII.
        const fs::path workbook = folder / fs::path(u8"L'Aquila è qui.xlsx");
        const RunResult exported = runExecutable(
            program, {"export", "--comune", "L'Aquila (AQ)", "--out", common::pathText(workbook)});
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_TRUE(fs::is_regular_file(workbook));
    }
}

TEST_F(CliOnFixture, BatchGivesOneResultPerRowAndGoesOnAfterBadRows)
{
    // Data row n stands on line n + 1 because of the header. The fifth row has four fields instead
    // of six and the sixth a vn that is not in the list; the others are good, among them one with
    // empty choices and one with quoted numbers.
    const std::string input = "lat,lon,vn,cu,limit_state,region\n"
                              "42.354,13.392,50,II,SLV,\n"
                              "42.354,13.392,50,\"I \",SLV,\n"
                              "47,5,50,II,SLD,Sardegna\n"
                              "42.354,13.392,,,,\n"
                              "42.354,13.392,50,II\n"
                              "42.354,13.392,20,II,SLV,\n"
                              "\"42.354\",\"13.392\",100,III,SLC,\n";
    const RunResult run = cli({"batch"}, input);
    // Exit code 3 says that the batch ran to its end but some rows are bad. The message counts
    // them, and the reason for each is in its own result.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "velmaro-cli: 2 bad row(s) in standard input; see the \"error\" of their "
                       "results\n");
    const std::vector<Row> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 7U);
    const Row expected[] = {
        {{"row", "1"}, {"TR", "475"}, {"ag_g", "0.261"}, {"error", ""}},
        {{"row", "2"}, {"cu", "I "}, {"VR", "35"}, {"TR", "332"}, {"ag_g", "0.249"}},
        {{"row", "3"}, {"region", "Sardegna"}, {"ag_ms2", "0.230"}},
        {{"row", "4"},
         {"vn", ""},
         {"limit_state", ""},
         {"VR", "35"},
         {"TR", ""},
         {"nearest_id", "27000"},
         {"ag_ms2", ""},
         {"error", ""}},
        // A bad row's result echoes what the row gave.
        {{"row", "5"},
         {"lat", "42.354"},
         {"cu", "II"},
         {"limit_state", ""},
         {"ag_ms2", ""},
         {"error", "line 6: 4 fields, the header has 6"}},
        {{"row", "6"}, {"vn", "20"}, {"VR", ""}, {"error", "vn \"20\" is not 10, 50 or 100"}},
        // SLC of VR 150 is lowered from 2924 to the last tabulated period.
        {{"row", "7"},
         {"VR", "150"},
         {"TR", "2475"},
         {"ag_ms2", "3.071"},
         {"F0", "2.380"},
         {"Tc", "0.410"},
         {"ag_g", "0.313"},
         {"error", ""}},
    };
    // The expected list has seven entries, like the rows checked above; a row added to the input
    // needs an entry here as well.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        expectFields(rows[i], expected[i]);
    }
}

TEST_F(CliOnFixture, BatchQuotesFieldsOfLongLines)
{
    // Thousands of commas in one field: a line far longer than usual still reads back as written.
    struct Case
    {
        const char* name;
        std::string region;
    };
    // The texts are not names of regions, which does not disturb the grid values: ag_g must still
    // be 0.261. The case without a comma separates the effect of length from the effect of
    // quoting.
    const Case cases[] = {{"commas only", std::string(4096, ',')},
                          {"commas among letters", "Lazio" + std::string(5000, ',') + "x"},
                          {"no comma", std::string(5000, 'x')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = cli({"batch"}, "lat,lon,vn,cu,limit_state,region\n"
                                             "42.354,13.392,50,II,SLV,\""
                                                 + c.region + "\"\n");
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<Row> rows = csvRows(run.out);
        ASSERT_EQ(rows.size(), 1U);
        // The parsed region must equal the given one, so a comma lost or a quote misplaced
        // anywhere in the long field shows up here.
        expectFields(rows[0], {{"row", "1"}, {"region", c.region}, {"ag_g", "0.261"}});
    }
}

TEST_F(CliOnFixture, BatchByMunicipalityFromAFileAsJsonLines)
{
    const fs::path file = m_folder.path() / "sites.csv";
    // The columns stand in another order than in the other tests and the lines end in CRLF:
    // columns are found by their header name, and no carriage return may stick to the last field,
    // vn.
    writeFile(file, "limit_state,comune,cu,vn\r\n"
                    "SLV,\"Castello, Alto (TE)\",IV,100\r\n"
                    "SLD,Cagliari (CA),II,50\r\n"
                    "SLV,Atlantide (XX),II,50\r\n");
    const RunResult run = cli({"batch", file.string(), "--format", "jsonl"});
    // The third site is unknown to the catalogue, which alone turns the exit code into 3; its two
    // neighbours are good.
    EXPECT_EQ(run.exitCode, 3);
    std::istringstream lines(run.out);
    std::vector<std::string> results;
    for (std::string line; std::getline(lines, line);) {
        results.push_back(line);
    }
    ASSERT_EQ(results.size(), 3U);
    EXPECT_EQ(
        results[0].rfind("{\"row\":1,\"comune\":\"Castello, Alto (TE)\",\"lat\":\"42.3500\","
                         "\"lon\":\"13.4000\",\"province\":\"Teramo\",\"region\":\"Abruzzo\","
                         "\"datum\":\"ED50\",\"ed50_lat\":\"\",\"ed50_lon\":\"\","
                         "\"vn\":\"100\",\"cu\":\"IV\",\"limit_state\":\"SLV\",\"VR\":\"200\"",
                         0),
        0U)
        << results[0];
    // In JSON a good result has no error key at all, while the CSV output keeps the column and
    // leaves it empty.
    EXPECT_EQ(results[0].find("\"error\""), std::string::npos);
    EXPECT_NE(results[1].find("\"ag_ms2\":\"0.230\""), std::string::npos) << results[1];
    // The bad row is compared whole. What the input gave is echoed, every computed field is an
    // empty string, even the datum, and the error comes last with its inner quotes escaped.
    EXPECT_EQ(results[2],
              "{\"row\":3,\"comune\":\"Atlantide (XX)\",\"lat\":\"\",\"lon\":\"\",\"province\":"
              "\"\",\"region\":\"\",\"datum\":\"\",\"ed50_lat\":\"\",\"ed50_lon\":\"\","
              "\"vn\":\"50\",\"cu\":\"II\",\"limit_state\":\"SLV\",\"VR\":"
              "\"\",\"PVR\":\"\",\"TR\":"
              "\"\",\"nearest_id\":\"\",\"nearest_lat\":\"\",\"nearest_lon\":\"\",\"distance_km\":"
              "\"\",\"ag_ms2\":\"\",\"F0\":\"\",\"Tc\":\"\",\"ag_g\":\"\",\"source\":\"\","
              "\"island\":\"\",\"island_group\":\"\",\"note\":\"\",\"error\":\"no "
              "municipality \\\"Atlantide (XX)\\\" in the catalogue\"}");
}

TEST_F(CliOnFixture, BatchInputThatCannotBeReadStops)
{
    // Exit code 2 means that no row could be read, because of the file or the header. The open
    // quote comes after a good row, so that case has results and exits with 3.
    const struct
    {
        const char* label;
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string err; // the start of the message
    } cases[] = {
        {"missing file",
         {"batch", (m_folder.path() / "none.csv").string()},
         "",
         2,
         "velmaro-cli: " + (m_folder.path() / "none.csv").string() + ": cannot be read"},
        {"a folder",
         {"batch", m_folder.path().string()},
         "",
         2,
         "velmaro-cli: " + m_folder.path().string() + ": cannot be read"},
        {"empty input",
         {"batch"},
         "",
         2,
         "velmaro-cli: standard input: empty; a header line is needed"},
        {"unknown column",
         {"batch"},
         "lat,lon,vn,cu,limit_state,quota\n",
         2,
         "velmaro-cli: standard input: input header: unknown column \"quota\""},
        {"both ways of naming a site",
         {"batch"},
         "comune,lat,lon,vn,cu,limit_state\n",
         2,
         "velmaro-cli: standard input: input header: give either comune or lat,lon[,region]"},
        {"no site columns",
         {"batch"},
         "vn,cu,limit_state\n",
         2,
         "velmaro-cli: standard input: input header: needs lat,lon"},
        {"missing list column",
         {"batch"},
         "lat,lon,vn,cu\n",
         2,
         "velmaro-cli: standard input: input header: missing column \"limit_state\""},
        // Past an open quote the rows cannot be told apart: the result says so and reading ends.
        {"open quote",
         {"batch"},
         "lat,lon,vn,cu,limit_state\n42.354,13.392,50,II,SLV\n\"42,1\n",
         3,
         "velmaro-cli: 1 bad row(s) in standard input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = cli(c.arguments, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The beginning alone is compared, because the rest of some messages is not fixed by the
        // test; the count below still holds each message to a single line.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const RunResult open = cli({"batch", "--format", "csv"},
                               "lat,lon,vn,cu,limit_state\n42.354,13.392,50,II,SLV\n\"42,1\n");
    const std::vector<Row> rows = csvRows(open.out);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].at("error"), "");
    EXPECT_EQ(rows[1].at("error"),
              "standard input:3:1: quoted field is not closed; reading stopped");
}

// A long input is cut into pieces for the threads: every line end and quoting form at the cuts,
// bad rows and a stop far in; the results and their numbers are those of one thread.
TEST_F(CliOnFixture, BatchOnManyThreadsGivesTheResultsOfOneThread)
{
    // The last two endings leave a blank line after the row. Blank lines give no result but do
    // count as lines, which matters for the line numbers in error messages.
    const char* const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    std::string input = "lat,lon,vn,cu,limit_state,region\n";
    std::size_t line = 2;
    std::size_t shortRowLine = 0;
    const int rows = 9000;
    for (int i = 0; i < rows; ++i) {
        std::string latitude = "42." + std::to_string(300 + i % 97);
        if (i % 11 == 3) {
            latitude = "\"4\n2.35\""; // a line end inside quotes is no record end
            ++line;
        }
        const std::string region = i % 7 == 0 ? "\"Lazio, \"\"x\"\"\"" : "";
        // Row index 7777 is the one short row: three fields against a header of six.
        const std::string row =
            i == 7777 ? "42.354,13.392,50" : latitude + ",13.392,50,II,SLV," + region;
        if (i == 7777) {
            // The number is right because 7777 leaves remainder 0 when divided by 11: this row has
            // no line end inside quotes, so the counter still stands at its first line.
            shortRowLine = line;
        }
        const std::string end = ends[i % 5];
        input += row + end;
        // Counting line feeds covers four of the five endings. A lone carriage return has none but
        // ends a line too, hence the extra one. Five rows in turn add 1 + 1 + 1 + 2 + 2 = 7 lines,
        // besides those inside quotes.
        line += static_cast<std::size_t>(std::count(end.begin(), end.end(), '\n'))
                + (end == "\r" ? 1 : 0);
    }
    const RunResult one = cli({"batch", "--jobs", "1"}, input);
    // The short row makes the exit code 3 here, and the runs with more threads must give the same.
    ASSERT_EQ(one.exitCode, 3) << one.err;
    const std::vector<Row> results = csvRows(one.out);
    ASSERT_EQ(results.size(), static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; i += 1000) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)].at("row"), std::to_string(i + 1));
    }
    // Index 7777 holds result number 7778, as numbering starts at 1. The line number is larger
    // still, because of the header, the blank lines and the quoted line ends.
    EXPECT_EQ(results[7777].at("error"),
              "line " + std::to_string(shortRowLine) + ": 3 fields, the header has 6");
    EXPECT_EQ(results[rows - 1].at("row"), std::to_string(rows));
    // After the 9000 rows come one good row and one with a quote in the middle of a field,
    // followed by the whole input again. The bad row is result 9002, on the line after the good
    // one, with the quote in column 3. What follows it gives threads something to read that must
    // not reach the output.
    const std::string stopped = input + "42.354,13.392,50,II,SLV\n42\"1,13,50,II,SLV\n" + input;
    const RunResult oneStopped = cli({"batch", "--jobs", "1", "--format", "jsonl"}, stopped);
    const std::string stopText = "{\"row\":" + std::to_string(rows + 2) + ",";
    EXPECT_NE(oneStopped.out.find(stopText), std::string::npos);
    EXPECT_NE(oneStopped.out.find(":" + std::to_string(line + 1)
                                  + ":3: quote inside a field that is not quoted; reading stopped"),
              std::string::npos);
    for (const char* jobs : {"2", "5", "16"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const RunResult many = cli({"batch", "--jobs", jobs}, input);
        EXPECT_EQ(many.exitCode, one.exitCode);
        EXPECT_EQ(many.err, one.err);
        // The outputs are compared inside EXPECT_TRUE, so a difference does not print thousands of
        // lines twice.
        EXPECT_TRUE(many.out == one.out);
        const RunResult manyStopped = cli({"batch", "--jobs", jobs, "--format", "jsonl"}, stopped);
        EXPECT_EQ(manyStopped.err, oneStopped.err);
        EXPECT_TRUE(manyStopped.out == oneStopped.out);
    }
}

// A one-site call keeps what it loaded for the next call on the same version of the database:
// the results stay those of a call without a cache, also after the database changes, and a
// damaged or unwritable cache only costs time.
TEST_F(CliOnFixture, SessionCacheNeverChangesAResult)
{
    const fs::path caches = m_folder.path() / "caches";
    const char* const previous = std::getenv("VELMARO_CACHE_DIR");
    // The value is copied because setenv may invalidate the text that getenv pointed to. The
    // pointer itself is used later just to tell an unset variable from a set one.
    const std::string kept = previous != nullptr ? previous : "";
    // The program run by cli() inherits the environment, so the variable is set just around the
    // call and then put back to its old value, or unset if there was none. An empty folder name
    // stands for a call without a cache.
    const auto withCache = [&](const std::string& folder, const std::vector<std::string>& args,
                               const std::optional<std::string>& input = std::nullopt) {
        setenv("VELMARO_CACHE_DIR", folder.c_str(), 1);
        RunResult run = cli(args, input);
        if (previous != nullptr) {
            setenv("VELMARO_CACHE_DIR", kept.c_str(), 1);
        } else {
            unsetenv("VELMARO_CACHE_DIR");
        }
        return run;
    };
    const std::vector<std::string> comune{"--comune", "L'Aquila (AQ)", "--format", "csv"};
    const std::vector<std::string> site{"--lat", "42.3", "--lon", "13.3", "--format", "jsonl"};
    const std::vector<std::string> batchComune{"batch", "--format", "jsonl"};
    const std::string batchInput = "comune,vn,cu,limit_state\nL'Aquila (AQ),50,II,SLV\n"
                                   "L'Aquila,50,II,SLD\nnothing (XX),100,III,SLC\n";
    // These results without a cache are the reference for all comparisons up to the change of the
    // database.
    const RunResult plainComune = withCache("", comune);
    const RunResult plainSite = withCache("", site);
    const RunResult plainBatch = withCache("", batchComune, batchInput);
    ASSERT_EQ(plainComune.exitCode, 0) << plainComune.err;
    // The reference runs must not have created the folder, or the next check for it would prove
    // nothing.
    EXPECT_FALSE(fs::exists(caches));

    // The first call with a cache folder finds nothing there and has to create it; the repeated
    // call below then meets a file that is already written.
    EXPECT_EQ(withCache(caches.string(), comune).out, plainComune.out);
    ASSERT_TRUE(fs::is_directory(caches));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(caches)) {
        files.push_back(entry.path());
    }
    // Exactly one file is expected, since files.front() is read, damaged and checked as the cache
    // from here on.
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(withCache(caches.string(), comune).out, plainComune.out);
    EXPECT_EQ(withCache(caches.string(), site).out, plainSite.out);
    // The batch takes the same cache folder, and its input includes a name without province and an
    // unknown one, so failed look-ups must come out alike too.
    EXPECT_EQ(withCache(caches.string(), batchComune, batchInput).out, plainBatch.out);

    // Changed in place: the cache of the earlier version must not serve.
    ASSERT_TRUE(velmaro::test_support::runSql(
                    m_database, "UPDATE \"Tabella mappatura sismica\" SET \"TR30 Ag\" = 0.5;")
                    .has_value());
    const RunResult changed = withCache("", comune);
    // This guards the test itself: the SLO row of L'Aquila uses the changed column, so the output
    // must differ. If it did not, a stale cache would go unnoticed in the comparison below.
    EXPECT_NE(changed.out, plainComune.out);
    const RunResult batchChanged = withCache("", batchComune, batchInput);
    EXPECT_EQ(withCache(caches.string(), comune).out, changed.out);

    // Cut or changed anywhere: in the header, the grid, the values, the index, the list, the
    // islands, the check sum itself. Each damage is made to a whole cache, written afresh.
    const std::string whole = [&] {
        // This run leaves an up-to-date cache on disk, whose bytes are then kept as the model for
        // each damage.
        EXPECT_EQ(withCache(caches.string(), comune).out, changed.out);
        return readFile(files.front());
    }();
    // The size must exceed the offsets used below: a cache shorter than 20 bytes would make
    // whole.size() - 20 wrap around, as the sizes are unsigned.
    ASSERT_GT(whole.size(), 64U);
    const struct
    {
        const char* label;
        double at;        // where, as a share of the size
        bool cut;         // cut there, or one byte changed there
        std::size_t back; // or that many bytes before the end instead
    } damages[] = {
        {"empty", 0.0, true, 0},
        {"cut after the first bytes", 0.0, true, whole.size() - 20},
        {"cut at a quarter", 0.25, true, 0},
        {"cut in half", 0.5, true, 0},
        {"cut at three quarters", 0.75, true, 0},
        {"check sum cut short", 0.0, true, 3},
        {"a byte of the header changed", 0.0, false, whole.size() - 20},
        {"a byte at a third changed", 1.0 / 3, false, 0},
        {"a byte at two thirds changed", 2.0 / 3, false, 0},
        {"the last byte changed", 0.0, false, 1},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.label);
        // A back value above zero wins over the share. With a size of 900, a back of 880 gives
        // byte 20, a back of 1 gives the last byte 899, and a share of 0.25 gives byte 225.
        const std::size_t at =
            damage.back > 0
                ? whole.size() - damage.back
                : static_cast<std::size_t>(damage.at * static_cast<double>(whole.size()));
        std::string bytes = whole;
        if (damage.cut) {
            bytes.resize(at);
        } else {
            // Flipping one bit by XOR guarantees a changed byte whatever it held; writing a fixed
            // value might leave it as it was.
            bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        }
        writeFile(files.front(), bytes);
        EXPECT_EQ(withCache(caches.string(), comune).out, changed.out);
        // The damage is written a second time because the run before has already replaced the
        // file, and the batch has to meet the damaged one as well.
        writeFile(files.front(), bytes);
        EXPECT_EQ(withCache(caches.string(), batchComune, batchInput).out, batchChanged.out);
        // The damaged file was replaced by a whole one.
        EXPECT_TRUE(readFile(files.front()) == whole);
    }
    // A cache folder that cannot be made.
    writeFile(m_folder.path() / "plain", "x");
    // A regular file takes the place of the parent folder, so creating the cache folder below it
    // fails whatever the user's rights; an approach by permissions would not work for an
    // administrator.
    const RunResult unwritable = withCache((m_folder.path() / "plain" / "caches").string(), comune);
    EXPECT_EQ(unwritable.exitCode, 0) << unwritable.err;
    EXPECT_EQ(unwritable.out, changed.out);
}

// A full disk must not pass for success.
TEST_F(CliOnFixture, OutputThatCannotBeWrittenExitsWithOne)
{
    // On Linux every write to this device fails as if the disk were full. Where it does not exist
    // the test is skipped and not passed.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--comune", "L'Aquila (AQ)"},
          std::vector<std::string>{"batch", "--format", "jsonl"}}) {
        std::vector<std::string> withDatabase = arguments;
        withDatabase.insert(withDatabase.end(), {"--database", m_database.string()});
        // This calls runExecutable directly and not cli(), as the last argument sends the standard
        // output to the device.
        const RunResult run =
            runExecutable(programFolder() / "velmaro-cli", withDatabase,
                          "comune,vn,cu,limit_state\nL'Aquila (AQ),50,II,SLV\n", "/dev/full");
        // Both output paths are covered, the table of one site and the JSON lines of a batch. The
        // computation itself succeeds, so the exit code comes from the failed write alone.
        EXPECT_EQ(run.exitCode, 1) << arguments.front();
        EXPECT_EQ(run.err, "velmaro-cli: the output cannot be written\n");
    }
}

// Texts from the command line reach the JSON output as valid UTF-8 whatever bytes they hold.
TEST_F(CliOnFixture, JsonEscapesWhatItMust)
{
    // The latitude holds a tab, a quote, a backslash, an è in UTF-8 (C3 A8) and the byte FF, which
    // cannot occur in UTF-8. It is no valid coordinate, but the call still exits with 0 and echoes
    // it.
    const RunResult run = cli({"--lat", "42\t\"x\\\xC3\xA8\xFF", "--lon", "13", "--limit-state",
                               "SLV", "--format", "jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The control character and the two special characters are escaped, the è passes through
    // unchanged, and the stray byte becomes the replacement character U+FFFD.
    EXPECT_NE(run.out.find("\"lat\":\"42\\u0009\\\"x\\\\\xC3\xA8\\ufffd\""), std::string::npos)
        << run.out;
}

// Where the values come from, in every format: the grid, the region "Sardegna", or an island of
// the islands' table (the fixture's "Tonda", group D, 15 km east of the grid around L'Aquila).
TEST(CliIslands, EveryFormatSaysWhereTheValuesComeFrom)
{
    TempFolder folder;
    const fs::path database = buildDatabase(folder.path(), DataFixture::withIslands());
    ASSERT_FALSE(database.empty());
    const auto cli = [&database](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--database", database.string()});
        return runProgram("velmaro-cli", arguments);
    };
    struct Case
    {
        const char* label;
        std::vector<std::string> site;
        Row expected;
    };
    // The island site lies within 100 km of grid nodes, yet it must take the island's values and
    // show no nearest node. Cagliari shows that the region is a source of its own, and the last
    // case that a site without values has an empty source.
    const Case cases[] = {
        {"on the grid",
         {"--comune", "L'Aquila (AQ)"},
         {{"source", "grid"}, {"island", ""}, {"island_group", ""}, {"nearest_id", "27000"}}},
        {"on the island",
         {"--lat", "42.35", "--lon", "13.65"},
         {{"source", "island"},
          {"island", "Tonda"},
          {"island_group", "D"},
          {"nearest_id", ""},
          {"distance_km", ""},
          {"ag_g", "0.247"}}},
        {"the region's fixed values",
         {"--comune", "Cagliari (CA)"},
         {{"source", "region"}, {"island", ""}, {"island_group", ""}, {"ag_g", "0.050"}}},
        {"no values",
         {"--lat", "46.5", "--lon", "6.0"},
         {{"source", ""}, {"island", ""}, {"island_group", ""}, {"ag_g", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = c.site;
        // The format goes last on purpose: the runs below replace arguments.back() to repeat the
        // same call in another format.
        arguments.insert(arguments.end(), {"--limit-state", "SLV", "--format", "csv"});
        const RunResult csv = cli(arguments);
        ASSERT_EQ(csv.exitCode, 0) << csv.err;
        const std::vector<Row> rows = csvRows(csv.out);
        ASSERT_EQ(rows.size(), 1U);
        expectFields(rows[0], c.expected);

        arguments.back() = "jsonl";
        const RunResult jsonl = cli(arguments);
        for (const char* key : {"source", "island", "island_group"}) {
            // The pair is taken from the same expected row as for the CSV, so the two formats
            // cannot drift apart. Empty values are looked for as well, which means the keys must
            // be present even when there is nothing to say.
            const std::string pair = std::string("\"") + key + "\":\"" + c.expected.at(key) + "\"";
            EXPECT_NE(jsonl.out.find(pair), std::string::npos) << pair << " in " << jsonl.out;
        }
        arguments.back() = "table";
        const RunResult table = cli(arguments);
        // The three headings must appear in every case, also where all three values are empty,
        // although the table leaves out other unused columns.
        EXPECT_NE(table.out.find("source  island  island_group"), std::string::npos) << table.out;
    }

    // The spectra of the island: the JSON names it, the CSV has the note beside it.
    const RunResult json =
        cli({"spectrum", "--lat", "42.35", "--lon", "13.65", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The source comes before the soil data at the start of the object; the rest is not compared,
    // and the failure message is cut to 200 characters.
    EXPECT_EQ(json.out.rfind("{\"source\":\"island\",\"island\":\"Tonda\",\"island_group\":\"D\","
                             "\"soil\":",
                             0),
              0U)
        << json.out.substr(0, 200);
    const RunResult csv = cli({"spectrum", "--lat", "42.35", "--lon", "13.65"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The CSV of a spectrum has no place for the source, so the note goes to stderr while the exit
    // code stays 0. A message on stderr is therefore not by itself a sign of failure.
    EXPECT_EQ(csv.err, "velmaro-cli: Valori costanti per l'isola (NTC 2008, Allegato B, "
                       "Tabella 2): Tonda, gruppo D\n");
    // For values from the grid there is nothing to note, and stderr must stay empty.
    const RunResult grid = cli({"spectrum", "--comune", "L'Aquila (AQ)"});
    EXPECT_EQ(grid.err, "");
}

TEST(Cli, VersionAndHelp)
{
    // No database is named here or in the help calls below, so neither may depend on opening one.
    const RunResult version = runProgram("velmaro-cli", {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "1.00.31 del 29/06/2013\n");
    // The help must be reached from the top level as well as after a command, before the missing
    // site or input is complained about.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"batch", "--help"},
          std::vector<std::string>{"site", "--help"}}) {
        const RunResult help = runProgram("velmaro-cli", arguments);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind("Usage: velmaro-cli", 0), 0U) << help.out;
    }
    // A call without arguments counts as a bad one and exits with 2, unlike an explicit request
    // for help.
    const RunResult none = runProgram("velmaro-cli", {});
    EXPECT_EQ(none.exitCode, 2);
}

// These tests run on a database that velmaro-db builds from the real CSV files, so they cover the
// build and the query together. It is built anew for each test.
class CliOnRealData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path data = VELMARO_TEST_DATA_DIR;
        if (!fs::is_regular_file(data / "grid.csv")) {
            // Skipping in SetUp also skips the test body, so a checkout without the real data
            // reports these tests as skipped and not as failed.
            GTEST_SKIP() << "no real data in " << data;
        }
        m_database = m_folder.path() / "Database.mdb";
        const RunResult built = runProgram(
            "velmaro-db", {"build", "--data", data.string(), "--out", m_database.string()});
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }

    TempFolder m_folder;
    fs::path m_database;
};

// Checked by hand from grid.csv: the four nodes nearest L'Aquila (42.354, 13.392) are 26528,
// 26527, 26306, 26305; 26528 lies 3.287 km away with ag475 2.6099, F0 2.364, Tc* 0.34696.
TEST_F(CliOnRealData, LAquila)
{
    // On the node itself the tabulated numbers appear directly, and they are cut, not rounded: Tc*
    // 0.34696 shows as 0.346 and ag475 2.6099 as 0.260 g. So ag_g cannot be worked out from the
    // printed ag_ms2: 2.559 goes with 0.260 here but with 0.261 in the fixture.
    const struct
    {
        const char* label;
        std::vector<std::string> site;
        Row expected;
    } cases[] = {
        {"the municipality",
         {"--comune", "L'Aquila (AQ)"},
         {{"region", "Abruzzo"},
          {"nearest_id", "26528"},
          {"nearest_lat", "42.33493"},
          {"nearest_lon", "13.42252"},
          {"distance_km", "3.287"},
          {"ag_ms2", "2.556"},
          {"F0", "2.363"},
          {"Tc", "0.346"},
          {"ag_g", "0.260"}}},
        {"typed the Italian way",
         {"--lat", "42,354", "--lon", "13,392"},
         {{"nearest_id", "26528"}, {"distance_km", "3.287"}, {"ag_ms2", "2.556"}, {"note", ""}}},
        {"its nearest node typed as shown",
         {"--lat", "42.33493", "--lon", "13.42252"},
         {{"nearest_id", "26528"},
          {"distance_km", "0.000"},
          {"ag_ms2", "2.559"},
          {"F0", "2.364"},
          {"Tc", "0.346"},
          {"ag_g", "0.260"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = c.site;
        // These choices give TR 475, a tabulated period, so the differences between the cases come
        // from the position among the nodes and not from interpolation between periods.
        arguments.insert(arguments.end(), {"--vn", "50", "--cu", "II", "--limit-state", "SLV",
                                           "--format", "csv", "--database", m_database.string()});
        const RunResult run = runProgram("velmaro-cli", arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Row> rows = csvRows(run.out);
        ASSERT_EQ(rows.size(), 1U);
        expectFields(rows[0], c.expected);
    }
}

TEST_F(CliOnRealData, BatchOverEveryMunicipality)
{
    // Every municipality's list text, from the catalogue itself.
    const QueryResult names =
        query(m_database, "SELECT c.\"Comune\" || ' (' || p.\"Sigla\" || ')' "
                          "FROM \"Tabella comuni\" c JOIN \"Tabella province\" "
                          "p ON p.\"ID\" = c.\"Provincia\" ORDER BY c.rowid");
    // The count pins the catalogue the expectations below were made for. Other data would fail
    // here first, before the slower batch run.
    ASSERT_EQ(names.rows.size(), 7896U);
    std::string input = "comune,vn,cu,limit_state\n";
    for (const auto& name : names.rows) {
        // Each name is quoted, since names may hold commas, and a quote inside is doubled as CSV
        // demands. Apostrophes need no treatment.
        std::string quoted = "\"";
        for (char ch : name[0]) {
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        }
        input += quoted + "\",50,II,SLV\n";
    }
    const RunResult run =
        runProgram("velmaro-cli", {"batch", "--database", m_database.string()}, input);
    // A single name that the program could not find again would make the exit code 3, so this also
    // checks that every list text leads back to a municipality. The message is cut in case it is
    // long.
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 500);
    const std::vector<Row> rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 7896U);
    std::vector<std::string> withoutValues;
    int sardegna = 0;
    std::map<std::string, int> sources;
    for (const Row& row : rows) {
        if (row.at("ag_g").empty()) {
            // The names are collected and not just counted, so a failure shows which
            // municipalities have no values.
            withoutValues.push_back(row.at("comune"));
        }
        sardegna += row.at("region") == "Sardegna" ? 1 : 0;
        // A source seen for the first time starts at zero. An unexpected or empty source becomes a
        // key of its own, and the comparison of the whole map below then fails.
        ++sources[row.at("source")];
    }
    // Sardinia has its fixed values, the other islands their constant values: Lampedusa, beyond
    // 100 km of the grid, too.
    EXPECT_EQ(withoutValues, std::vector<std::string>{});
    EXPECT_EQ(sardegna, 377);
    // The 397 comuni on the islands: Sardinia's by the region, the other 20 by their islands.
    EXPECT_EQ(sources,
              (std::map<std::string, int>{{"grid", 7896 - 397}, {"region", 377}, {"island", 20}}));
}

} // namespace
} // namespace velmaro::tools::testing
