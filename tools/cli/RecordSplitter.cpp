#include "tools/cli/RecordSplitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmaro::cli {

namespace {

constexpr std::size_t kBlock = 64;

// Where the bytes that matter lie in 64 bytes: bit i for byte i.
struct BlockBits
{
    std::uint64_t quote = 0;
    std::uint64_t lineFeed = 0;
    std::uint64_t carriageReturn = 0;
};

BlockBits bitsOf(const char* block)
{
    BlockBits bits;
#if defined(__SSE2__)
    // Sixteen bytes per comparison: the splitter feeds every thread of a batch alone.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (std::size_t part = 0; part < kBlock / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto mask = [&](__m128i c) {
            return static_cast<std::uint64_t>(
                       static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
                   << (16 * part);
        };
        bits.quote |= mask(quote);
        bits.lineFeed |= mask(lineFeed);
        bits.carriageReturn |= mask(carriageReturn);
    }
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        bits.quote |= block[i] == '"' ? bit : 0;
        bits.lineFeed |= block[i] == '\n' ? bit : 0;
        bits.carriageReturn |= block[i] == '\r' ? bit : 0;
    }
#endif
    return bits;
}

// Bit i set when an odd number of bits 0..i are set: the bytes inside quotes, each opening
// quote included, each closing one not.
std::uint64_t prefixParity(std::uint64_t x)
{
    for (unsigned shift = 1; shift < 64; shift *= 2) {
        x ^= x << shift;
    }
    return x;
}

std::uint64_t bitsThrough(int position)
{
    return position >= 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (position + 1)) - 1;
}

} // namespace

RecordSplitter::RecordSplitter(std::streambuf& input, std::size_t firstLine, std::size_t runBytes)
    : m_input(input)
    , m_runBytes(std::max<std::size_t>(runBytes, 1))
    , m_nextLine(firstLine)
{}

bool RecordSplitter::next(RecordRun& run)
{
    run.firstRow = m_nextRow;
    run.firstLine = m_nextLine;
    bool inQuotes = false;
    bool afterRecordEnd = true; // a run begins where a record may begin
    int rows = 0;
    std::size_t lines = 0;
    std::size_t scan = 0;
    std::size_t cut = 0;
    // The earliest record end that may end this run.
    const std::size_t firstCut = m_runBytes - 1;
    for (;;) {
        // A block needs the byte after it, to tell CR LF from a CR alone.
        while (m_pending.size() - scan <= kBlock && readMore()) {
        }
        const std::size_t available = m_pending.size() - scan;
        if (available == 0) {
            cut = m_pending.size(); // the end ends the last record
            break;
        }
        std::array<char, kBlock> padded{};
        const char* block = m_pending.data() + scan;
        const std::size_t count = std::min(available, kBlock);
        if (count < kBlock) {
            // The input's last bytes; the zeros after them are no quotes or line ends.
            std::memcpy(padded.data(), block, count);
            block = padded.data();
        }
        const BlockBits bits = bitsOf(block);
        const std::uint64_t valid = bitsThrough(static_cast<int>(count) - 1);
        const bool lineFeedAfter = available > kBlock && m_pending[scan + kBlock] == '\n';
        const std::uint64_t lineFeedNext =
            (bits.lineFeed >> 1U) | (static_cast<std::uint64_t>(lineFeedAfter) << 63U);
        // In CR LF the LF ends the line; a CR alone ends it too.
        const std::uint64_t lineEnds =
            (bits.lineFeed | (bits.carriageReturn & ~lineFeedNext)) & valid;
        std::uint64_t inside = prefixParity(bits.quote);
        if (inQuotes) {
            inside = ~inside;
        }
        const std::uint64_t recordEnds = lineEnds & ~inside;
        // A record begins at a byte that is no line end right after a record end (the CR of a
        // CR LF after one is followed by its LF, itself a record end).
        const std::uint64_t rowStarts = ~(bits.lineFeed | bits.carriageReturn)
                                        & ((recordEnds << 1U) | (afterRecordEnd ? 1U : 0U)) & valid;
        std::uint64_t cuts = 0;
        if (scan + kBlock > firstCut) {
            cuts = recordEnds & (~std::uint64_t{0} << (firstCut > scan ? firstCut - scan : 0));
        }
        if (cuts != 0) {
            const int at = std::countr_zero(cuts);
            rows += std::popcount(rowStarts & bitsThrough(at));
            lines += static_cast<std::size_t>(std::popcount(lineEnds & bitsThrough(at)));
            cut = scan + static_cast<std::size_t>(at) + 1;
            break;
        }
        rows += std::popcount(rowStarts);
        lines += static_cast<std::size_t>(std::popcount(lineEnds));
        inQuotes = (inside >> 63U) != 0;
        afterRecordEnd = (recordEnds >> 63U) != 0;
        scan += count;
    }
    if (cut == 0) {
        return false;
    }
    // The run takes the read buffer; what follows the cut moves to the run's old one.
    run.bytes.swap(m_pending);
    m_pending.assign(run.bytes, cut);
    run.bytes.resize(cut);
    m_nextRow += rows;
    m_nextLine += lines;
    return true;
}

bool RecordSplitter::readMore()
{
    if (m_atEnd) {
        return false;
    }
    const std::size_t old = m_pending.size();
    const std::size_t chunk = std::max<std::size_t>(m_runBytes, kBlock * 16);
    m_pending.resize(old + chunk);
    const std::streamsize got =
        m_input.sgetn(m_pending.data() + old, static_cast<std::streamsize>(chunk));
    m_pending.resize(old + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    m_atEnd = got <= 0;
    return !m_atEnd;
}

} // namespace velmaro::cli
