/*
 * Splits CSV text into records one byte at a time while checking its UTF-8 form and tracking line
 * and column. next() looks ahead with peek(), which changes nothing, and consumes through get(),
 * which keeps the position and the count of continuation bytes still due. Plain ASCII bypasses
 * get() and advances the column itself. Any new path that consumes bytes must keep that shared
 * state right, since error positions come from it.
 */
#include "tools/dbbuild/CsvReader.h"

#include <string>

namespace velmaro::tools {

namespace {

constexpr int kEnd = std::char_traits<char>::eof();
// Differs from end of file and from each byte value 0 to 255, so one int can carry all three
// outcomes.
constexpr int kBadUtf8 = -2;

bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

} // namespace

CsvReader::CsvReader(std::streambuf& input)
    : m_input(input)
{}

CsvReader::CsvReader(std::streambuf& input, std::size_t firstLine)
    : m_input(input)
    , m_line(firstLine)
    , m_started(true)
{}

int CsvReader::peek()
{
    const int c = m_input.sgetc();
    return c == kEnd ? kEnd : static_cast<unsigned char>(c);
}

// Consumes one byte. A multi-byte character counts as one column, added at its lead byte: E2 82 AC
// sets two pending bytes and moves the column once, then 82 and AC bring the count to zero.
int CsvReader::get()
{
    const int raw = m_input.sbumpc();
    if (raw == kEnd) {
        // Input that ends inside a character is an error, not a normal end.
        return m_pendingContinuation > 0 ? kBadUtf8 : kEnd;
    }
    const auto b = static_cast<unsigned char>(raw);
    if ((b & 0xC0U) == 0x80U) {
        if (m_pendingContinuation == 0) {
            m_badLine = m_line;
            m_badColumn = m_column;
            return kBadUtf8;
        }
        --m_pendingContinuation;
        return b;
    }
    if (m_pendingContinuation > 0) {
        return kBadUtf8; // reported where the unfinished character began
    }
    if (b >= 0x80U) {
        m_badLine = m_line;
        m_badColumn = m_column;
        // Lead bytes C0, C1 and F5..FF never start a valid sequence.
        if (b < 0xC2U || b > 0xF4U) {
            return kBadUtf8;
        }
        m_pendingContinuation = b >= 0xF0U ? 3 : (b >= 0xE0U ? 2 : 1);
    }
    // A CR alone ends a line as well; in CR LF the LF counts it.
    if (b == '\n' || (b == '\r' && m_input.sgetc() != '\n')) {
        ++m_line;
        m_column = 1;
    } else if (b != '\r') {
        ++m_column;
    }
    return b;
}

common::Error
CsvReader::failure(std::size_t line, std::size_t column, std::string_view reason) const
{
    return common::makeError(common::ErrorCode::BadData, std::to_string(line) + ":"
                                                             + std::to_string(column) + ": "
                                                             + std::string(reason));
}

common::Expected<bool> CsvReader::next(CsvRecord& record)
{
    if (!m_started) {
        m_started = true;
        // A byte order mark is no part of the first field.
        if (peek() == 0xEF) {
            std::string mark;
            // Read past get(), so the mark takes up no column and the first field still begins at
            // column 1.
            mark.push_back(static_cast<char>(m_input.sbumpc()));
            if (peek() == 0xBB) {
                mark.push_back(static_cast<char>(m_input.sbumpc()));
                if (peek() == 0xBF) {
                    m_input.sbumpc();
                    mark.clear();
                }
            }
            // An incomplete mark is returned last byte first: after EF BB, BB goes back and then
            // EF, so the text reads again in its order.
            for (auto it = mark.rbegin(); it != mark.rend(); ++it) {
                m_input.sputbackc(*it);
            }
        }
    }
    // Skip lines that are entirely empty.
    while (isLineEnd(peek())) {
        if (get() == '\r' && peek() == '\n') {
            get();
        }
    }
    record.m_count = 0;
    // Tested after the empty lines are gone, so "a,b" with several line ends behind it gives one
    // record and then false.
    if (peek() == kEnd) {
        return false;
    }
    for (;;) {
        if (record.m_count == record.m_fields.size()) {
            record.m_fields.emplace_back();
        }
        CsvRecord::Field& field = record.m_fields[record.m_count++];
        field.text.clear();
        field.line = m_line;
        field.column = m_column;
        int c = peek();
        if (c == '"') {
            get();
            for (;;) {
                c = peek();
                if (c != '"' && c < 0x80 && !isLineEnd(c) && c != kEnd
                    && m_pendingContinuation == 0) {
                    // Plain ASCII inside quotes: as in an unquoted field, no state to follow.
                    m_input.sbumpc();
                    // sbumpc() bypasses get(), so the column is moved by hand.
                    ++m_column;
                    field.text.push_back(static_cast<char>(c));
                    continue;
                }
                c = get();
                if (c == kBadUtf8) {
                    return failure(m_badLine, m_badColumn, "text is not UTF-8");
                }
                if (c == kEnd) {
                    return failure(field.line, field.column, "quoted field is not closed");
                }
                if (c == '"') {
                    // A second quote makes the pair one literal quote, as in "a""b" for a"b;
                    // anything else means this one closed the field.
                    if (peek() != '"') {
                        break;
                    }
                    get();
                }
                field.text.push_back(static_cast<char>(c));
            }
            c = peek();
            if (c != ',' && c != kEnd && !isLineEnd(c)) {
                return failure(m_line, m_column, "character after the closing quote of a field");
            }
        } else {
            for (;;) {
                c = peek();
                if (c == ',' || c == kEnd || isLineEnd(c)) {
                    break;
                }
                if (c == '"') {
                    // The quote was only peeked at, so the current position is still its own.
                    return failure(m_line, m_column, "quote inside a field that is not quoted");
                }
                if (c < 0x80 && m_pendingContinuation == 0) {
                    // Plain ASCII, the bulk of every file: no UTF-8 state to follow.
                    m_input.sbumpc();
                    ++m_column;
                    field.text.push_back(static_cast<char>(c));
                    continue;
                }
                c = get();
                if (c == kBadUtf8) {
                    return failure(m_badLine, m_badColumn, "text is not UTF-8");
                }
                field.text.push_back(static_cast<char>(c));
            }
        }
        // A character cut short by a separator or the end is no UTF-8 either.
        if (m_pendingContinuation > 0) {
            return failure(m_badLine, m_badColumn, "text is not UTF-8");
        }
        if (c == ',') {
            get();
            // A comma always opens another field, even at the end of the line: "a," has two, the
            // second empty.
            continue;
        }
        // Taken before the line end is consumed, because get() then moves on to the next line.
        record.m_endLine = m_line;
        record.m_endColumn = m_column;
        if (c != kEnd && get() == '\r' && peek() == '\n') {
            get();
        }
        return true;
    }
}

} // namespace velmaro::tools
