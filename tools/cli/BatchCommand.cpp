#include "tools/cli/BatchCommand.h"

#include "common/EqualText.h"
#include "common/PathText.h"

#include <algorithm>
#include <array>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/cli/Arguments.h"
#include "tools/cli/RecordSplitter.h"
#include "tools/cli/ResultWriter.h"
#include "tools/cli/SiteOptions.h"
#include "tools/cli/SiteSession.h"
#include "tools/dbbuild/CsvReader.h"

namespace velmaro::cli {

namespace {

const std::string kHelp =
    "Usage: velmaro-cli batch [FILE] [--database PATH] [--datum ED50|WGS84]\n"
    "                         [--format csv|jsonl|table] [--jobs N]\n"
    "\n"
    "Computes many sites: reads a CSV file (RFC 4180, UTF-8, with a header line), or standard\n"
    "input when FILE is \"-\" or left out, and writes one result per row. The header names the\n"
    "columns, in any order:\n"
    "  lat,lon,vn,cu,limit_state[,region]   sites by coordinates\n"
    "  comune,vn,cu,limit_state             sites by municipality (\"L'Aquila (AQ)\")\n"
    "Fields are taken as written; quote a field to keep blanks (\"I \" is class I, and so is I).\n"
    "An empty vn, cu or limit_state means nothing is chosen in that list, as in the window.\n"
    "A bad row gives a result with its \"error\" text and the other rows go on; the exit\n"
    "status is then 3.\n"
    "\n"
    "  --database PATH   database file (default: Database.mdb beside the program)\n"
    "  --datum D         ED50 (default) or WGS84: the datum of every row's coordinates, also of\n"
    "                    a municipality's; WGS84 is converted to the grid's ED50 first\n"
    "  --format FORMAT   csv (default), jsonl or table\n"
    "  --jobs N          rows computed on N threads (default: one per core, at most 32); the\n"
    "                    results keep the input's order (the table is computed on one thread)\n";

// More threads than this only wait for each other.
constexpr int kMaxJobs = 256;

enum Field { kLat, kLon, kRegion, kComune, kVn, kCu, kLimitState, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "lat", "lon", "region", "comune", "vn", "cu", "limit_state"};
// A bad row's result echoes each input column under the key of the same name.
static_assert(std::all_of(kFieldNames.begin(), kFieldNames.end(), [](std::string_view name) {
    return resultKeyIndex(name) < kResultKeys.size();
}));

struct Layout
{
    std::array<int, kFieldCount> position{-1, -1, -1, -1, -1, -1, -1};
    bool byMunicipality = false;
    std::size_t fieldCount = 0;
    engine::Datum datum = engine::Datum::Ed50; // of every row's coordinates (--datum)
};

common::Expected<Layout> layoutOf(const tools::CsvRecord& header)
{
    const auto bad = [](std::string reason) {
        return common::makeError(common::ErrorCode::InvalidArgument,
                                 "input header: " + std::move(reason));
    };
    Layout layout;
    layout.fieldCount = header.size();
    for (std::size_t f = 0; f < header.size(); ++f) {
        const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), header[f]);
        if (known == kFieldNames.end()) {
            return bad("unknown column \"" + std::string(header[f]) + "\"");
        }
        int& position = layout.position[static_cast<std::size_t>(known - kFieldNames.begin())];
        if (position >= 0) {
            return bad("column \"" + std::string(header[f]) + "\" appears twice");
        }
        position = static_cast<int>(f);
    }
    const auto has = [&](Field f) {
        return layout.position[f] >= 0;
    };
    layout.byMunicipality = has(kComune);
    if (layout.byMunicipality && (has(kLat) || has(kLon) || has(kRegion))) {
        return bad("give either comune or lat,lon[,region], not both");
    }
    if (!layout.byMunicipality && !(has(kLat) && has(kLon))) {
        return bad("needs lat,lon,vn,cu,limit_state[,region] or comune,vn,cu,limit_state");
    }
    for (Field f : {kVn, kCu, kLimitState}) {
        if (!has(f)) {
            return bad("missing column \"" + std::string(kFieldNames[f]) + "\"");
        }
    }
    return layout;
}

// Data that one thread writes row by row stays apart from what other threads write (the cache
// line of one thread's writes would otherwise bounce between the cores).
constexpr std::size_t kThreadApart = 128;

