#pragma once

#include "common/Expected.h"
#include "common/TableReader.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

struct sqlite3;

namespace velmaro::common {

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
