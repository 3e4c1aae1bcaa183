/*
 * Reads SQLite files without writing to them and turns their loosely typed fields into checked C++
 * values. Database opens and probes a file, then prepares statements; each goes to a TableReader,
 * which owns it, is moved from row to row by next() and reads the current row by position. A field
 * that is null, a blob or out of range for the type asked for gives nullopt, not a clamped number.
 * FieldValue holds a copy of one field and converts it with the same helpers as the reader's
 * direct accessors, so both routes agree. A failed open, prepare or step comes back as an error
 * with the engine's message.
 */
#include "common/Database.h"

#include "common/DecimalText.h"
#include "common/PathText.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace velmaro::common {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<double> finiteOrNone(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Compares before narrowing, so 40000 asked for as an int16 gives nullopt and not the wrapped
// -25536.
template <typename Int>
std::optional<Int> wholeFromInteger(std::int64_t value)
{
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
        return std::nullopt;
    }
    return static_cast<Int>(value);
}

template <typename Int>
std::optional<Int> wholeFromNumber(std::optional<double> number)
{
    // The number must be finite, as NaN would slip past both comparisons below; toNumber() and
    // number() see to that.
    if (!number) {
        return std::nullopt;
    }
    // Half to even, as every reader of the program turns a number into a whole one.
    const double rounded = std::nearbyint(*number);
    // Checked after rounding: for an int16, 32767.4 becomes 32767 and passes, while 32767.5
    // becomes 32768 and is refused. Out of range, the cast below would be undefined. The limits of
    // 16 and 32 bits are exact as doubles; the 64-bit maximum would not be.
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::nullopt;
    }
    return static_cast<Int>(rounded);
}

std::optional<float> singleFromNumber(std::optional<double> number)
{
    // A number beyond the range of float is refused instead of turning into infinity; one within
    // it is rounded to a float.
    if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(*number);
}

// Folds A to Z alone, as the engine does for names, so accented letters must match byte for byte.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

FieldValue FieldValue::integer(std::int64_t value)
{
    FieldValue v;
    v.m_kind = Kind::Integer;
    v.m_integer = value;
    return v;
}

FieldValue FieldValue::real(double value)
{
    FieldValue v;
    v.m_kind = Kind::Real;
    v.m_real = value;
    return v;
}

FieldValue FieldValue::text(std::string value)
{
    FieldValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

FieldValue FieldValue::blob(std::string bytes)
{
    FieldValue v;
    v.m_kind = Kind::Blob;
    // Bytes are kept in the same member as text, so only m_kind tells the two apart.
    v.m_text = std::move(bytes);
    return v;
}

std::optional<double> FieldValue::toNumber() const
{
    switch (m_kind) {
    case Kind::Integer:
        // Above 2^53 a double cannot hold every whole number, so a large integer may come back
        // rounded.
        return static_cast<double>(m_integer);
    case Kind::Real:
        return finiteOrNone(m_real);
    case Kind::Text:
        return numberFromFieldText(m_text);
    case Kind::Null:
    case Kind::Blob:
        break;
    }
    return std::nullopt;
}

std::optional<std::int16_t> FieldValue::toInt16() const
{
    // An integer is range-checked as it is; other kinds are read as a number and rounded, so the
    // real 2.5 gives 2 and the text "3.5" gives 4.
    if (m_kind == Kind::Integer) {
        return wholeFromInteger<std::int16_t>(m_integer);
    }
    return wholeFromNumber<std::int16_t>(toNumber());
}

std::optional<std::int32_t> FieldValue::toInt32() const
{
    if (m_kind == Kind::Integer) {
        return wholeFromInteger<std::int32_t>(m_integer);
    }
    return wholeFromNumber<std::int32_t>(toNumber());
}

std::optional<float> FieldValue::toSingle() const
{
    return singleFromNumber(toNumber());
}

std::optional<std::string> FieldValue::toText() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text;
    case Kind::Integer:
        return std::to_string(m_integer);
    case Kind::Real:
        // Infinity and NaN have no text, just as they have no number in toNumber().
        if (!std::isfinite(m_real)) {
            return std::nullopt;
        }
        return DecimalText(m_real, 15).str();
    case Kind::Null:
    case Kind::Blob:
        break;
    }
    return std::nullopt;
}

// Allows blanks and tabs around the number, one leading plus and an exponent; the decimal mark is
// the point, whatever the locale. " 12.5 " gives 12.5 and "1e3" gives 1000, while "12,5" and an
// empty text give nullopt.
std::optional<double> numberFromFieldText(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars takes a minus but no plus, so one plus is dropped here. "+5" gives 5; "+-5" and
    // "++5" stay as they are and fail the test of the first character below.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // from_chars also reads "inf" and "nan"; a field must spell a finite number.
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(first == '.' || (first >= '0' && first <= '9'))) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The number must reach the end of the text, so "12 kg" is refused whole; 1e999 is refused as
    // out of range.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return finiteOrNone(value);
}