// A run of whole records of the input and, once computed, their results.
struct alignas(kThreadApart) Piece : RecordRun
{
    std::string text; // the result lines (csv or jsonl)
    int badRows = 0;
    bool stopped = false; // the input could not be read on from here
    std::exception_ptr failure;
};

// Bytes of a piece as a stream buffer for the CSV reader, without a copy.
class PieceBuffer : public std::streambuf
{
public:
    explicit PieceBuffer(std::string_view bytes)
    {
        // The reader only reads; the buffer's interface wants pointers to non-const characters.
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
    // How many bytes the reader took.
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// The rows of one thread: its own computer over the session's grid and reading.
class alignas(kThreadApart) BatchRun
{
public:
    BatchRun(const SiteSession& session,
             std::unique_ptr<engine::SiteComputer> computer,
             const Layout& layout,
             OutputFormat format,
             std::string_view inputName,
             ResultWriter* table)
        : m_session(session)
        , m_computer(std::move(computer))
        , m_layout(layout)
        , m_format(format)
        , m_inputName(inputName)
        , m_table(table)
    {}

    // Computes every record of `piece` into its text, or into the table writer.
    void run(Piece& piece)
    {
        piece.text.clear();
        if (m_table == nullptr) {
            // A result line is some seven times its row: room for all of them at once, so the
            // text is not copied while it grows.
            piece.text.reserve(8 * piece.bytes.size());
        }
        piece.badRows = 0;
        piece.stopped = false;
        m_text = &piece.text;
        std::string_view rest(piece.bytes);
        std::size_t line = piece.firstLine;
        for (int number = piece.firstRow;; ++number) {
            // Lines that are entirely empty are no records.
            while (!rest.empty() && (rest.front() == '\n' || rest.front() == '\r')) {
                if (rest.front() == '\n' || rest.size() == 1 || rest[1] != '\n') {
                    ++line;
                }
                rest.remove_prefix(1);
            }
            if (rest.empty()) {
                return;
            }
            if (const std::size_t length = plainRecord(rest)) {
                if (!row(number, std::span(m_fields.data(), m_fieldCount), line)) {
                    ++piece.badRows;
                }
                rest.remove_prefix(length);
                continue;
            }
            // Anything else (quotes inside fields, line ends in quotes, faults) is read by the
            // CSV reader itself, one record, from here.
            PieceBuffer buffer(rest);
            tools::CsvReader reader(buffer, line);
            auto more = reader.next(m_record);
            if (!more) {
                // Past broken quoting the rows cannot be told apart any more.
                fail(number,
                     std::string(m_inputName) + ":" + more.error().detail + "; reading stopped");
                ++piece.badRows;
                piece.stopped = true;
                return;
            }
            m_fieldCount = 0;
            m_slowFields.clear();
            for (std::size_t f = 0; f < m_record.size(); ++f) {
                m_slowFields.push_back(m_record[f]);
            }
            if (!row(number, m_slowFields, m_record.line(0))) {
                ++piece.badRows;
            }
            rest.remove_prefix(buffer.consumed());
            line = m_record.endLine() + 1; // the record's line end was read with it
        }
    }

private:
    // Splits the record at the start of `text` into m_fields when it is plain: on one line, its
    // fields either without quotes or wholly in quotes with none inside, its bytes valid UTF-8.
    // Such a record reads exactly as the CSV reader reads it. Gives the length up to its line end
    // (exclusive), or 0 for a record that is not plain.
    std::size_t plainRecord(std::string_view text)
    {
        m_fieldCount = 0;
        std::size_t i = 0;
        const std::size_t n = text.size();
        for (;;) {
            if (m_fieldCount == m_fields.size()) {
                return 0;
            }
            std::size_t begin = i;
            std::size_t end = 0;
            if (i < n && text[i] == '"') {
                ++begin;
                i = begin;
                while (i < n && kByteKinds[static_cast<unsigned char>(text[i])] < kQuote) {
                    ++i;
                }
                if (i == n || text[i] != '"') {
                    return 0;
                }
                end = i++;
                const unsigned char after =
                    i < n ? kByteKinds[static_cast<unsigned char>(text[i])] : kEndOfText;
                if (after != kComma && after != kLineEnd && after != kEndOfText) {
                    return 0; // a doubled quote or a character after the closing one
                }
            } else {
                while (i < n && kByteKinds[static_cast<unsigned char>(text[i])] < kComma) {
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    return 0;
                }
                end = i;
            }
            const std::string_view field = text.substr(begin, end - begin);
            if (!isUtf8(field)) {
                return 0;
            }
            m_fields[m_fieldCount++] = field;
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            return i;
        }
    }

    // The bytes a plain record's fields end at, in rising order: a comma ends a field outside
    // quotes only, a quote ends one inside them, a line end ends either.
    enum ByteKind : unsigned char { kInField, kComma, kQuote, kLineEnd };
    static constexpr unsigned char kEndOfText = kLineEnd + 1;
    static constexpr std::array<unsigned char, 256> kByteKinds = [] {
        std::array<unsigned char, 256> kinds{};
        kinds[','] = kComma;
        kinds['"'] = kQuote;
        kinds['\n'] = kLineEnd;
        kinds['\r'] = kLineEnd;
        return kinds;
    }();

    // Valid UTF-8 as the CSV reader takes it: lead bytes C2..F4 with their continuation bytes.
    static bool isUtf8(std::string_view text)
    {
        std::size_t i = 0;
        // Eight plain ASCII bytes at a time: most fields are nothing else.
        while (i + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        while (i < text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80U) {
                ++i;
                continue;
            }
            std::size_t more = 0;
            if (lead >= 0xC2U && lead <= 0xDFU) {
                more = 1;
            } else if (lead >= 0xE0U && lead <= 0xEFU) {
                more = 2;
            } else if (lead >= 0xF0U && lead <= 0xF4U) {
                more = 3;
            } else {
                return false;
            }
            if (i + more >= text.size()) {
                return false; // cut short
            }
            for (std::size_t k = 1; k <= more; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0U) != 0x80U) {
                    return false;
                }
            }
            i += more + 1;
        }
        return true;
    }

