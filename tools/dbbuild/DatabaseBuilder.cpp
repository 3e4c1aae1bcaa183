/*
 * Builds one SQLite database from a folder of CSV files: each table is described by data, and one
 * loader reads, checks and inserts the rows of whichever table it is given. Control runs from
 * buildDatabase, which looks for the input files, opens a temporary database beside the output,
 * loads the tables in one transaction and then moves the result into place. Order matters, since a
 * table may refer to the row counts of earlier tables and the outlines need the groups that the
 * islands' values have collected. The first broken value or rule stops the build with an error,
 * and the temporary file is removed on the way out.
 */
#include "tools/dbbuild/DatabaseBuilder.h"

#include "common/Database.h"
#include "common/PathText.h"
#include "common/platform/ReplaceFile.h"

#include <QTemporaryFile>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tools/dbbuild/CsvReader.h"

namespace velmaro::tools {

namespace {

using common::ErrorCode;
using common::Expected;
using common::makeError;

// The program reads every table's counts and row numbers as 16-bit signed numbers.
constexpr std::int64_t kMaxRows = 32767;

// Decides both how a value is checked in TableLoader::bindRow and which column type sqlType gives
// it, so a new kind needs a case in each.
enum class Kind {
    RowNumber,          // the CSV column must hold the row number; stored as INTEGER
    GeneratedRowNumber, // no CSV column: the row number is stored
    Integer,            // whole number within [minimum, maximum]; stored as INTEGER
    OptionalInteger,    // like Integer, or empty (stored as NULL)
    Real,               // decimal number; stored as REAL
    Text,               // any text, stored as TEXT exactly as written
    DigitsText,         // whole number stored as TEXT exactly as written
    CoordinateText,     // decimal number with "." or empty; stored as TEXT exactly as written
};

// One database column and where its values come from. The two names may differ: the grid's
// "Codice" column is filled from the CSV column "ID", while its own "ID" column is generated.
struct Column
{
    std::string sqlName;
    std::string csvName; // empty for a generated column
    Kind kind = Kind::Text;
    // Speaks of the column in the header, not of the values: mapHeader refuses a file that lacks a
    // required column, but an empty field in a required Text column is still accepted.
    bool required = true;
    // These inclusive bounds apply to the whole-number kinds, and only when referencedTable is not
    // set; a reference is checked against the row count of its table instead. A Real value uses
    // the two bounds further down.
    std::int64_t minimum = std::numeric_limits<std::int32_t>::min();
    std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
    // The value must be a row number of this earlier table (index into the row counts).
    int referencedTable = -1;
    // The bounds of a Real value.
    double realMinimum = -std::numeric_limits<double>::max();
    double realMaximum = std::numeric_limits<double>::max();
};

// Where a rule of a whole table is broken, and why.
struct RuleFailure
{
    // Counted from 1 like the other positions in messages; the rules copy it from the record they
    // are looking at or from one they remembered.
    std::size_t line = 0;
    std::size_t column = 0;
    std::string reason;
};

// A rule over the rows of one table beyond the single values: sees every row after its values
// passed, then the end of the file.
class TableRule
{
public:
    virtual ~TableRule() = default;
    // `fieldOf` gives the CSV field of each of the table's columns.
    virtual std::optional<RuleFailure> row(const CsvRecord& record,
                                           const std::vector<int>& fieldOf) = 0;
    // Called once, after the last row has been inserted and before the indexes are made. It is not
    // reached when an earlier row failed, so it may assume that every row passed.
    virtual std::optional<RuleFailure> end() = 0;
};

// Describes one CSV file and the table it becomes. The column order is part of the contract: it
// sets the order in the database, and a rule finds its fields by position in this list.
struct Table
{
    std::string fileName;
    std::string sqlName;
    std::vector<Column> columns;
    // Names as in the database, not as in the CSV header. Each gets an index of its own, named
    // after the table and the column.
    std::vector<std::string> indexedColumns;
    // Null when checking single values is enough. A rule gathers state while its table is read, so
    // it serves one load; islandTables makes new ones at each call.
    std::shared_ptr<TableRule> rule;
};

// A value of the file in double quotes for a message, control characters as \xNN, so the
// message stays one line whatever the file holds.
std::string shownValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20U || b == 0x7FU) {
            shown += "\\x";
            shown += kHex[b >> 4U];
            shown += kHex[b & 0xFU];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

// Keep this in step with bindRow, which binds a 64-bit integer, a double or a text for the same
// kinds.
const char* sqlType(Kind kind)
{
    switch (kind) {
    case Kind::RowNumber:
    case Kind::GeneratedRowNumber:
    case Kind::Integer:
    case Kind::OptionalInteger:
        return "INTEGER";
    case Kind::Real:
        return "REAL";
    case Kind::Text:
    case Kind::DigitsText:
    case Kind::CoordinateText:
        return "TEXT";
    }
    return "TEXT";
}

// The value must equal the number of the data row, which is a tighter check than the bounds given
// here.
Column rowNumber()
{
    return Column{"ID", "ID", Kind::RowNumber, true, 1, kMaxRows, -1};
}

Column text(std::string name, bool required = true)
{
    Column c;
    // Copied before the move on the next line empties the parameter; the other order would leave
    // the SQL name without its text.
    c.sqlName = name;
    c.csvName = std::move(name);
    c.required = required;
    return c;
}

// A column whose value is a row number of the table at index `table`. With Kind::DigitsText the
// number is checked in the same way but stored as the text of the file.
Column reference(std::string name, Kind kind, int table)
{
    Column c;
    c.sqlName = name;
    c.csvName = std::move(name);
    c.kind = kind;
    c.minimum = 1;
    c.maximum = kMaxRows;
    c.referencedTable = table;
    return c;
}

Column optionalInteger(std::string name)
{
    Column c;
    c.sqlName = name;
    c.csvName = std::move(name);
    c.kind = Kind::OptionalInteger;
    c.required = false;
    return c;
}

// Table order matters: a table may only refer to the rows of a table before it.
std::vector<Table> tables()
{
    // The position in this list is the index that reference() takes: 0 is the regions and 1 the
    // provinces. Inserting a table before them shifts those indexes, while buildDatabase adds the
    // optional tables at the end and so leaves them valid.
    std::vector<Table> result;
    result.push_back(Table{
        "regions.csv",
        "Tabella regioni",
        {rowNumber(), text("Regione"), text("RegioneNomeBreve", false), text("CodiceISTAT", false)},
        {},
        nullptr});
    result.push_back(
        Table{"provinces.csv",
              "Tabella province",
              {rowNumber(), text("Provincia"), text("Sigla"),
               reference("Regione", Kind::DigitsText, 0), text("ProvinciaNomeBreve", false),
               text("CodiceISTAT", false), text("CodiceUTS2020", false), text("Capoluogo", false),
               text("CapoluogoISTAT", false), text("CapoluogoLatitudine", false),
               text("CapoluogoLongitudine", false), text("AltriCapoluoghi", false)},
              {},
              nullptr});
    // Starts as a required text column and then changes kind, so the value is checked as a decimal
    // number yet stored character for character.
    Column latitude = text("Latitudine");
    latitude.kind = Kind::CoordinateText;
    Column longitude = text("Longitudine");
    longitude.kind = Kind::CoordinateText;
    result.push_back(Table{
        "comuni.csv",
        "Tabella comuni",
        {rowNumber(), text("Comune"), latitude, longitude, reference("Provincia", Kind::Integer, 1),
         text("ComuneAltraLingua", false), text("CodiceISTAT", false), text("Sigla", false),
         text("ProvinciaNome", false), optionalInteger("Regione"), text("RegioneNome", false),
         optionalInteger("Capoluogo")},
        {},
        nullptr});
    Table grid{"grid.csv", "Tabella mappatura sismica", {}, {"Codice"}, nullptr};
    // The file's own "ID" goes to "Codice" below, so the table's ID is made from the row count.
    // The empty CSV name tells mapHeader not to look for it.
    grid.columns.push_back(Column{"ID", "", Kind::GeneratedRowNumber, true, 1, kMaxRows, -1});
    grid.columns.push_back(Column{"Codice", "ID", Kind::Integer, true,
                                  std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), -1});
    // The two zeros fill the whole-number bounds, which bindRow does not read for a Real column.
    // The real bounds keep their defaults, so every finite number passes.
    grid.columns.push_back(Column{"Latitudine", "LAT", Kind::Real, true, 0, 0, -1});
    grid.columns.push_back(Column{"Longitudine", "LON", Kind::Real, true, 0, 0, -1});
    // Each period adds three columns, 27 in all. For "475" they are "TR475 Ag" from ag475, "TR475
    // F0" from F0475 and "TR475 Tc" from Tc475. The remaining members keep their defaults, so all
    // of these columns are required.
    for (const char* period : {"30", "50", "72", "101", "140", "201", "475", "975", "2475"}) {
        const std::string tr = std::string("TR") + period;
        grid.columns.push_back(Column{tr + " Ag", std::string("ag") + period, Kind::Real});
        grid.columns.push_back(Column{tr + " F0", std::string("F0") + period, Kind::Real});
        grid.columns.push_back(Column{tr + " Tc", std::string("Tc") + period, Kind::Real});
    }
    result.push_back(std::move(grid));
    return result;
}

// The coastline under the maps; its file is licensed apart (see its attribution).
Table coastTable()
{
    Table coast{std::string(kCoastFile), "Tabella costa", {}, {}, nullptr};
    coast.columns.push_back(Column{"ID", "", Kind::GeneratedRowNumber, true, 1, kMaxRows, -1});
    // Rings are numbered from 1. This table has no rule, so nothing here checks that a ring is
    // closed or that its rows stand together.
    coast.columns.push_back(Column{"Anello", "ring", Kind::Integer, true, 1, kMaxRows, -1});
    coast.columns.push_back(Column{"Longitudine", "lon", Kind::Real, true, 0, 0, -1});
    coast.columns.push_back(Column{"Latitudine", "lat", Kind::Real, true, 0, 0, -1});
    return coast;
}

// Accepts a value only when the whole of it is one number. "12 " stops before the space, so `end`
// falls short and the result is empty; a leading "+" or space, an empty value and a number too
// large for 64 bits are refused as well. "007" gives 7.
std::optional<std::int64_t> parseInteger(std::string_view s)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

// Takes "." as the decimal mark whatever the locale, and the whole value must be used up.
// std::from_chars also reads "inf" and "nan", which the isfinite test turns away. With
// chars_format::fixed, "1e3" is refused because parsing stops at the "e"; with the general format
// it gives 1000.
std::optional<double> parseReal(std::string_view s,
                                std::chars_format format = std::chars_format::general)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, format);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The periods a group of the islands' table must give, each once.
