// The cutting of a batch input into runs of whole records, against a byte-by-byte reading of the
// same rule, on random inputs made of the bytes that matter.
#include "tools/cli/RecordSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

namespace velmaro::cli {
namespace {

// Gives at most `most` bytes per read, as a pipe does.
class ShortReads : public std::streambuf
{
public:
    ShortReads(const std::string& bytes, std::size_t most)
        : m_bytes(bytes)
        , m_most(most)
    {}

protected:
    std::streamsize xsgetn(char* to, std::streamsize n) override
    {
        const std::size_t count =
            std::min({static_cast<std::size_t>(n), m_most, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, to);
        m_at += count;
        return static_cast<std::streamsize>(count);
    }

private:
    const std::string& m_bytes;
    std::size_t m_most;
    std::size_t m_at = 0;
};

// What the CSV reader sees at each byte, read one byte at a time.
struct Reading
{
    std::vector<bool> recordEnd; // a line end outside quotes
    std::vector<bool> rowStart;  // the first byte of a record
    std::vector<bool> lineEnd;   // LF, or a CR not followed by LF
};

Reading readByByte(const std::string& text)
{
    Reading r{std::vector<bool>(text.size()), std::vector<bool>(text.size()),
              std::vector<bool>(text.size())};
    bool inQuotes = false;
    bool atRecordStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            r.rowStart[i] = atRecordStart;
            atRecordStart = false;
            inQuotes = c == '"' ? !inQuotes : inQuotes;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue; // the LF ends this line
        }
        r.lineEnd[i] = true;
        if (!inQuotes) {
            r.recordEnd[i] = true;
            atRecordStart = true;
        }
    }
    return r;
}

std::size_t countBefore(const std::vector<bool>& bits, std::size_t end)
{
    return static_cast<std::size_t>(std::count(bits.begin(), bits.begin() + end, true));
}

TEST(RecordSplitter, CutsAtTheFirstRecordEndPastTheRunSizeAndCountsRowsAndLines)
{
    std::mt19937 random(19);
    const std::string alphabet = "a,\"\n\r";
    for (const std::size_t runBytes : {1, 2, 5, 63, 64, 65, 130, 1000}) {
        for (int trial = 0; trial < 60; ++trial) {
            // Inputs of plain text with few specials, and soups of specials only.
            const bool soup = trial % 3 == 0;
            std::string text(std::uniform_int_distribution<std::size_t>(0, 3000)(random), 'a');
            for (char& c : text) {
                const auto pick = std::uniform_int_distribution<int>(0, soup ? 4 : 40)(random);
                c = pick < 4 ? alphabet[static_cast<std::size_t>(pick) + 1] : 'a';
            }
            SCOPED_TRACE("run bytes " + std::to_string(runBytes) + ", text \"" + text + "\"");
            const Reading expected = readByByte(text);
            ShortReads input(text, 1 + static_cast<std::size_t>(trial) * 37 % 200);
            RecordSplitter splitter(input, 5, runBytes);
            RecordRun run;
            std::size_t start = 0;
            while (splitter.next(run)) {
                ASSERT_FALSE(run.bytes.empty());
                ASSERT_EQ(text.compare(start, run.bytes.size(), run.bytes), 0);
                EXPECT_EQ(run.firstRow,
                          1 + static_cast<int>(countBefore(expected.rowStart, start)));
                EXPECT_EQ(run.firstLine, 5 + countBefore(expected.lineEnd, start));
                const std::size_t end = start + run.bytes.size();
                const auto firstCut = std::find(
                    expected.recordEnd.begin()
                        + static_cast<std::ptrdiff_t>(std::min(text.size(), start + runBytes - 1)),
                    expected.recordEnd.end(), true);
                const std::size_t expectedEnd =
                    firstCut == expected.recordEnd.end()
                        ? text.size()
                        : static_cast<std::size_t>(firstCut - expected.recordEnd.begin()) + 1;
                ASSERT_EQ(end, expectedEnd);
                start = end;
            }
            EXPECT_EQ(start, text.size());
            EXPECT_FALSE(splitter.next(run));
        }
    }
}

} // namespace
} // namespace velmaro::cli