    void write(const ResultFields& fields)
    {
        if (m_table != nullptr) {
            m_table->write(fields);
        } else if (m_format == OutputFormat::Csv) {
            appendCsvLine(*m_text, fields);
        } else {
            appendJsonLine(*m_text, fields);
        }
    }

    void write(const ResultRecord& record)
    {
        ResultFields fields;
        std::copy(record.begin(), record.end(), fields.begin());
        write(fields);
    }

    void fail(int number, std::string_view reason) { write(errorRecord(number, reason)); }

    // One data row; false when it gave no result.
    bool row(int number, std::span<const std::string_view> record, std::size_t line)
    {
        const Layout& layout = m_layout;
        const auto field = [&](Field f) {
            const auto at = static_cast<std::size_t>(layout.position[f]);
            return layout.position[f] < 0 || at >= record.size() ? std::string_view() : record[at];
        };
        // A bad row's result still shows what the row said, as far as it said it.
        const auto fail = [&](std::string_view reason) {
            ResultRecord r = errorRecord(number, reason);
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                r[resultKeyIndex(kFieldNames[f])] = std::string(field(static_cast<Field>(f)));
            }
            write(r);
            return false;
        };
        if (record.size() != layout.fieldCount) {
            return fail("line " + std::to_string(line) + ": " + std::to_string(record.size())
                        + " fields, the header has " + std::to_string(layout.fieldCount));
        }
        const auto vn = nominalLifeItem(field(kVn));
        if (!vn) {
            return fail("vn \"" + std::string(field(kVn)) + "\" is not 10, 50 or 100");
        }
        const auto cu = classOfUseItem(field(kCu));
        if (!cu) {
            return fail("cu \"" + std::string(field(kCu)) + "\" is not I, II, III or IV");
        }
        const auto limitState = limitStateItem(field(kLimitState));
        if (!limitState) {
            return fail("limit_state \"" + std::string(field(kLimitState))
                        + "\" is not SLO, SLD, SLV or SLC");
        }
        if (layout.byMunicipality) {
            const std::string_view comune = field(kComune);
            if (!m_lastSite || !common::equalText(m_lastComune, comune)) {
                m_lastComune = std::string(comune);
                auto chosen = m_session.chooseLoadedMunicipality(comune);
                if (!chosen) {
                    m_lastSite.reset();
                    return fail(chosen.error().detail);
                }
                m_lastSite = std::move(chosen.value());
                m_inputHoldsSite = false;
            }
        } else {
            if (!m_lastSite) {
                m_lastSite.emplace();
            }
            m_lastSite->latitude.assign(field(kLat));
            m_lastSite->longitude.assign(field(kLon));
            m_lastSite->region.assign(field(kRegion));
            m_inputHoldsSite = false;
        }
        m_lastSite->datum = layout.datum;
        if (m_inputHoldsSite) {
            assignDesignSituation(m_input, *vn, *cu, *limitState);
        } else {
            assignSiteInput(m_input, *m_lastSite, *vn, *cu, *limitState);
            m_inputHoldsSite = true;
        }
        const engine::SiteOutput output = m_computer->Calcola(m_input);
        char rowText[16];
        const auto end = std::to_chars(rowText, rowText + sizeof rowText, number).ptr;
        const DerivedTexts derived = derivedTexts(output);
        const std::string error = databaseErrorText(output);
        write(resultFields(std::string_view(rowText, static_cast<std::size_t>(end - rowText)),
                           *m_lastSite, *vn, *cu, *limitState, output, derived, error));
        return !output.databaseError;
    }

    const SiteSession& m_session;
    std::unique_ptr<engine::SiteComputer> m_computer;
    const Layout& m_layout;
    OutputFormat m_format;
    std::string_view m_inputName;
    ResultWriter* m_table; // the table format keeps every result for its widths
    std::string* m_text = nullptr;
    tools::CsvRecord m_record;
    std::array<std::string_view, 16> m_fields; // of a plain record, viewing the piece
    std::size_t m_fieldCount = 0;
    std::vector<std::string_view> m_slowFields; // of a record the CSV reader read
    engine::SiteInput m_input;
    std::string m_lastComune;
    std::optional<ResolvedSite> m_lastSite; // rows of one municipality follow each other
    bool m_inputHoldsSite = false;          // m_input has m_lastSite's texts and datum
};

