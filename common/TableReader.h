#pragma once

#include "common/Expected.h"
#include "common/FieldValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace velmaro::common {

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

} // namespace velmaro::common
