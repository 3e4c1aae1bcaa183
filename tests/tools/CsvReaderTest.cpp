/*
 * Checks the CSV reader on texts held in memory: the fields it yields, the position and reason of
 * a failure, and where a record's fields begin. The first two tests are tables of cases that go
 * through readAll, which turns a whole input into its records and at most one error text. The last
 * test calls the reader directly, because it needs positions that readAll drops.
 */
#include "tools/dbbuild/CsvReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velmaro::tools {
namespace {

struct Read
{
    std::vector<std::vector<std::string>> records;
    std::string error; // "line:column: reason" of the first failure
};

// Calls next() until it gives false, the end of the input, or an error, whose detail is kept.
// Records read before a failure stay in the result. One CsvRecord serves all rounds, so its fields
// are copied into strings before the next call.
Read readAll(const std::string& text)
{
    std::stringbuf input(text);
    CsvReader reader(input);
    CsvRecord record;
    Read result;
    for (;;) {
        auto more = reader.next(record);
        if (!more) {
            result.error = more.error().detail;
            return result;
        }
        if (!more.value()) {
            return result;
        }
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < record.size(); ++i) {
            fields.emplace_back(record[i]);
        }
        result.records.push_back(std::move(fields));
    }
}

using Records = std::vector<std::vector<std::string>>;

TEST(CsvReader, FieldsComeAsWritten)
{
    const struct
    {
        const char* label;
        std::string text;
        Records records;
    } cases[] = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"blanks are kept", " I ,II \n", {{" I ", "II "}}},
        {"quoted blanks, comma, quote and line end",
         "\"I \",\"a,b\",\"say \"\"hi\"\"\",\"x\ny\"\n",
         {{"I ", "a,b", "say \"hi\"", "x\ny"}}},
        {"empty fields", ",,\n\"\",x\n", {{"", "", ""}, {"", "x"}}},
        {"CRLF, CR and no final line end", "a\r\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"empty lines are skipped", "\n\na\n\r\n\nb\n", {{"a"}, {"b"}}},
        {"byte order mark", "\xEF\xBB\xBFID,x\n", {{"ID", "x"}}},
        {"UTF-8 passes through", "Š,è\n", {{"Š", "è"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Read read = readAll(c.text);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.records, c.records);
    }
}

TEST(CsvReader, ErrorsSayWhere)
{
    // Lines and columns start at 1: in a,b"c the quote is the fourth character, hence 1:4. A
    // quoted field left open is reported at its opening quote, 2:1, not at the end of the input.
    const struct
    {
        const char* label;
        std::string text;
        const char* error;
    } cases[] = {
        {"quote inside a plain field", "a,b\"c\n", "1:4: quote inside a field that is not quoted"},
        {"text after the closing quote", "\"a\"b\n",
         "1:4: character after the closing quote of a field"},
        {"quoted field left open", "a\n\"b,\nc", "2:1: quoted field is not closed"},
        // Columns count characters, so the two-byte "è" takes one column.
        {"stray continuation byte", "è,\x80\n", "1:3: text is not UTF-8"},
        {"lead byte without its continuation", "ab\xC3z\n", "1:3: text is not UTF-8"},
        {"overlong lead byte", "\xC0\xAF\n", "1:1: text is not UTF-8"},
        {"sequence cut by the end", "x,\xE2\x82", "1:3: text is not UTF-8"},
        {"bad byte in a quoted field", "\"a\xFF\"\n", "1:3: text is not UTF-8"},
        {"character cut short by a separator", "\xC3,x\n", "1:1: text is not UTF-8"},
        // A CR alone ends a line for the positions too.
        {"position after a CR line end", "a\rb\"c\n",
         "2:2: quote inside a field that is not quoted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(readAll(c.text).error, c.error);
    }
}

TEST(CsvReader, RecordKnowsWhereItsFieldsBegin)
{
    std::stringbuf input("h\n\"x\ny\",è,z\n");
    CsvReader reader(input);
    CsvRecord record;
    ASSERT_TRUE(reader.next(record).value());
    ASSERT_TRUE(reader.next(record).value());
    ASSERT_EQ(record.size(), 3U);
    EXPECT_EQ(record.line(0), 2U);
    EXPECT_EQ(record.column(0), 1U);
    EXPECT_EQ(record.line(1), 3U);
    EXPECT_EQ(record.column(1), 4U);
    EXPECT_EQ(record.column(2), 6U);
    EXPECT_EQ(record.endLine(), 3U);
    EXPECT_EQ(record.endColumn(), 7U);
}

} // namespace
} // namespace velmaro::tools