// Threads started before the database is opened, so that their start overlaps its loading: they
// wait until run() gives them their task, or until the team goes without one. One thread starts
// the others, so the caller is not held up by starting them one after the other.
class EarlyThreads
{
public:
    explicit EarlyThreads(std::size_t count)
        : m_count(count)
    {
        if (count > 0) {
            m_starter = std::jthread([this, count] { startAndWork(count); });
        }
    }

    ~EarlyThreads()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    EarlyThreads(const EarlyThreads&) = delete;
    EarlyThreads& operator=(const EarlyThreads&) = delete;

    // Runs task(0) on the calling thread and task(1) … task(count) on the team, and returns when
    // every one has returned. At most once; `task` must not throw.
    void run(const std::function<void(std::size_t)>& task)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_task = &task;
            m_released = true;
        }
        m_wake.notify_all();
        task(0);
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_finished == m_count; });
    }

private:
    void startAndWork(std::size_t count)
    {
        std::vector<std::jthread> others;
        for (std::size_t j = 2; j <= count; ++j) {
            try {
                others.emplace_back([this, j] { work(j); });
            } catch (const std::system_error&) {
                // No more threads to be had: the ones there take every piece.
                {
                    const std::lock_guard lock(m_mutex);
                    m_count -= count - j + 1;
                }
                m_done.notify_all();
                break;
            }
        }
        work(1);
    }

    void work(std::size_t j)
    {
        const std::function<void(std::size_t)>* task = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_released; });
            task = m_task;
        }
        if (task != nullptr) {
            (*task)(j);
        }
        {
            const std::lock_guard lock(m_mutex);
            ++m_finished;
        }
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)>* m_task = nullptr;
    bool m_released = false;
    std::size_t m_count = 0;
    std::size_t m_finished = 0;
    std::jthread m_starter; // last: it stops before the rest goes
};

// A mutex that tries for a moment before it sleeps: the threads of a batch hold it for a few
// microseconds at a time, far less than a sleeping thread takes to be woken.
class BriefMutex
{
public:
    void lock()
    {
        for (int attempt = 0; attempt < 4000; ++attempt) {
            if (m_mutex.try_lock()) {
                return;
            }
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
        m_mutex.lock();
    }
    bool try_lock()
    {
        return m_mutex.try_lock();
    }
    void unlock()
    {
        m_mutex.unlock();
    }

private:
    std::mutex m_mutex;
};

// Computes the pieces of an input on one thread per run, the calling thread included, and
// writes their results in input order. Every thread takes the next piece itself, so no thread
// only cuts or only writes while the others compute; the one that finishes the piece next in order
// writes it and every finished one after it. At most a few pieces per thread are out at once,
// so the memory stays the same however long the input; as many as eight, so that a thread held
// up on the oldest piece (its core taken by another program) does not stop the others soon.
class OrderedPieces
{
public:
    OrderedPieces(RecordSplitter& splitter, std::function<bool(Piece&)> deliver, std::size_t jobs)
        : m_splitter(splitter)
        , m_deliver(std::move(deliver))
        , m_window(2 * jobs + std::min<std::size_t>(6 * jobs, 96) + 2)
    {}

