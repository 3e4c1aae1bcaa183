#pragma once

#include "common/Expected.h"

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::tools {

// One record of a CSV text: its fields exactly as written (quotes removed, doubled quotes made
// single, blanks kept) and where each field begins, for messages. Reused from record to record,
// so reading many records allocates only while fields grow longer than before.
class CsvRecord
{
public:
    std::size_t size() const { return m_count; }
    std::string_view operator[](std::size_t i) const { return m_fields[i].text; }
    // 1-based line and character column where field i begins (a column counts characters).
    std::size_t line(std::size_t i) const { return m_fields[i].line; }
    std::size_t column(std::size_t i) const { return m_fields[i].column; }
    // 1-based line and column just after the record's last character (before its line end).
    std::size_t endLine() const { return m_endLine; }
    std::size_t endColumn() const { return m_endColumn; }

private:
    friend class CsvReader;
    struct Field
    {
        std::string text;
        std::size_t line = 0;
        std::size_t column = 0;
    };
    std::vector<Field> m_fields;
    std::size_t m_count = 0;
    std::size_t m_endLine = 0;
    std::size_t m_endColumn = 0;
};

// Reads RFC 4180 CSV from a stream buffer (not owned; it must outlive the reader): fields
// separated by commas, records by LF, CRLF or CR, fields in double quotes may hold commas, line
// ends and doubled quotes. The text must be UTF-8; a leading byte order mark is skipped. Lines
// that are entirely empty are skipped.
class CsvReader
{
public:
    explicit CsvReader(std::streambuf& input);
    // The same for a piece of a text that begins a record at line `firstLine` (1-based): lines
    // are counted from there, and a leading byte order mark is part of the first field.
    CsvReader(std::streambuf& input, std::size_t firstLine);

    // Fills `record` with the next record and returns true, or returns false at the end of the
    // input. A quote inside an unquoted field, a character after a closing quote, a quoted field
    // left open at the end, or bytes that are not UTF-8 give an error whose detail reads
    // "<line>:<column>: <reason>"; reading cannot go on after it.
    common::Expected<bool> next(CsvRecord& record);

private:
    int get();
    int peek();
    common::Error failure(std::size_t line, std::size_t column, std::string_view reason) const;

    std::streambuf& m_input;
    std::size_t m_line = 1;
    std::size_t m_column = 1;
    int m_pendingContinuation = 0;
    std::size_t m_badLine = 0; // where the last bytes that are not UTF-8 began
    std::size_t m_badColumn = 0;
    bool m_started = false;
};

} // namespace velmaro::tools
