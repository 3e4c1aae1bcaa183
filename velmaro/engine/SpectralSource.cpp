/*
 * Scans the grid table of a database into values of three parameters at nine periods per point,
 * and finds them again by point code. The scan merges rows into one entry per distinct code and
 * then builds a hash index; a lookup goes from code to place, then to the column period * 3 +
 * parameter. A table can also come from cache bytes, and either way its arrays are views into
 * memory that m_keep holds. File stamps taken around a scan decide whether SpectralSource may
 * reuse the table later.
 */
#include "velmaro/engine/SpectralSource.h"

#include "common/Database.h"
#include "velmaro/engine/CacheBytes.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/NumberText.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace velmaro::engine {

namespace {

constexpr std::array<std::string_view, 3> kParameterSuffix{" Ag", " F0", " Tc"};

// A row's code as the scan compares it: only a whole number within the 32-bit range can equal
// a grid point's code.
std::optional<std::int32_t> rowCode(const std::optional<double>& number)
{
    // NaN fails the trunc comparison because it equals nothing, and infinities are stopped by the
    // range. The range must hold before the cast, which is undefined outside it. So 12.0 gives 12,
    // while 12.5 and 3e9 give none.
    if (!number || std::trunc(*number) != *number
        || *number < static_cast<double>(std::numeric_limits<std::int32_t>::min())
        || *number > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*number);
}

} // namespace

std::optional<std::size_t> tabulatedPeriodIndex(int periodYears)
{
    for (std::size_t i = 0; i < kTabulatedPeriods.size(); ++i) {
        if (kTabulatedPeriods[i] == periodYears) {
            return i;
        }
    }
    return std::nullopt;
}

std::string periodColumnName(int periodYears, int parameter)
{
    const auto p = static_cast<std::size_t>(parameter < 0 ? 0 : (parameter > 2 ? 2 : parameter));
    return "TR" + integerText(periodYears) + std::string(kParameterSuffix[p]);
}

// Owns the arrays that a scanned table views, one entry per distinct code at the same place in all
// three.
struct GridValueTable::Storage
{
    std::vector<std::int32_t> codes;
    std::vector<Row> values;
    std::vector<std::uint32_t> present;
};

namespace {

// Unsigned arithmetic makes the wrapping defined, also for negative codes. The mask must be a
// power of two less one, so that it covers the slots without a gap.
std::size_t slotOf(std::int32_t codice, std::size_t mask)
{
    return static_cast<std::size_t>((static_cast<std::uint32_t>(codice) * 0x9E3779B1U) >> 8U)
           & mask;
}

} // namespace

// Doubles the slot count until it is at least twice the points: 8 points fit 16 slots, 10 need 32.
// The free half is what ends the probe loops here and in pointOf(). After a duplicate the index is
// incomplete, so the table must be dropped.
bool GridValueTable::index()
{
    std::size_t size = 16;
    while (size < 2 * m_codes.size()) {
        size *= 2;
    }
    m_slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t point = 0; point < m_codes.size(); ++point) {
        std::size_t slot = slotOf(m_codes[point], mask);
        for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
            if (m_codes[m_slots[slot] - 1] == m_codes[point]) {
                return false;
            }
        }
        m_slots[slot] = static_cast<std::uint32_t>(point + 1);
    }
    return true;
}

std::optional<std::uint32_t> GridValueTable::pointOf(std::int32_t codice) const
{
    // A default-made table has no slots, and the mask below would wrap to all ones and lead past
    // the empty array.
    if (m_slots.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = slotOf(codice, mask); m_slots[slot] != 0; slot = (slot + 1) & mask) {
        if (m_codes[m_slots[slot] - 1] == codice) {
            return m_slots[slot] - 1;
        }
    }
    return std::nullopt;
}

common::Expected<PeriodValues> GridValueTable::values(std::int32_t codice, std::size_t period) const
{
    // A code without a row gets a place past the end, which valuesAt() reports as not found.
    return valuesAt(pointOf(codice).value_or(std::numeric_limits<std::uint32_t>::max()), codice,
                    period);
}