    // Runs runs[0] on the calling thread and runs[j] on thread j of `team`, which has one thread
    // fewer than there are runs.
    void run(std::vector<std::unique_ptr<BatchRun>>& runs, EarlyThreads& team)
    {
        team.run([&](std::size_t j) { work(*runs[j]); });
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    struct Taken
    {
        std::unique_ptr<Piece> piece;
        std::size_t number = 0;
    };

    // Never throws: a thread that failed stops every thread, and run() throws it afterwards.
    void work(BatchRun& run) noexcept
    {
        try {
            for (;;) {
                Taken taken = take();
                if (!taken.piece) {
                    return;
                }
                try {
                    run.run(*taken.piece);
                } catch (...) {
                    // Thrown after the pieces before this one are written.
                    taken.piece->failure = std::current_exception();
                }
                finish(std::move(taken));
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure) {
                m_failure = std::current_exception();
            }
            m_ending = true;
            m_stopped = true;
            m_room.notify_all();
        }
    }

    // The next piece of the input, once there is room for it; none at the end or after a stop.
    Taken take()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_ending || m_nextNumber - m_nextToWrite < m_window; });
        if (m_ending) {
            return {};
        }
        Taken taken;
        if (m_spare.empty()) {
            taken.piece = std::make_unique<Piece>();
        } else {
            taken.piece = std::move(m_spare.back());
            m_spare.pop_back();
        }
        // The input is read under the lock: the cutting is a small part of the work.
        if (!m_splitter.next(*taken.piece)) {
            m_ending = true;
            m_room.notify_all();
            return {};
        }
        taken.number = m_nextNumber++;
        return taken;
    }

    // Keeps a computed piece, and writes every piece that is next in order. The writing is done
    // outside the lock, by one thread at a time, so the others take pieces meanwhile.
    void finish(Taken taken)
    {
        std::unique_lock lock(m_mutex);
        m_finished.push_back(std::move(taken));
        if (m_writing) {
            return; // the thread that writes takes this one too when its turn comes
        }
        m_writing = true;
        for (;;) {
            const auto next =
                std::find_if(m_finished.begin(), m_finished.end(),
                             [&](const Taken& t) { return t.number == m_nextToWrite; });
            if (next == m_finished.end()) {
                break;
            }
            std::unique_ptr<Piece> piece = std::move(next->piece);
            m_finished.erase(next);
            if (!m_stopped) {
                if (piece->failure) {
                    m_failure = piece->failure;
                    m_stopped = true;
                } else {
                    lock.unlock();
                    const bool goOn = m_deliver(*piece);
                    lock.lock();
                    // The pieces after broken quoting are no rows; they finish and are dropped.
                    m_stopped = !goOn;
                }
                m_ending = m_ending || m_stopped;
            }
            ++m_nextToWrite;
            piece->failure = nullptr;
            m_spare.push_back(std::move(piece));
            m_room.notify_all();
        }
        m_writing = false;
    }

    RecordSplitter& m_splitter;
    std::function<bool(Piece&)> m_deliver;
    const std::size_t m_window;
    BriefMutex m_mutex;
    std::condition_variable_any m_room;
    std::size_t m_nextNumber = 0;  // of the next piece taken
    std::size_t m_nextToWrite = 0; // of the next piece to write
    std::vector<Taken> m_finished; // computed, waiting for those before them
    std::vector<std::unique_ptr<Piece>> m_spare;
    bool m_ending = false;  // no piece is taken any more: the input ended, or a stop
    bool m_stopped = false; // no piece is written any more: broken quoting, or a failure
    bool m_writing = false; // a thread is writing pieces
    std::exception_ptr m_failure;
};

// The machine's cores, at least one; beyond 32 the threads wait for each other at the lock they
// share to take and hand back pieces, and each thread holds a few pieces and its own caches.
int defaultJobs()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 32U));
}

std::optional<int> jobsFromText(std::string_view text)
{
    int jobs = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
        return std::nullopt;
    }
    return jobs;
}