constexpr std::array<std::int64_t, 9> kIslandPeriods{30, 50, 72, 101, 140, 201, 475, 975, 2475};

std::string periodList()
{
    std::string list;
    for (const std::int64_t tr : kIslandPeriods) {
        list += (list.empty() ? "" : ", ") + std::to_string(tr);
    }
    return list;
}

// Every group of the islands' table gives each of the nine periods exactly once; the groups
// found are what the outlines may name.
class IslandValuesRule : public TableRule
{
public:
    explicit IslandValuesRule(std::shared_ptr<std::set<std::string>> groups)
        : m_groups(std::move(groups))
    {}

    std::optional<RuleFailure> row(const CsvRecord& record,
                                   const std::vector<int>& fieldOf) override
    {
        // The indexes 0 and 2 are the places of "group" and "TR" in the column list that
        // islandTables gives for islands.csv. Both are required there, so mapHeader has already
        // made sure that neither entry is -1.
        const auto groupField = static_cast<std::size_t>(fieldOf[0]);
        const auto periodField = static_cast<std::size_t>(fieldOf[2]);
        const std::string group(record[groupField]);
        if (group.empty()) {
            return RuleFailure{record.line(groupField), record.column(groupField),
                               "column \"group\": a group name is needed"};
        }
        // The row has passed bindRow, so the number parses; the fallback 0 is not a listed period
        // and would be refused just below.
        const std::int64_t period = parseInteger(record[periodField]).value_or(0);
        const auto at = std::find(kIslandPeriods.begin(), kIslandPeriods.end(), period);
        // The column's bounds are wider than this list: 60 passes the range check in bindRow and
        // is refused here.
        if (at == kIslandPeriods.end()) {
            return RuleFailure{record.line(periodField), record.column(periodField),
                               "column \"TR\": " + std::to_string(period)
                                   + " is not one of the periods " + periodList()};
        }
        Seen& seen = m_seen[group];
        if (seen.line == 0) {
            seen.line = record.line(groupField);
            seen.column = record.column(groupField);
        }
        // The place in the list of periods is also the place of the flag: 475 has slot 6, so a
        // second 475 row for the same group finds periods[6] already set.
        const auto slot = static_cast<std::size_t>(at - kIslandPeriods.begin());
        if (seen.periods[slot]) {
            return RuleFailure{record.line(periodField), record.column(periodField),
                               "group \"" + group + "\" gives TR " + std::to_string(period)
                                   + " twice"};
        }
        seen.periods[slot] = true;
        // Shares the name with OutlineRule, which looks it up once islands.csv has been read to
        // its end.
        m_groups->insert(group);
        return std::nullopt;
    }