// The checks go from the period to its columns, the point and the point's own values, so a missing
// column is reported even for an unknown code. codice serves only the messages; the caller must
// pair it with point.
common::Expected<PeriodValues>
GridValueTable::valuesAt(std::uint32_t point, std::int32_t codice, std::size_t period) const
{
    if (period >= kTabulatedPeriods.size()) {
        return common::makeError(common::ErrorCode::InvalidArgument, "no such tabulated period");
    }
    for (std::size_t parameter = 0; parameter < 3; ++parameter) {
        if (!m_hasColumn[period * 3 + parameter]) {
            return common::makeError(
                common::ErrorCode::NotFound,
                "no column \""
                    + periodColumnName(kTabulatedPeriods[period], static_cast<int>(parameter))
                    + "\" in \"" + kGridTable + "\"");
        }
    }
    if (point >= m_values.size()) {
        return common::makeError(common::ErrorCode::NotFound,
                                 "no grid row with Codice " + integerText(codice));
    }
    const std::uint32_t present = m_present[point];
    for (std::size_t parameter = 0; parameter < 3; ++parameter) {
        // A lacking value would enter the result as 0, which no grid point has.
        if ((present & (1U << (period * 3 + parameter))) == 0) {
            return common::makeError(
                common::ErrorCode::BadData,
                "no value in column \""
                    + periodColumnName(kTabulatedPeriods[period], static_cast<int>(parameter))
                    + "\" for Codice " + integerText(codice));
        }
    }
    // Period 475 is index 6, so its values stand at 18, 19 and 20.
    const std::array<float, kColumns>& row = m_values[point];
    return PeriodValues{row[period * 3], row[period * 3 + 1], row[period * 3 + 2]};
}

// The order and widths here are the format that fromBytes() reads back, so the two must change
// together. The slots are left out, as index() rebuilds them from the codes.
void GridValueTable::appendBytes(std::string& out) const
{
    CacheWriter w(out);
    for (const bool has : m_hasColumn) {
        w.put(static_cast<std::uint8_t>(has ? 1 : 0));
    }
    w.put(static_cast<std::uint64_t>(m_rowCount));
    w.putAlignedArray(m_codes);
    w.putAlignedArray(m_values);
    w.putAlignedArray(m_present);
}

std::optional<GridValueTable> GridValueTable::fromBytes(CacheReader& in,
                                                        std::shared_ptr<const void> keep)
{
    GridValueTable table;
    for (bool& has : table.m_hasColumn) {
        std::uint8_t flag = 0;
        in.get(flag);
        has = flag != 0;
    }
    std::uint64_t rows = 0;
    in.get(rows);
    in.getSpan(table.m_codes);
    in.getSpan(table.m_values);
    in.getSpan(table.m_present);
    // Equal lengths let one place index all three arrays. The upper limit keeps point + 1 within
    // 32 bits and every place below the value that values() passes for an absent code.
    if (!in.ok() || table.m_codes.size() != table.m_values.size()
        || table.m_codes.size() != table.m_present.size()
        || table.m_codes.size() >= std::numeric_limits<std::uint32_t>::max() / 2) {
        return std::nullopt;
    }
    table.m_rowCount = static_cast<std::size_t>(rows);
    table.m_keep = std::move(keep);
    if (!table.index()) {
        return std::nullopt; // one place per code
    }
    return table;
}