int run(CommandContext& context)
{
    std::vector<OptionSpec> specs{{"--database"}, {"--format"}, {"--jobs"}, {"--datum"}};
    auto parsed = parseArguments(context.arguments, specs);
    if (!parsed) {
        return failBadArguments(context, parsed.error().detail);
    }
    if (parsed->positionals().size() > 1) {
        return failBadArguments(context, "give one input file at most");
    }
    OutputFormat format = OutputFormat::Csv;
    if (const auto text = parsed->value("--format")) {
        const auto chosen = outputFormatFromText(*text);
        if (!chosen) {
            return failBadArguments(context,
                                    "--format \"" + *text + "\" is not csv, jsonl or table");
        }
        format = *chosen;
    }
    int jobs = defaultJobs();
    if (const auto text = parsed->value("--jobs")) {
        const auto chosen = jobsFromText(*text);
        if (!chosen) {
            return failBadArguments(context, "--jobs \"" + *text
                                                 + "\" is not a whole number from 1 to "
                                                 + std::to_string(kMaxJobs));
        }
        jobs = *chosen;
    }
    std::optional<engine::Datum> datum = engine::Datum::Ed50;
    if (const auto text = parsed->value("--datum")) {
        datum = engine::datumFromText(*text);
        if (!datum) {
            return failBadArguments(context, "--datum \"" + *text + "\" is not ED50 or WGS84");
        }
    }
    const auto database = databaseFileFrom(*parsed, context.programFolder);
    if (!database) {
        return failBadArguments(context, database.error().detail);
    }

    std::filebuf file;
    std::streambuf* input = context.in.rdbuf();
    std::string inputName = "standard input";
    if (!parsed->positionals().empty() && parsed->positionals().front() != "-") {
        inputName = parsed->positionals().front();
        std::error_code ec;
        const std::filesystem::path inputFile = common::pathFromText(inputName);
        if (std::filesystem::is_directory(inputFile, ec)
            || file.open(inputFile, std::ios::in | std::ios::binary) == nullptr) {
            return failBadArguments(context, inputName + ": cannot be read");
        }
        input = &file;
    }
    tools::CsvReader reader(*input);
    tools::CsvRecord record;
    auto header = reader.next(record);
    if (!header) {
        return failBadArguments(context, inputName + ":" + header.error().detail);
    }
    if (!header.value()) {
        return failBadArguments(context, inputName + ": empty; a header line is needed");
    }
    auto layout = layoutOf(record);
    if (!layout) {
        return failBadArguments(context, inputName + ": " + layout.error().detail);
    }
    layout->datum = *datum;

    // The table is aligned over all results at the end, so it is computed on one thread.
    if (format == OutputFormat::Table) {
        jobs = 1;
    }
    // The threads start while the database loads.
    EarlyThreads team(static_cast<std::size_t>(jobs) - 1);
    auto session = SiteSession::open(*database);
    if (!session) {
        return failDatabase(context, session.error().detail);
    }
    if (layout->byMunicipality) {
        if (const auto present = session->checkMunicipalities(); !present) {
            return failDatabase(context, present.error().detail);
        }
        session->indexMunicipalities();
    }
    ResultWriter table(context.out, format, true);
    // The database is checked once here: every row takes the values read now.
    std::vector<std::unique_ptr<BatchRun>> runs;
    for (int j = 0; j < jobs; ++j) {
        runs.push_back(std::make_unique<BatchRun>(
            *session, engine::SiteComputer::withFixedReadingOf(session->computer()), *layout,
            format, inputName, format == OutputFormat::Table ? &table : nullptr));
    }
    if (format == OutputFormat::Csv) {
        std::string headerLine;
        appendCsvHeader(headerLine);
        context.out.write(headerLine.data(), static_cast<std::streamsize>(headerLine.size()));
    }
    // The header's line end is read with it, so the rows begin on the next line.
    RecordSplitter splitter(*input, record.endLine() + 1);
    int badRows = 0;
    OrderedPieces pieces(
        splitter,
        [&](Piece& piece) {
            context.out.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
            badRows += piece.badRows;
            return !piece.stopped;
        },
        runs.size());
    pieces.run(runs, team);
    if (format == OutputFormat::Table) {
        table.finish();
    } else {
        context.out.flush();
    }
    if (badRows > 0) {
        context.err << "velmaro-cli: " << badRows << " bad row(s) in " << inputName
                    << "; see the \"error\" of their results\n";
    }
    return badRows == 0 ? kExitOk : kExitBadRows;
}

} // namespace

Command batchCommand()
{
    return Command{"batch", "many sites from a CSV file or standard input", kHelp, &run};
}

} // namespace velmaro::cli