    std::optional<RuleFailure> end() override
    {
        // A missing period can be known only when all rows are in, since a group's rows may stand
        // anywhere in the file. The map is sorted by group name, so the first failure is the first
        // by name, not by line.
        for (const auto& [group, seen] : m_seen) {
            for (std::size_t i = 0; i < kIslandPeriods.size(); ++i) {
                if (!seen.periods[i]) {
                    return RuleFailure{seen.line, seen.column,
                                       "group \"" + group + "\" lacks TR "
                                           + std::to_string(kIslandPeriods[i])};
                }
            }
        }
        return std::nullopt;
    }

private:
    struct Seen
    {
        std::size_t line = 0;
        std::size_t column = 0;
        std::array<bool, kIslandPeriods.size()> periods{};
    };
    std::shared_ptr<std::set<std::string>> m_groups;
    std::map<std::string, Seen> m_seen;
};

// The outlines: every point's group is a group of the islands' table, an island stays in one
// group, a ring's rows follow each other and its last point repeats its first.
class OutlineRule : public TableRule
{
public:
    explicit OutlineRule(std::shared_ptr<const std::set<std::string>> groups)
        : m_groups(std::move(groups))
    {}

    std::optional<RuleFailure> row(const CsvRecord& record,
                                   const std::vector<int>& fieldOf) override
    {
        // These indexes follow the column order that islandTables gives for island_outlines.csv:
        // group, island, ring, longitude, latitude. A change there must be made here too.
        const auto groupField = static_cast<std::size_t>(fieldOf[0]);
        const auto islandField = static_cast<std::size_t>(fieldOf[1]);
        const auto ringField = static_cast<std::size_t>(fieldOf[2]);
        const auto lonField = static_cast<std::size_t>(fieldOf[3]);
        const auto latField = static_cast<std::size_t>(fieldOf[4]);
        const std::string group(record[groupField]);
        // Needs the complete set of groups, so islands.csv must be loaded first. If that file has
        // a header but no rows, the set is empty and the first outline row fails here.
        if (m_groups->count(group) == 0) {
            return RuleFailure{record.line(groupField), record.column(groupField),
                               "column \"group\": \"" + group + "\" is not a group of islands.csv"};
        }
        const std::string island(record[islandField]);
        if (island.empty()) {
            return RuleFailure{record.line(islandField), record.column(islandField),
                               "column \"island\": an island name is needed"};
        }
        // emplace leaves an existing entry alone, so `known` points to the group given by the
        // island's first row, and each later row is compared with that one.
        const auto [known, added] = m_groupOf.emplace(island, group);
        if (!added && known->second != group) {
            return RuleFailure{record.line(groupField), record.column(groupField),
                               "island \"" + island + "\" is in group \"" + known->second
                                   + "\" on earlier lines"};
        }
        const std::int64_t ring = parseInteger(record[ringField]).value_or(0);
        // Parsed as bindRow parsed them, so the fallbacks are not taken for a row that gets this
        // far.
        const Point point{parseReal(record[lonField]).value_or(0.0),
                          parseReal(record[latField]).value_or(0.0)};
        // A change of island or ring number is the sole sign that a ring has ended, so the ring
        // before it is checked here, one row late. Its failure is therefore reported at its own
        // last point, not at the current row.
        if (!m_open || m_open->island != island || m_open->ring != ring) {
            if (std::optional<RuleFailure> broken = closeRing()) {
                return broken;
            }
            // The pair is entered when a ring starts, not when it ends. With rows of ring 1, then
            // ring 2, then ring 1 again on the same island, the third run finds its pair present
            // and is refused.
            if (!m_finished.emplace(island, ring).second) {
                return RuleFailure{record.line(ringField), record.column(ringField),
                                   "ring " + std::to_string(ring) + " of \"" + island
                                       + "\" goes on after other rows; a ring's rows must follow "
                                         "each other"};
            }
            // The point count starts at 0 because the shared lines below count this first point
            // too. Setting both ends to it makes the ring well defined from its first row.
            m_open = OpenRing{island, ring, point, point, 0, 0, 0};
        }
        m_open->last = point;
        ++m_open->points;
        m_open->line = record.line(lonField);
        m_open->column = record.column(lonField);
        return std::nullopt;
    }

