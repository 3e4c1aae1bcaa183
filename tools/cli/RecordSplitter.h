#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace velmaro::cli {

// A run of whole records of a CSV input, where it begins in the input.
struct RecordRun
{
    std::string bytes;
    int firstRow = 1;          // number of its first record
    std::size_t firstLine = 1; // line where its first byte lies
};

// Cuts a CSV input into runs of whole records, in order, so that threads can read the runs
// apart. Only quotes and line ends are looked at: a line end (LF, CR LF, or a CR alone) outside
// quotes ends a record, as for the CSV reader, and an entirely empty line is no record. Each run
// but the last ends at the first record end at or after `runBytes` bytes; the last takes the rest
// of the input, also after broken quoting (the reader then stops there anyway).
class RecordSplitter
{
public:
    static constexpr std::size_t kDefaultRunBytes = 1 << 14;

    // `firstLine` is the line of the first byte that `input` gives.
    RecordSplitter(std::streambuf& input,
                   std::size_t firstLine,
                   std::size_t runBytes = kDefaultRunBytes);

    // The next run; false at the end of the input.
    bool next(RecordRun& run);

private:
    bool readMore();

    std::streambuf& m_input;
    std::size_t m_runBytes;
    std::string m_pending; // read, not yet given out
    bool m_atEnd = false;
    int m_nextRow = 1;
    std::size_t m_nextLine;
};

} // namespace velmaro::cli