namespace detail {

// Fills the grid and the values in one pass, but an error in the values still leaves the points
// read so far in grid. A failure to open the database or the table returns before any point is
// added.
common::Expected<GridValueTable> scanGridTable(const std::filesystem::path& databaseFile,
                                               HazardGrid* grid)
{
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db) {
        return db.error();
    }
    common::Expected<common::TableReader> rows = db->readTable(kGridTable);
    if (!rows) {
        return rows.error();
    }
    const std::optional<int> codicePosition = rows->column("Codice");
    std::optional<common::Error> valuesError;
    // Held back when a grid is wanted; the pass then goes on for its points alone.
    if (!codicePosition) {
        valuesError =
            common::makeError(common::ErrorCode::NotFound,
                              std::string("no column \"Codice\" in \"") + kGridTable + "\"");
        if (grid == nullptr) {
            return *valuesError;
        }
    }
    GridValueTable table;
    auto storage = std::make_shared<GridValueTable::Storage>();
    std::unordered_map<std::int32_t, std::uint32_t> pointOf;
    std::array<int, GridValueTable::kColumns> position{};
    for (std::size_t period = 0; period < kTabulatedPeriods.size(); ++period) {
        for (int parameter = 0; parameter < 3; ++parameter) {
            const std::size_t column = period * 3 + static_cast<std::size_t>(parameter);
            const std::optional<int> at =
                rows->column(periodColumnName(kTabulatedPeriods[period], parameter));
            // A missing column is no error here; it is noted as absent, and only valuesAt() for
            // that period reports it. Position -1 makes the row loop skip it.
            table.m_hasColumn[column] = at.has_value();
            position[column] = at.value_or(-1);
        }
    }
    const GridColumns pointColumns = gridColumnsOf(*rows);
    if (grid != nullptr) {
        // About one row per point; the table is the grid's.
        grid->ID.reserve(16384);
        grid->Codice.reserve(16384);
        grid->Latitudine.reserve(16384);
        grid->Longitudine.reserve(16384);
    }
    while (true) {
        const common::Expected<bool> hasRow = rows->next();
        if (!hasRow) {
            if (!valuesError) {
                valuesError = hasRow.error();
            }
            break;
        }
        if (!*hasRow) {
            break;
        }
        // Rows beyond 32767 are no points.
        if (grid != nullptr && grid->count < std::numeric_limits<std::int16_t>::max()) {
            appendGridPoint(*grid, *rows, pointColumns);
        }
        if (valuesError) {
            continue;
        }
        ++table.m_rowCount;
        const std::optional<std::int32_t> code = rowCode(rows->number(*codicePosition));
        if (!code) {
            continue;
        }
        // The size before the push is the place the new entry will take; for a known code the map
        // keeps the earlier place and the row is merged into it.
        auto [slot, isNew] =
            pointOf.try_emplace(*code, static_cast<std::uint32_t>(storage->values.size()));
        if (isNew) {
            storage->codes.push_back(*code);
            storage->values.emplace_back();
            storage->values.back().fill(0.0F);
            storage->present.push_back(0);
        }
        // These references are taken after the pushes above, which may move the arrays. They hold
        // for this row only.
        std::array<float, GridValueTable::kColumns>& values = storage->values[slot->second];
        std::uint32_t& present = storage->present[slot->second];
        // A later row with the same code overwrites what it holds and keeps what it lacks.
        for (std::size_t column = 0; column < GridValueTable::kColumns; ++column) {
            if (position[column] < 0) {
                continue;
            }
            if (const std::optional<float> v = rows->single(position[column])) {
                values[column] = *v;
                present |= 1U << column;
            }
        }
    }
    if (valuesError) {
        return *valuesError;
    }
    // The views are set once the arrays have stopped growing. Moving storage into m_keep passes on
    // ownership without moving the arrays, so the views stay valid, also in copies of the table.
    table.m_codes = storage->codes;
    table.m_values = storage->values;
    table.m_present = storage->present;
    table.m_keep = std::move(storage);
    table.index(); // the codes are distinct, as the scan gave each its own point
    return table;
}

} // namespace detail

common::Expected<GridValueTable> readGridValueTable(const std::filesystem::path& databaseFile)
{
    return detail::scanGridTable(databaseFile, nullptr);
}

SpectralSource::SpectralSource(std::filesystem::path databaseFile)
    : m_file(std::move(databaseFile))
{}

SpectralSource::~SpectralSource() = default;

std::optional<FileStamp> fileStampOf(const std::filesystem::path& file)
{
    FileStamp s;
#if defined(_WIN32)
    // No inode here: the size and the write time in 100 ns steps stand for the file's identity.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return std::nullopt;
    }
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return std::nullopt;
    }
    s.size = static_cast<std::int64_t>(size);
    s.modifiedNsec = static_cast<std::int64_t>(written.time_since_epoch().count());