    // No further row comes to signal a change, so the last ring of the file must be closed here.
    // With no rows there is no open ring and nothing fails.
    std::optional<RuleFailure> end() override { return closeRing(); }

private:
    struct Point
    {
        double lon = 0.0;
        double lat = 0.0;
    };
    struct OpenRing
    {
        std::string island;
        std::int64_t ring = 0;
        Point first;
        Point last;
        std::size_t points = 0;
        std::size_t line = 0; // of the ring's last point so far, at its longitude
        std::size_t column = 0;
    };

    // Checks the open ring, if there is one, and leaves none open. It is called at each change of
    // ring and at the end of the file.
    std::optional<RuleFailure> closeRing()
    {
        if (!m_open) {
            return std::nullopt;
        }
        const OpenRing ring = *m_open;
        m_open.reset();
        const std::string name =
            "ring " + std::to_string(ring.ring) + " of \"" + ring.island + "\"";
        // Compares the parsed numbers exactly, without a tolerance. "12.5" and "12.50" match
        // because they give the same double, but a last digit rounded differently leaves the ring
        // open.
        if (ring.first.lon != ring.last.lon || ring.first.lat != ring.last.lat) {
            return RuleFailure{ring.line, ring.column,
                               name + " is not closed: its last point must repeat its first"};
        }
        // A triangle is the smallest ring: three corners and the first one repeated make 4 points.
        // This also catches a ring of a single row, which passes the test above because its first
        // and last point are the same.
        if (ring.points < 4) {
            return RuleFailure{ring.line, ring.column,
                               name + " has " + std::to_string(ring.points)
                                   + " points; a closed ring needs at least 4"};
        }
        return std::nullopt;
    }

    std::shared_ptr<const std::set<std::string>> m_groups;
    // The group each island was first seen in.
    std::map<std::string, std::string> m_groupOf;
    // Holds every ring started so far, the open one included.
    std::set<std::pair<std::string, std::int64_t>> m_finished;
    std::optional<OpenRing> m_open;
};

// For columns whose names differ between file and database, or that need a kind other than Text;
// the bounds stay at their defaults until the caller sets them.
Column named(std::string sqlName, std::string csvName, Kind kind, bool required = true)
{
    Column c;
    c.sqlName = std::move(sqlName);
    c.csvName = std::move(csvName);
    c.kind = kind;
    c.required = required;
    return c;
}

// Both ends belong to the range: a longitude of -180 or 180 passes.
Column realWithin(std::string sqlName, std::string csvName, double minimum, double maximum)
{
    Column c = named(std::move(sqlName), std::move(csvName), Kind::Real);
    c.realMinimum = minimum;
    c.realMaximum = maximum;
    return c;
}