// Doubles each quote within the name, which would otherwise end the identifier early: a"b becomes
// "a""b".
std::string quotedIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

// ---------------------------------------------------------------------------------------------

TableReader::TableReader(sqlite3_stmt* statement)
    : m_statement(statement)
{
    // The reader owns the statement from here on. Names are copied once, so later look-ups by name
    // need no call into the engine.
    const int count = sqlite3_column_count(statement);
    m_columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        // A null name still takes its place as an empty one, so positions here match those of the
        // statement.
        m_columns.emplace_back(name != nullptr ? name : "");
    }
}

// The source is left with no statement and marked as done: its next() gives false and its
// destructor finalises a null pointer, which the engine ignores.
TableReader::TableReader(TableReader&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_columns(std::move(other.m_columns))
    , m_hasRow(std::exchange(other.m_hasRow, false))
    , m_done(std::exchange(other.m_done, true))
{}

TableReader& TableReader::operator=(TableReader&& other) noexcept
{
    if (this != &other) {
        // The statement held so far must go first, or it would leak and keep its connection from
        // closing.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_columns = std::move(other.m_columns);
        m_hasRow = std::exchange(other.m_hasRow, false);
        m_done = std::exchange(other.m_done, true);
    }
    return *this;
}

TableReader::~TableReader()
{
    sqlite3_finalize(m_statement);
}

// Gives true with a row to read, false at the end and an error when a step fails. It has to be
// called before the first row can be read too.
Expected<bool> TableReader::next()
{
    if (m_done || m_statement == nullptr) {
        m_hasRow = false;
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    // Set after a failure as well. Stepping a finished statement again would restart it from the
    // first row, so later calls must stop at the test above.
    m_done = true;
    if (rc == SQLITE_DONE) {
        return false;
    }
    sqlite3* db = sqlite3_db_handle(m_statement);
    return makeError(ErrorCode::ReadFailed,
                     std::string("reading rows failed: ") + sqlite3_errmsg(db));
}

std::optional<int> TableReader::column(std::string_view name) const
{
    // An exact match goes before one in another case, so columns "id" and "ID" are each found
    // under their own name.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == name) {
            return static_cast<int>(i);
        }
    }
    // Column names are not case-sensitive in the database engine.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (sameNameIgnoringCase(m_columns[i], name)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Guards the reads by position: with no current row, or a position outside it, the engine's column
// calls have undefined results.
bool TableReader::hasField(int position) const
{
    return m_hasRow && position >= 0 && position < static_cast<int>(m_columns.size());
}

FieldValue TableReader::value(int position) const
{
    if (!hasField(position)) {
        return FieldValue::null();
    }
    // The type is asked for before the value, since fetching a field as another type may convert
    // it and leave its type undefined.
    switch (sqlite3_column_type(m_statement, position)) {
    case SQLITE_INTEGER:
        return FieldValue::integer(sqlite3_column_int64(m_statement, position));
    case SQLITE_FLOAT:
        return FieldValue::real(sqlite3_column_double(m_statement, position));
    case SQLITE_TEXT: {
        // The text is fetched before its length: fetching may convert it, for instance from
        // UTF-16, and the length must be that of the result. Passing the length on also keeps zero
        // bytes within the text.
        const auto* text = sqlite3_column_text(m_statement, position);
        const int bytes = sqlite3_column_bytes(m_statement, position);
        return FieldValue::text(
            std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)));
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(m_statement, position);
        const int bytes = sqlite3_column_bytes(m_statement, position);
        // The engine gives a null pointer for a blob of no bytes; it stays an empty blob here and
        // does not become a null field.
        if (data == nullptr) {
            return FieldValue::blob({});
        }
        return FieldValue::blob(
            std::string(static_cast<const char*>(data), static_cast<std::size_t>(bytes)));
    }
    default:
        break;
    }
    return FieldValue::null();
}

// Gives the same result as value(position).toNumber(), but builds no FieldValue for a field stored
// as a number.
std::optional<double> TableReader::number(int position) const
{
    if (!hasField(position)) {
        return std::nullopt;
    }
    // One look-up of the field for its type and its number (tables of many numbers read this).
    sqlite3_value* field = sqlite3_column_value(m_statement, position);
    switch (sqlite3_value_type(field)) {
    case SQLITE_FLOAT:
        return finiteOrNone(sqlite3_value_double(field));
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(field));
    case SQLITE_NULL:
        return std::nullopt;
    default:
        // Text is parsed from a copy; a blob ends as nullopt.
        return value(position).toNumber();
    }
}