#else
    struct stat info
    {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // The inode helps to tell apart a file put in place of the old one under the same name, and
    // the change time moves even when the modification time has been set back.
    s.device = static_cast<std::uint64_t>(info.st_dev);
    s.inode = static_cast<std::uint64_t>(info.st_ino);
    s.size = static_cast<std::int64_t>(info.st_size);
#if defined(__APPLE__)
    s.modifiedSec = info.st_mtimespec.tv_sec;
    s.modifiedNsec = info.st_mtimespec.tv_nsec;
    s.changedSec = info.st_ctimespec.tv_sec;
    s.changedNsec = info.st_ctimespec.tv_nsec;
#else
    s.modifiedSec = info.st_mtim.tv_sec;
    s.modifiedNsec = info.st_mtim.tv_nsec;
    s.changedSec = info.st_ctim.tv_sec;
    s.changedNsec = info.st_ctim.tv_nsec;
#endif
#endif
    return s;
}

// A table is reused only if it has a stamp and the file's stamp now equals it. A file that cannot
// be stamped is still tried, so the caller gets the reading's own error.
common::Expected<const GridValueTable*> SpectralSource::current()
{
    if (m_fixed) {
        if (m_fixedError) {
            return *m_fixedError;
        }
        return m_table.get();
    }
    const std::optional<FileStamp> before = fileStampOf(m_file);
    if (m_stamp && m_table && before && *before == *m_stamp) {
        return static_cast<const GridValueTable*>(m_table.get());
    }
    // Dropped before the read, so a failure leaves no old table behind. A pointer returned earlier
    // ends here, unless a fixed source still shares the table. The count includes failed attempts.
    m_stamp.reset();
    m_table.reset();
    ++m_readCount;
    common::Expected<GridValueTable> table = readGridValueTable(m_file);
    if (!table) {
        return table.error();
    }
    m_table = std::make_shared<const GridValueTable>(std::move(table).value());
    // Reused later only when nothing changed during the reading either.
    const std::optional<FileStamp> after = fileStampOf(m_file);
    if (before && after && *before == *after) {
        m_stamp = *after;
    }
    return static_cast<const GridValueTable*>(m_table.get());
}

// Runs other.current() once, which may read the file. Sharing the pointer keeps the table alive
// after other drops it for a newer reading.
std::unique_ptr<SpectralSource> SpectralSource::fixedReadingOf(SpectralSource& other)
{
    auto fixed = std::make_unique<SpectralSource>(other.m_file);
    fixed->m_fixed = true;
    if (const common::Expected<const GridValueTable*> table = other.current(); !table) {
        fixed->m_fixedError = table.error();
    } else {
        fixed->m_table = other.m_table;
    }
    return fixed;
}

std::unique_ptr<SpectralSource> SpectralSource::withReading(std::filesystem::path databaseFile,
                                                            GridValueTable table,
                                                            const FileStamp& stamp)
{
    auto source = std::make_unique<SpectralSource>(std::move(databaseFile));
    ++source->m_readCount;
    source->m_table = std::make_shared<const GridValueTable>(std::move(table));
    source->m_stamp = stamp;
    return source;
}

// An error in the values is not returned: the source then stays empty, and its first current()
// reads the file again and reports what it meets. The grid is handed back in either case, even if
// the file changed meanwhile.
LoadedGrid loadGridWithValues(const std::filesystem::path& databaseFile)
{
    LoadedGrid loaded;
    loaded.source = std::make_unique<SpectralSource>(databaseFile);
    SpectralSource& source = *loaded.source;
    const std::optional<FileStamp> before = fileStampOf(databaseFile);
    common::Expected<GridValueTable> table = detail::scanGridTable(databaseFile, &loaded.grid);
    const std::optional<FileStamp> after = fileStampOf(databaseFile);
    // Kept on the same terms as a reading of current(): only when nothing changed meanwhile.
    if (table && before && after && *before == *after) {
        ++source.m_readCount;
        source.m_table = std::make_shared<const GridValueTable>(std::move(table).value());
        source.m_stamp = *after;
    }
    return loaded;
}

} // namespace velmaro::engine