// The tables of the islands' constant values, in the order they are read; `withMunicipalities`
// adds the list of the comuni on the islands.
std::vector<Table> islandTables(bool withMunicipalities)
{
    // One set for both rules: the values' rule fills it and the outlines' rule reads it. The
    // shared pointers keep it alive after this function returns, as long as the tables hold their
    // rules.
    auto groups = std::make_shared<std::set<std::string>>();
    std::vector<Table> result;
    // The bounds are a first check; IslandValuesRule then narrows the value to the nine periods.
    Column period = named("TR", "TR", Kind::Integer);
    period.minimum = 1;
    period.maximum = kMaxRows;
    result.push_back(
        Table{"islands.csv",
              "Tabella isole",
              {named("Gruppo", "group", Kind::Text), named("Isole", "islands", Kind::Text), period,
               realWithin("Ag", "ag", 0.0, 100.0), realWithin("F0", "F0", 0.0, 100.0),
               realWithin("Tc", "Tc", 0.0, 100.0)},
              {},
              std::make_shared<IslandValuesRule>(groups)});
    Column ring = named("Anello", "ring", Kind::Integer);
    ring.minimum = 1;
    result.push_back(
        Table{"island_outlines.csv",
              "Tabella contorni isole",
              {named("Gruppo", "group", Kind::Text), named("Isola", "island", Kind::Text), ring,
               realWithin("Longitudine", "lon", -180.0, 180.0),
               realWithin("Latitudine", "lat", -90.0, 90.0)},
              {},
              std::make_shared<OutlineRule>(groups)});
    // Loaded without a rule: its group and island names are not compared with those of the two
    // tables above.
    if (withMunicipalities) {
        result.push_back(Table{
            "island_comuni.csv",
            "Tabella comuni isole",
            {named("Gruppo", "group", Kind::Text), named("Isola", "island", Kind::Text),
             named("CodiceISTAT", "CodiceISTAT", Kind::DigitsText),
             named("Comune", "Comune", Kind::Text), named("Sigla", "Sigla", Kind::Text, false),
             named("Nota", "note", Kind::Text, false)},
            {},
            nullptr});
    }
    return result;
}

// Closes the connection and removes the temporary file unless the build was committed.
class TemporaryDatabase
{
public:
    TemporaryDatabase() = default;
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    ~TemporaryDatabase()
    {
        // Closing comes first because Windows does not delete a file that is still open. The
        // removal takes an error code so that a failure cannot throw out of the destructor.
        close();
        if (!m_path.empty() && !m_kept) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }

    Expected<void> open(const std::filesystem::path& outFile)
    {
        // A fresh empty file beside the output, which SQLite takes as an empty database.
        std::filesystem::path pattern = outFile;
        // Qt replaces the XXXXXX with characters that make the name unique. Keeping the file in
        // the output's own folder keeps it on the same volume, so the last step can be a rename
        // instead of a copy.
        pattern += ".XXXXXX.tmp";
        QTemporaryFile file(common::pathQString(pattern));
        // The QTemporaryFile object ends with this function, and without this it would take the
        // file with it. From here on the destructor of TemporaryDatabase is responsible for the
        // removal.
        file.setAutoRemove(false);
        if (!file.open()) {
            return makeError(ErrorCode::WriteFailed,
                             common::pathText(outFile)
                                 + ": cannot be written: " + file.errorString().toStdString());
        }
        // The database is read by every user of the program, not a private temporary file.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Set before SQLite is involved, so the file is also removed when opening the database
        // fails.
        m_path = common::fsPath(file.fileName());
        file.close();
        const std::string name = common::pathText(m_path);
        if (sqlite3_open_v2(name.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK) {
            // SQLite normally hands back a connection even when opening fails; failure() reads its
            // message and the destructor closes it.
            return failure("cannot be created");
        }
        return {};
    }

    sqlite3* handle() const { return m_db; }
    const std::filesystem::path& path() const { return m_path; }

    // Reads SQLite's latest message for the connection, so call it straight after the failing
    // call, before another one replaces the text. Without a connection the message ends after
    // `what`.
    common::Error failure(std::string_view what) const
    {
        std::string detail = common::pathText(m_path) + ": " + std::string(what);
        if (m_db != nullptr) {
            detail += ": ";
            detail += sqlite3_errmsg(m_db);
        }
        return makeError(ErrorCode::WriteFailed, detail);
    }

    // Runs all statements in the string, separated by semicolons, and stops at the first that
    // fails.
    Expected<void> execute(const std::string& sql)
    {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            return failure("cannot be written");
        }
        return {};
    }