std::optional<float> TableReader::single(int position) const
{
    return singleFromNumber(number(position));
}

std::optional<std::int16_t> TableReader::int16(int position) const
{
    if (!hasField(position)) {
        return std::nullopt;
    }
    // The same split as in FieldValue::toInt16(), without the FieldValue for an integer field.
    if (sqlite3_column_type(m_statement, position) == SQLITE_INTEGER) {
        return wholeFromInteger<std::int16_t>(sqlite3_column_int64(m_statement, position));
    }
    return wholeFromNumber<std::int16_t>(number(position));
}

std::optional<std::int32_t> TableReader::int32(int position) const
{
    if (!hasField(position)) {
        return std::nullopt;
    }
    if (sqlite3_column_type(m_statement, position) == SQLITE_INTEGER) {
        return wholeFromInteger<std::int32_t>(sqlite3_column_int64(m_statement, position));
    }
    return wholeFromNumber<std::int32_t>(number(position));
}

// Fills the caller's string, whose storage can thus serve again for the next row. On false `out`
// keeps its former content, so the result must be tested.
bool TableReader::text(int position, std::string& out) const
{
    if (!hasField(position)) {
        return false;
    }
    if (sqlite3_column_type(m_statement, position) == SQLITE_TEXT) {
        const auto* text = sqlite3_column_text(m_statement, position);
        const int bytes = sqlite3_column_bytes(m_statement, position);
        out.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
        return true;
    }
    // Integers and finite reals are spelled out as text; a null field or a blob gives false.
    std::optional<std::string> converted = value(position).toText();
    if (!converted) {
        return false;
    }
    out = std::move(*converted);
    return true;
}

// A missing column is an error, while a null field, or a read with no current row, is a null
// value. The name is searched for at each call, so a loop over many rows does better with column()
// once and then positions.
Expected<FieldValue> TableReader::field(std::string_view name) const
{
    const std::optional<int> position = column(name);
    if (!position) {
        return makeError(ErrorCode::NotFound, "no column \"" + std::string(name) + "\"");
    }
    return value(*position);
}

// ---------------------------------------------------------------------------------------------

Database::Database(sqlite3* db)
    : m_db(db)
{}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_file(std::move(other.m_file))
{}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        // Without this the connection held so far would be lost unclosed.
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_file = std::move(other.m_file);
    }
    return *this;
}

Database::~Database()
{
    close();
}

void Database::close()
{
    if (m_db != nullptr) {
        // Readers still alive keep their statements; close_v2 defers until they are finalised.
        sqlite3_close_v2(m_db);
        // Makes a second close() do nothing, and lets hasTable() and prepare() see that the
        // database is closed.
        m_db = nullptr;
    }
}

Expected<Database> Database::open(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A missing path, a folder or a path whose status cannot be read is reported here as NotFound;
    // the engine would give just a general failure to open.
    if (ec || !std::filesystem::exists(status)) {
        return makeError(ErrorCode::NotFound, "no database file " + common::pathText(file));
    }
    if (std::filesystem::is_directory(status)) {
        return makeError(ErrorCode::NotFound,
                         "a folder, not a database file: " + common::pathText(file));
    }
    sqlite3* db = nullptr;
    // Read-only and without URI parsing: the path is a plain file name and is never created.
    // One connection serves one thread, so the per-call locking is left out.
    const int rc = sqlite3_open_v2(common::pathText(file).c_str(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string detail = "cannot open " + common::pathText(file);
        // A failed open mostly leaves a handle all the same. It carries the message, so it is read
        // first and closed afterwards.
        if (db != nullptr) {
            detail += ": ";
            detail += sqlite3_errmsg(db);
        }
        sqlite3_close_v2(db);
        return makeError(ErrorCode::ReadFailed, detail);
    }
    // Waits up to 250 ms for a lock held by another connection before a call gives up as busy.
    sqlite3_busy_timeout(db, 250);
    // A double-quoted name that is no column must be an error, not a string literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The connection has an owner from here on, so the error return below closes it too.
    Database database(db);
    database.m_file = file;
    // Opening is lazy in the engine; touching the schema tells a database from any other file.
    sqlite3_stmt* probe = nullptr;
    int probeRc =
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &probe, nullptr);
    if (probeRc == SQLITE_OK) {
        probeRc = sqlite3_step(probe);
    }
    sqlite3_finalize(probe);
    // A database with no tables gives SQLITE_DONE and still opens.
    if (probeRc != SQLITE_ROW && probeRc != SQLITE_DONE) {
        // Wrong or damaged content is BadData; other causes, such as a lock that outlasts the
        // wait, are ReadFailed.
        const ErrorCode code = (probeRc == SQLITE_NOTADB || probeRc == SQLITE_CORRUPT)
                                   ? ErrorCode::BadData
                                   : ErrorCode::ReadFailed;
        return makeError(code, "not a readable database: " + common::pathText(file) + ": "
                                   + sqlite3_errmsg(db));
    }
    return database;
}

