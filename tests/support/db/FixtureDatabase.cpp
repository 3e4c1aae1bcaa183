/*
 * Turns rows held in memory into CSV files and has the project's builder make a database from
 * them. A second path skips the builder: gridTableSql and gridRowSql produce statements as text,
 * which runSql executes on an SQLite file. Both paths take the period columns from kPeriods and
 * write doubles through numberText, so names, order and number format agree between them. Rows
 * refer to each other by position, counted from 1, so reordering a list changes what its
 * dependants point to.
 */
#include "tests/support/db/FixtureDatabase.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::test_support {

namespace {

// Kept as text because the periods are spliced into CSV headers and SQL column names. The order is
// tied to PeriodColumns: the period at index n owns values n * 3 (ag), n * 3 + 1 (F0) and n * 3 +
// 2 (Tc).
constexpr std::array<const char*, 9> kPeriods{"30",  "50",  "72",  "101", "140",
                                              "201", "475", "975", "2475"};

// Quotes a value only when it holds a comma, a quote or a line break; others, including an empty
// one, come back unchanged. Inner quotes are doubled, so a"b becomes "a""b".
std::string csvField(std::string_view value)
{
    if (value.find_first_of(",\"\n\r") == std::string_view::npos) {
        return std::string(value);
    }
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

void writeFile(const std::filesystem::path& file, const std::string& content)
{
    // Binary mode keeps each "\n" as one byte on every platform; truncation drops what an earlier
    // run left in the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace

// std::to_chars without a precision yields the shortest form that round-trips, and it ignores the
// locale, so the decimal separator is always a point and can't be taken for a CSV comma.
std::string numberText(double value)
{
    std::array<char, 64> buffer{};
    // The longest such text of a double has 24 characters, so 64 suffice. No terminator is
    // written, hence the string is built from the range up to result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

PeriodColumns risingValues(double agAt475, double f0, double tc)
{
    PeriodColumns values{};
    for (std::size_t n = 0; n < 9; ++n) {
        // Dividing by 7 makes index 6, the 475-year period, yield agAt475 itself, up to rounding.
        // With 0.21 the first period gets 0.03, the seventh 0.21 and the ninth 0.27.
        values[n * 3] = agAt475 * static_cast<double>(n + 1) / 7.0;
        values[n * 3 + 1] = f0 + static_cast<double>(n) / 100.0;
        values[n * 3 + 2] = tc + static_cast<double>(n) / 1000.0;
    }
    return values;
}

PeriodColumns flatValues(double ag, double f0, double tc)
{
    PeriodColumns values{};
    for (std::size_t n = 0; n < 9; ++n) {
        values[n * 3] = ag;
        values[n * 3 + 1] = f0;
        values[n * 3 + 2] = tc;
    }
    return values;
}

void writeCsvFiles(const std::filesystem::path& folder, const FixtureData& data)
{
    std::error_code ec;
    // This overload reports a filesystem error through ec instead of throwing; a folder that
    // already exists is no error.
    std::filesystem::create_directories(folder, ec);

    // The header grows to 30 columns: ID, LON, LAT, then ag30, F030, Tc30, ag50 and so on. The row
    // loop below relies on node.values having the same order.
    std::string grid = "ID,LON,LAT";
    for (const char* period : kPeriods) {
        grid += std::string(",ag") + period + ",F0" + period + ",Tc" + period;
    }
    grid += '\n';
    for (const GridNode& node : data.grid) {
        // Unlike the other tables, the ID is the node's own number and not the row's position. The
        // coordinates bypass csvField, so their texts must not contain a comma.
        grid += std::to_string(node.id) + "," + node.longitude + "," + node.latitude;
        for (double v : node.values) {
            grid += "," + numberText(v);
        }
        grid += '\n';
    }
    writeFile(folder / "grid.csv", grid);

    std::string regions = "ID,Regione\n";
    for (std::size_t i = 0; i < data.regions.size(); ++i) {
        // This position, counted from 1, is the number that ProvinceEntry::region refers to;
        // provinces are numbered the same way for MunicipalityEntry::province.
        regions += std::to_string(i + 1) + "," + csvField(data.regions[i].name) + "\n";
    }
    writeFile(folder / "regions.csv", regions);

    std::string provinces = "ID,Provincia,Sigla,Regione\n";
    for (std::size_t i = 0; i < data.provinces.size(); ++i) {
        const ProvinceEntry& p = data.provinces[i];
        provinces += std::to_string(i + 1) + "," + csvField(p.name) + "," + csvField(p.sigla) + ","
                     + std::to_string(p.region) + "\n";
    }
    writeFile(folder / "provinces.csv", provinces);

    std::string comuni = "ID,Comune,Provincia,Latitudine,Longitudine\n";
    for (std::size_t i = 0; i < data.municipalities.size(); ++i) {
        const MunicipalityEntry& m = data.municipalities[i];
        // Latitude comes before longitude here, the reverse of grid.csv. Both pass through
        // csvField, so a decimal comma such as 45,1 stays one field, and an empty text gives an
        // empty field.
        comuni += std::to_string(i + 1) + "," + csvField(m.name) + "," + std::to_string(m.province)
                  + "," + csvField(m.latitude) + "," + csvField(m.longitude) + "\n";
    }
    writeFile(folder / "comuni.csv", comuni);

    // One filled list is enough to write both files; the other then holds just its header.
    if (data.islandGroups.empty() && data.islandRings.empty()) {
        return;
    }
    std::string islands = "group,islands,TR,ag,F0,Tc\n";
    for (const IslandGroupEntry& g : data.islandGroups) {
        for (std::size_t n = 0; n < kPeriods.size(); ++n) {
            // One line per period, with the "islands" column left empty. At n = 6 the line carries
            // period 475 and values 18, 19 and 20.
            islands += csvField(g.group) + ",," + kPeriods[n] + "," + numberText(g.values[n * 3])
                       + "," + numberText(g.values[n * 3 + 1]) + ","
                       + numberText(g.values[n * 3 + 2]) + "\n";
        }
    }
    writeFile(folder / "islands.csv", islands);
    std::string outlines = "group,island,ring,lon,lat\n";
    for (const IslandRingEntry& r : data.islandRings) {
        // The ring is closed on a copy, so the caller's data stays as given. Four corners give
        // five lines, the last repeating the first; a ring without points gives none.
        std::vector<std::pair<std::string, std::string>> points = r.points;
        if (!points.empty()) {
            points.push_back(points.front());
        }
        for (const auto& [lon, lat] : points) {
            outlines += csvField(r.group) + "," + csvField(r.island) + "," + std::to_string(r.ring)
                        + "," + lon + "," + lat + "\n";
        }
    }
    writeFile(folder / "island_outlines.csv", outlines);
}

IslandRingEntry rectangleRing(std::string group,
                              std::string island,
                              int ring,
                              std::string lon0,
                              std::string lat0,
                              std::string lon1,
                              std::string lat1)
{
    // Holds four points and leaves the closing one to writeCsvFiles. The texts aren't compared, so
    // the counter-clockwise order depends on lon0 being west of lon1 and lat0 south of lat1.
    return IslandRingEntry{std::move(group),
                           std::move(island),
                           ring,
                           {{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}}};
}

common::Expected<std::filesystem::path> buildFixtureDatabase(const std::filesystem::path& folder,
                                                             const FixtureData& data)
{
    writeCsvFiles(folder / "csv", data);
    const std::filesystem::path file = folder / "Database.mdb";
    const common::Expected<void> built = tools::buildDatabase(folder / "csv", file);
    if (!built) {
        return built.error();
    }
    return file;
}

common::Expected<void> runSql(const std::filesystem::path& file, std::string_view sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return common::makeError(common::ErrorCode::WriteFailed, "cannot open " + file.string());
    }
    char* message = nullptr;
    // sqlite3_exec needs a terminated string, which a string_view doesn't promise.
    const std::string statements(sql);
    // Execution stops at the first failing statement. Those before it keep their effect unless
    // `sql` itself opened a transaction.
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    // The message belongs to SQLite and stays null on success, so it is copied before being freed.
    std::string detail = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        return common::makeError(common::ErrorCode::WriteFailed, detail);
    }
    return {};
}

std::string gridTableSql()
{
    std::string sql = "CREATE TABLE \"Tabella mappatura sismica\" (\"ID\" INTEGER, \"Codice\" "
                      "INTEGER, \"Latitudine\" REAL, \"Longitudine\" REAL";
    for (const char* period : kPeriods) {
        for (const char* parameter : {" Ag", " F0", " Tc"}) {
            // Yields names such as "TR30 Ag", "TR30 F0" and "TR30 Tc", 27 columns after the first
            // four.
            sql += std::string(", \"TR") + period + parameter + "\" REAL";
        }
    }
    return sql + ");\n";
}

std::string gridRowSql(std::string_view id,
                       std::string_view codice,
                       std::string_view latitude,
                       std::string_view longitude,
                       const std::array<std::string, 27>& values)
{
    // The INSERT names no columns, so its order must follow gridTableSql, latitude before
    // longitude. The arguments go in as raw SQL: a text needs its own single quotes, and an empty
    // argument breaks the statement.
    std::string sql = "INSERT INTO \"Tabella mappatura sismica\" VALUES (" + std::string(id) + ", "
                      + std::string(codice) + ", " + std::string(latitude) + ", "
                      + std::string(longitude);
    for (const std::string& v : values) {
        sql += ", " + v;
    }
    return sql + ");\n";
}

std::string gridRowSql(int id, const GridNode& node)
{
    std::array<std::string, 27> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = numberText(node.values[i]);
    }
    // `id` fills the "ID" column, while node.id goes into "Codice".
    return gridRowSql(std::to_string(id), std::to_string(node.id), node.latitude, node.longitude,
                      values);
}

} // namespace velmaro::test_support