    // Call this after COMMIT, when every statement has been finalized. On success the database is
    // at outFile and handle() is null, so the object has no further use.
    Expected<void> commitTo(const std::filesystem::path& outFile)
    {
        // sqlite3_close refuses while a prepared statement is still alive. The pointer is kept in
        // that case, so that failure() can read the message and the destructor can try again. The
        // connection has to go before the file is moved, since Windows holds on to open files.
        if (sqlite3_close(m_db) != SQLITE_OK) {
            return failure("cannot be closed");
        }
        m_db = nullptr;
        // On Windows a program reading the old database holds it for a moment.
        if (auto replaced = common::platform::replaceFile(m_path, outFile); !replaced) {
            return makeError(ErrorCode::WriteFailed,
                             common::pathText(outFile)
                                 + ": cannot be replaced: " + replaced.error().detail);
        }
        // Set after the replacement has succeeded; until then a failure leaves the flag false and
        // the temporary file is removed.
        m_kept = true;
        return {};
    }

private:
    void close()
    {
        if (m_db != nullptr) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

    std::filesystem::path m_path;
    sqlite3* m_db = nullptr;
    bool m_kept = false;
};

// Owns one prepared statement and finalizes it at the end of its scope, on the error returns too.
// Finalizing a null pointer does nothing, so an object whose prepare failed needs no special care.
class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }
    // For sqlite3_prepare_v2 to write into, once per object: a second prepare would overwrite the
    // first statement without finalizing it.
    sqlite3_stmt** out() { return &m_statement; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Loads one CSV file into one table, and is made anew for each. It keeps references to the table
// and the row counts, which must outlive it; the counts must already hold an entry for every table
// this one refers to.
class TableLoader
{
public:
    TableLoader(const Table& table,
                const std::filesystem::path& file,
                const std::vector<std::int64_t>& rowCounts)
        : m_table(table)
        , m_file(file)
        , m_rowCounts(rowCounts)
    {}

    // Reads the CSV file and inserts its rows; gives the number of rows.
    Expected<std::int64_t> load(TemporaryDatabase& db)
    {
        // Opened in binary so that the reader gets the bytes as they are, with no change of line
        // ends.
        std::filebuf input;
        if (input.open(m_file, std::ios::in | std::ios::binary) == nullptr) {
            std::error_code ec;
            const bool exists = std::filesystem::exists(m_file, ec);
            return makeError(exists ? ErrorCode::ReadFailed : ErrorCode::NotFound,
                             common::pathText(m_file)
                                 + (exists ? ": cannot be read" : ": file not found"));
        }
        CsvReader reader(input);
        CsvRecord record;
        auto header = reader.next(record);
        if (!header) {
            return csvFailure(header.error());
        }
        if (!header.value()) {
            return contentFailure(1, 1, "the file is empty; a header line is needed");
        }
        if (auto mapped = mapHeader(record); !mapped) {
            return mapped.error();
        }
        // Taken from the header, columns unknown to the table included, since a row must have a
        // field for those as well.
        const std::size_t fieldCount = record.size();

        if (auto created = createTable(db); !created) {
            return created.error();
        }
        // Declared in this function so that it is finalized before buildDatabase commits and
        // closes the connection.
        Statement insert;
        const std::string sql = insertSql();
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, insert.out(), nullptr) != SQLITE_OK) {
            return db.failure("cannot be written");
        }

        // Counts data rows without the header. It is the value of a generated ID, the expected
        // value of an "ID" column and the result.
        std::int64_t row = 0;
        for (;;) {
            auto more = reader.next(record);
            if (!more) {
                return csvFailure(more.error());
            }
            if (!more.value()) {
                break;
            }
            ++row;
            // A short row has no surplus field to point at, so the message gives the end of the
            // record; a long one is reported at its first field too many.
            if (record.size() < fieldCount) {
                return contentFailure(record.endLine(), record.endColumn(),
                                      "row has " + std::to_string(record.size())
                                          + " fields, the header has "
                                          + std::to_string(fieldCount));
            }
            if (record.size() > fieldCount) {
                return contentFailure(record.line(fieldCount), record.column(fieldCount),
                                      "row has " + std::to_string(record.size())
                                          + " fields, the header has "
                                          + std::to_string(fieldCount));
            }
            // Row 32767 is the last one accepted. The test comes before binding, so a larger
            // number cannot become an ID.
            if (row > kMaxRows) {
                return contentFailure(record.line(0), record.column(0),
                                      "more than " + std::to_string(kMaxRows) + " rows");
            }
            // The order is fixed: bindRow checks the single values, the table's rule relies on
            // that, and the row is inserted last. The bound texts still point into `record`, so it
            // must not be read into again before the step is done.
            if (auto bound = bindRow(insert.get(), record, row); !bound) {
                return bound.error();
            }
            if (m_table.rule) {
                if (std::optional<RuleFailure> broken = m_table.rule->row(record, m_fieldOf)) {
                    return contentFailure(broken->line, broken->column, broken->reason);
                }
            }
            if (sqlite3_step(insert.get()) != SQLITE_DONE) {
                return db.failure("cannot be written");
            }
            // Both calls are needed: SQLite refuses new bindings on a statement that has been
            // stepped but not reset, and the reset alone keeps the old values. bindRow leaves a
            // parameter alone when it should be NULL, so without clearing, an empty "Capoluogo"
            // would take the value of the row before.
            sqlite3_reset(insert.get());
            sqlite3_clear_bindings(insert.get());
        }
        if (m_table.rule) {
            if (std::optional<RuleFailure> broken = m_table.rule->end()) {
                return contentFailure(broken->line, broken->column, broken->reason);
            }
        }
        // Made after the rows are in, which is less work than updating an index at every insert.
        for (const std::string& column : m_table.indexedColumns) {
            const std::string index = "CREATE INDEX "
                                      + common::quotedIdentifier(m_table.sqlName + " " + column)
                                      + " ON " + common::quotedIdentifier(m_table.sqlName) + " ("
                                      + common::quotedIdentifier(column) + ")";
            if (auto made = db.execute(index); !made) {
                return made.error();
            }
        }
        // A file with just a header gives 0, and then any value that refers to this table is
        // refused.
        return row;
    }

