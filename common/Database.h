#pragma once

#include "common/Expected.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmaro::common {

// One untyped field value as the database delivers it. The conversions follow the rules of the
// program's readers: a null, a blob, a text that is not a number as a whole, or a value outside
// the target's range gives no value, so the caller keeps its start value.
class FieldValue
{
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    FieldValue() = default;
    static FieldValue null() { return FieldValue(); }
    static FieldValue integer(std::int64_t value);
    static FieldValue real(double value);
    static FieldValue text(std::string value);
    static FieldValue blob(std::string bytes);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    // Whole numbers: a real is rounded half to even; a text must be a number as a whole
    // (blanks around it allowed, "." as decimal mark) and is then rounded the same way.
    std::optional<std::int16_t> toInt16() const;
    std::optional<std::int32_t> toInt32() const;
    // Single precision, rounded to nearest; a finite value beyond the single range gives none.
    std::optional<float> toSingle() const;
    // Texts as stored; integers as decimal digits; reals with "." and up to 15 significant
    // digits ("45.3671"); nulls and blobs give none.
    std::optional<std::string> toText() const;
    // The exact number a field holds, for comparisons ("3" and 3 and 3.0 are all 3).
    std::optional<double> toNumber() const;

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_text;
};

// The number a field text spells as a whole: blanks (space, tab) around it are allowed, then an
// optional sign, digits with "." as the only decimal mark, and an optional exponent. Anything
// else, an empty text, or a value beyond the double range gives none. Never follows the locale.
std::optional<double> numberFromFieldText(std::string_view text);

// A forward-only reader of one table's rows in table order (rowid order). Owns its statement;
// valid only while the Database it came from is open. Move-only.
class TableReader
{
public:
    TableReader(TableReader&& other) noexcept;
    TableReader& operator=(TableReader&& other) noexcept;
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;
    ~TableReader();

    // Moves to the next row: true when a row is current, false at the end of the table. A
    // failure of the engine (a damaged file) is an error; the reader then stays at the end.
    Expected<bool> next();

    // The position of a column by its exact name, or none when the table has no such column.
    std::optional<int> column(std::string_view name) const;
    const std::vector<std::string>& columnNames() const { return m_columns; }
    // The current row's value of the column at `position`; a null for a bad position or when no
    // row is current.
    FieldValue value(int position) const;
    // The current row's value at `position` as FieldValue::toSingle and toNumber give it, read
    // without building the field value first (for tables of many numbers).
    std::optional<float> single(int position) const;
    std::optional<double> number(int position) const;
    // The same for FieldValue::toInt16, toInt32 and toText; text() assigns into `out` (keeping
    // its storage) and says whether there was a text.
    std::optional<std::int16_t> int16(int position) const;
    std::optional<std::int32_t> int32(int position) const;
    bool text(int position, std::string& out) const;
    // The current row's value of the named column; NotFound when the table has no such column.
    Expected<FieldValue> field(std::string_view name) const;

private:
    friend class Database;
    explicit TableReader(sqlite3_stmt* statement);
    // True when a row is current and `position` is one of its columns.
    bool hasField(int position) const;

    sqlite3_stmt* m_statement = nullptr;
    std::vector<std::string> m_columns;
    bool m_hasRow = false;
    bool m_done = false;
};

// A read-only connection to a database file. Opening never creates a file and never writes to
// one. Closed by close() or the destructor. Move-only; not for use by two threads at once.
class Database
{
public:
    // Opens the file at `file` read-only. NotFound when there is no such file (or it is a
    // folder), ReadFailed when it cannot be opened, BadData when it is not a database.
    static Expected<Database> open(const std::filesystem::path& file);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Every row of the table named `table`, in table order. NotFound when there is no such table.
    Expected<TableReader> readTable(std::string_view table) const;
    // The same rows with only those of `columns` that the table has (found as
    // TableReader::column finds them), for reading a few columns of a wide table.
    Expected<TableReader> readTable(std::string_view table,
                                    std::initializer_list<std::string_view> columns) const;

    // The rows of `table` whose column `column` holds the whole number `value`, in table order.
    // Uses the column's index when there is one. NotFound for a missing table or column.
    Expected<TableReader>
    readRowsWhere(std::string_view table, std::string_view column, std::int64_t value) const;

    // True when the table exists.
    bool hasTable(std::string_view table) const;

private:
    explicit Database(sqlite3* db);
    Expected<TableReader> prepare(const std::string& sql, std::string_view table) const;
    // The rows of `select`, a query on `table` alone, by rowid when the table has one.
    // NotFound when there is no such table.
    Expected<TableReader> prepareInTableOrder(std::string_view table,
                                              const std::string& select) const;

    sqlite3* m_db = nullptr;
    std::filesystem::path m_file;
};

// An SQL identifier in double quotes, inner quotes doubled, for names the program itself gives.
std::string quotedIdentifier(std::string_view name);

} // namespace velmaro::common