// Finds views as well as tables. The comparison is case-sensitive, so the name must be spelled as
// in the schema; a query that fails counts as not found.
bool Database::hasTable(std::string_view table) const
{
    if (m_db == nullptr) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(
            m_db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1", -1,
            &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    // The length is given because a string_view need not end in a zero byte.
    sqlite3_bind_text(statement, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

// `table` serves the error text alone; the statement comes entirely from `sql`.
Expected<TableReader> Database::prepare(const std::string& sql, std::string_view table) const
{
    if (m_db == nullptr) {
        return makeError(ErrorCode::ReadFailed, "database is closed");
    }
    sqlite3_stmt* statement = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        const std::string message = sqlite3_errmsg(m_db);
        // The engine has one general code for errors in SQL, so a missing table or column is
        // recognised by how its message begins.
        const bool missing =
            message.rfind("no such table", 0) == 0 || message.rfind("no such column", 0) == 0;
        return makeError(missing ? ErrorCode::NotFound : ErrorCode::ReadFailed,
                         "table \"" + std::string(table) + "\": " + message);
    }
    return TableReader(statement);
}

Expected<TableReader> Database::prepareInTableOrder(std::string_view table,
                                                    const std::string& select) const
{
    // `select` must not have an ORDER BY of its own, as one is appended below.
    if (!hasTable(table)) {
        return makeError(ErrorCode::NotFound, "no table \"" + std::string(table) + "\"");
    }
    Expected<TableReader> reader = prepare(select + " ORDER BY rowid", table);
    if (!reader) {
        // Views and tables without rowid have no rowid; their own order is then the table order.
        return prepare(select, table);
    }
    return reader;
}

Expected<TableReader> Database::readTable(std::string_view table) const
{
    return prepareInTableOrder(table, "SELECT * FROM " + quotedIdentifier(table));
}

// Narrows the reading to the columns that exist. A name not found is left out without an error, so
// positions must be looked up with column(). The whole table is read instead when no name is
// found, when names clash or when the narrower statement cannot be prepared.
Expected<TableReader> Database::readTable(std::string_view table,
                                          std::initializer_list<std::string_view> columns) const
{
    // Prepared first, as it reports a missing table, supplies the real column names and is the
    // reading to fall back on.
    Expected<TableReader> all = readTable(table);
    if (!all) {
        return all;
    }
    const std::vector<std::string>& names = all->columnNames();
    // Names that differ only in case would make a name in the query ambiguous.
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            if (sameNameIgnoringCase(names[i], names[j])) {
                return all;
            }
        }
    }
    std::string list;
    for (const std::string_view name : columns) {
        if (const std::optional<int> at = all->column(name)) {
            list += list.empty() ? "" : ", ";
            // Columns come in the order asked for, spelled as the table has them: "id" becomes
            // "ID" if that is its name there.
            list += quotedIdentifier(names[static_cast<std::size_t>(*at)]);
        }
    }
    if (list.empty()) {
        return all;
    }
    // In the order the whole reading has: by rowid when the table has one.
    const std::string_view allSql = sqlite3_sql(all->m_statement);
    // The statement's own SQL ends this way only if the first attempt in prepareInTableOrder()
    // succeeded.
    constexpr std::string_view kByRowid = " ORDER BY rowid";
    const bool byRowid = allSql.size() >= kByRowid.size()
                         && allSql.substr(allSql.size() - kByRowid.size()) == kByRowid;
    std::string sql = "SELECT " + list + " FROM " + quotedIdentifier(table);
    if (byRowid) {
        sql += kByRowid;
    }
    Expected<TableReader> some = prepare(sql, table);
    // The error of the narrower statement is dropped; `all` has not been stepped yet, so it still
    // starts at the first row.
    return some ? std::move(some) : std::move(all);
}

Expected<TableReader>
Database::readRowsWhere(std::string_view table, std::string_view column, std::int64_t value) const
{
    // An unknown column fails when the statement is prepared, as open() turned off reading quoted
    // names as strings.
    Expected<TableReader> reader =
        prepareInTableOrder(table, "SELECT * FROM " + quotedIdentifier(table) + " WHERE "
                                       + quotedIdentifier(column) + " = ?1");
    if (reader) {
        // Bound before the reader is handed out, because the engine refuses to bind to a statement
        // that is already running.
        sqlite3_bind_int64(reader->m_statement, 1, value);
    }
    return reader;
}

} // namespace velmaro::common