private:
    common::Error
    contentFailure(std::size_t line, std::size_t column, const std::string& reason) const
    {
        return makeError(ErrorCode::BadData, common::pathText(m_file) + ":" + std::to_string(line)
                                                 + ":" + std::to_string(column) + ": " + reason);
    }

    // Reports a fault found by the CSV reader. Its detail follows the colon directly, in the place
    // where contentFailure writes the line and column.
    common::Error csvFailure(const common::Error& error) const
    {
        return makeError(ErrorCode::BadData, common::pathText(m_file) + ":" + error.detail);
    }

    // Finds the CSV field of each column by exact name, so the file may order its columns freely
    // and hold others, which are ignored. A wanted name that appears twice is refused, for
    // optional columns too, since it would be unclear which field counts. An optional column not
    // found keeps -1.
    Expected<void> mapHeader(const CsvRecord& header)
    {
        m_fieldOf.assign(m_table.columns.size(), -1);
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            const Column& column = m_table.columns[c];
            if (column.csvName.empty()) {
                continue;
            }
            for (std::size_t f = 0; f < header.size(); ++f) {
                if (header[f] != column.csvName) {
                    continue;
                }
                if (m_fieldOf[c] >= 0) {
                    return contentFailure(header.line(f), header.column(f),
                                          "column \"" + column.csvName + "\" appears twice");
                }
                m_fieldOf[c] = static_cast<int>(f);
            }
            if (m_fieldOf[c] < 0 && column.required) {
                return contentFailure(header.endLine(), header.endColumn(),
                                      "missing column \"" + column.csvName + "\"");
            }
        }
        return {};
    }

    Expected<void> createTable(TemporaryDatabase& db) const
    {
        std::string sql = "CREATE TABLE " + common::quotedIdentifier(m_table.sqlName) + " (";
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            if (c > 0) {
                sql += ", ";
            }
            sql += common::quotedIdentifier(m_table.columns[c].sqlName);
            sql += " ";
            sql += sqlType(m_table.columns[c].kind);
        }
        sql += ")";
        return db.execute(sql);
    }

    std::string insertSql() const
    {
        std::string sql = "INSERT INTO " + common::quotedIdentifier(m_table.sqlName) + " (";
        std::string values;
        // Both lists follow the order of m_table.columns, so the parameter of column c is c + 1.
        // bindRow depends on this, as SQLite numbers its parameters from 1.
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            sql += (c > 0 ? ", " : "") + common::quotedIdentifier(m_table.columns[c].sqlName);
            values += (c > 0 ? ", ?" : "?");
        }
        return sql + ") VALUES (" + values + ")";
    }

    // Checks each value and binds it to the insert, stopping at the first bad one. A parameter
    // passed over here is stored as NULL, which relies on load() clearing the bindings after each
    // row.
    Expected<void> bindRow(sqlite3_stmt* insert, const CsvRecord& record, std::int64_t row) const
    {
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            const Column& column = m_table.columns[c];
            const int parameter = static_cast<int>(c) + 1;
            // Must come before the test of m_fieldOf: a generated column has no CSV field, so its
            // entry is -1 and it would otherwise be stored as NULL.
            if (column.kind == Kind::GeneratedRowNumber) {
                sqlite3_bind_int64(insert, parameter, row);
                continue;
            }
            if (m_fieldOf[c] < 0) {
                continue; // an optional column the file does not have stays NULL
            }
            const auto f = static_cast<std::size_t>(m_fieldOf[c]);
            const std::string_view value = record[f];
            // The value's text is built only for a message, never for every field of every row.
            const auto fail = [&](const std::string& reason) {
                return contentFailure(record.line(f), record.column(f),
                                      "column \"" + column.csvName + "\": " + shownValue(value)
                                          + reason);
            };
            switch (column.kind) {
            case Kind::RowNumber:
            case Kind::Integer:
            case Kind::OptionalInteger:
            case Kind::DigitsText: {
                // Leaves the parameter unbound, so NULL is stored. In the other three kinds an
                // empty value fails as not being a whole number.
                if (value.empty() && column.kind == Kind::OptionalInteger) {
                    break;
                }
                const std::optional<std::int64_t> number = parseInteger(value);
                if (!number) {
                    return fail(" is not a whole number");
                }
                // Compares numbers, not texts: in data row 3, "03" passes and is stored as 3,
                // while "4" is refused. This makes the ID agree with the row position that
                // references from other tables are checked against.
                if (column.kind == Kind::RowNumber && *number != row) {
                    return fail(" in data row " + std::to_string(row)
                                + ": the IDs must be the row numbers 1, 2, 3 …");
                }
                // Takes the place of the column's own bounds. If the provinces had 100 rows, a
                // comune with "Provincia" 101 would be refused here and one with 100 accepted.
                if (column.referencedTable >= 0) {
                    const std::int64_t rows =
                        m_rowCounts[static_cast<std::size_t>(column.referencedTable)];
                    if (*number < 1 || *number > rows) {
                        return fail(" is not a row number of the table it refers to (1.."
                                    + std::to_string(rows) + ")");
                    }
                } else if (*number < column.minimum || *number > column.maximum) {
                    return fail(" is out of range");
                }
                if (column.kind == Kind::DigitsText) {
                    // Binds the original text and not the parsed number, so leading zeros survive:
                    // "007" is checked as 7 and stored as "007". SQLITE_STATIC means SQLite makes
                    // no copy, so the record must stay unchanged until the row has been inserted.
                    sqlite3_bind_text(insert, parameter, value.data(),
                                      static_cast<int>(value.size()), SQLITE_STATIC);
                } else {
                    sqlite3_bind_int64(insert, parameter, *number);
                }
                break;
            }
            case Kind::Real: {
                const std::optional<double> number = parseReal(value);
                if (!number) {
                    return fail(" is not a number");
                }
                if (*number < column.realMinimum || *number > column.realMaximum) {
                    return fail(" is out of range");
                }
                sqlite3_bind_double(insert, parameter, *number);
                break;
            }
            case Kind::CoordinateText:
                // The program reads coordinate texts without an exponent.
                if (!value.empty() && !parseReal(value, std::chars_format::fixed)) {
                    return fail(" is not a number with \".\" as decimal mark");
                }
                // A coordinate that passed, or an empty one, is bound as text like any other, so
                // "12.50" keeps its last zero.
                [[fallthrough]];
            case Kind::Text:
                sqlite3_bind_text(insert, parameter, value.data(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
                break;
            // Handled before the switch; the case is here so that the switch names every kind.
            case Kind::GeneratedRowNumber:
                break;
            }
        }
        return {};
    }

    const Table& m_table;
    std::filesystem::path m_file;
    const std::vector<std::int64_t>& m_rowCounts;
    std::vector<int> m_fieldOf; // CSV field of each column, -1 when the file lacks it
};

} // namespace

Expected<void> buildDatabase(const std::filesystem::path& dataDir,
                             const std::filesystem::path& outFile,
                             std::vector<std::string>* notes)
{
    std::error_code ec;
    // Checked at the start so that a folder given as output is reported before any loading is
    // done.
    if (std::filesystem::is_directory(outFile, ec)) {
        return makeError(ErrorCode::WriteFailed,
                         common::pathText(outFile) + ": is a folder, not a file");
    }
    // Every input must be there before anything is written.
    for (std::string_view name : kDataFiles) {
        const std::filesystem::path file = dataDir / name;
        if (!std::filesystem::is_regular_file(file, ec)) {
            return makeError(ErrorCode::NotFound, common::pathText(file) + ": file not found");
        }
    }
    std::vector<std::string> missingIslandFiles;
    // These files are optional: a missing one is remembered for the note and does not stop the
    // build.
    for (std::string_view name : kIslandFiles) {
        if (!std::filesystem::is_regular_file(dataDir / name, ec)) {
            missingIslandFiles.emplace_back(name);
        }
    }
    // True when no island file is missing, or when the sole missing one is kIslandFiles[2]. If
    // either of the others is missing, no island table is built, even when the remaining files are
    // there.
    const bool hasIslandRule =
        std::none_of(missingIslandFiles.begin(), missingIslandFiles.end(),
                     [](const std::string& name) { return name != kIslandFiles[2]; });
    std::vector<std::string> found;
    // Without a coastline the maps only lack a background: no note.
    const bool hasCoast = std::filesystem::is_regular_file(dataDir / kCoastFile, ec);
    if (!missingIslandFiles.empty()) {
        std::string names;
        for (const std::string& name : missingIslandFiles) {
            names += (names.empty() ? "" : ", ") + name;
        }
        found.push_back(names + " not found in " + common::pathText(dataDir) + ": "
                        + (hasIslandRule ? "the list of the comuni on the islands is left out"
                                         : "the database has no island tables, so sites on the "
                                           "minor islands take the grid's values"));
    }

    TemporaryDatabase db;
    if (auto opened = db.open(outFile); !opened) {
        return opened.error();
    }
    // The file only counts once renamed into place, so no journal is needed while it is built.
    if (auto set = db.execute("PRAGMA journal_mode=OFF; BEGIN"); !set) {
        return set.error();
    }
    std::vector<Table> all = tables();
    if (hasIslandRule) {
        // The flag adds the table of the comuni only when all the island files are present.
        for (Table& table : islandTables(missingIslandFiles.empty())) {
            all.push_back(std::move(table));
        }
    }
    // Comes last, so that its presence does not move the index of any other table.
    if (hasCoast) {
        all.push_back(coastTable());
    }
    std::vector<std::int64_t> rowCounts;
    for (const Table& table : all) {
        TableLoader loader(table, dataDir / table.fileName, rowCounts);
        Expected<std::int64_t> rows = loader.load(db);
        if (!rows) {
            return rows.error();
        }
        // Appended in the order of `all`, so rowCounts[i] belongs to all[i]. During a load it
        // holds the counts of the earlier tables and no others, which is why a reference can point
        // backwards but not forwards.
        rowCounts.push_back(rows.value());
    }
    if (auto committed = db.execute("COMMIT"); !committed) {
        return committed.error();
    }
    if (auto renamed = db.commitTo(outFile); !renamed) {
        return renamed.error();
    }
    // Handed over after the database is in place, so a failed build leaves the caller's list
    // untouched. A success replaces its old content, with an empty list when there is nothing to
    // tell.
    if (notes != nullptr) {
        *notes = std::move(found);
    }
    return {};
}

} // namespace velmaro::tools
