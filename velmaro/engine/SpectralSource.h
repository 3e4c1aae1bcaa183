#pragma once

#include "common/Expected.h"
#include "velmaro/engine/HazardGrid.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmaro::engine {

// The tabulated return periods of the grid table, in years, increasing.
inline constexpr std::array<std::int16_t, 9> kTabulatedPeriods{30,  50,  72,  101, 140,
                                                               201, 475, 975, 2475};

// The position of `periodYears` in kTabulatedPeriods, or none when it is not tabulated.
std::optional<std::size_t> tabulatedPeriodIndex(int periodYears);

// "TR475 Ag", "TR475 F0", "TR475 Tc": the column of a period and parameter (0 ag, 1 F0, 2 Tc).
std::string periodColumnName(int periodYears, int parameter);

// ag (tenths of g), F0 and Tc* (s) of one grid point at one tabulated period, single precision.
struct PeriodValues
{
    float ag = 0.0F;
    float F0 = 0.0F;
    float Tc = 0.0F;
};

class GridValueTable;
class SpectralSource;
class CacheReader;
struct LoadedGrid;
LoadedGrid loadGridWithValues(const std::filesystem::path& databaseFile);

namespace detail {
// One pass over the grid table: the per-period values, and the grid points into `grid` as
// loadHazardGrid reads them when `grid` is given (also when the values cannot be read).
common::Expected<GridValueTable> scanGridTable(const std::filesystem::path& databaseFile,
                                               HazardGrid* grid);
} // namespace detail

// Reads every row of the grid table from `databaseFile` once, in table order. NotFound for a
// missing file, table or "Codice" column; ReadFailed or BadData when the file cannot be read.
common::Expected<GridValueTable> readGridValueTable(const std::filesystem::path& databaseFile);

// The per-period values of the grid table as one reading of one database file gives them.
class GridValueTable
{
public:
    // The values of the point with code `codice` at tabulated period index `period`, as a scan of
    // the whole table gives them: when several rows carry the code the last one supplies the
    // values, a value it lacks (null, not a number) keeping that of an earlier such row.
    // NotFound when no row carries the code or a column of that period is missing; BadData when
    // no row of the code holds one of the three values.
    common::Expected<PeriodValues> values(std::int32_t codice, std::size_t period) const;

    // The place of the point with code `codice` among the table's points (below pointCount()),
    // or none when no row carries the code: looked up once, then valuesAt() without a search.
    std::optional<std::uint32_t> pointOf(std::int32_t codice) const;
    std::size_t pointCount() const { return m_values.size(); }
    // values() of the point at `point` (from pointOf(codice)), with the same errors.
    common::Expected<PeriodValues>
    valuesAt(std::uint32_t point, std::int32_t codice, std::size_t period) const;

    std::size_t rowCount() const { return m_rowCount; }

    // The table as bytes for a cache file of this program on this machine, and back: fromBytes
    // gives none for bytes that are not such a table (cut short, counts that disagree, a code
    // twice). The values stay in the bytes read, which `keep` must keep valid and unchanged;
    // copies of the table share them.
    void appendBytes(std::string& out) const;
    static std::optional<GridValueTable> fromBytes(CacheReader& in,
                                                   std::shared_ptr<const void> keep);

private:
    friend common::Expected<GridValueTable> detail::scanGridTable(const std::filesystem::path&,
                                                                  HazardGrid*);
    static constexpr std::size_t kColumns = 27;
    using Row = std::array<float, kColumns>;
    struct Storage;
    // Takes the points' codes and values; false when a code comes twice.
    bool index();

    std::array<bool, kColumns> m_hasColumn{};
    std::shared_ptr<const void> m_keep;    // holds what the three views point into
    std::span<const std::int32_t> m_codes; // per point
    std::span<const Row> m_values;
    std::span<const std::uint32_t> m_present; // per point, one bit per column that holds a value
    // Open addressing over the codes: point + 1 in each used slot, 0 in a free one; a power of
    // two with at least half of it free.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_rowCount = 0;
};

// A file's identity (device and inode), size, and modification and change times: two equal
// stamps taken at two moments mean the same unchanged file (on Windows, size and write time).
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSec = 0;
    std::int64_t modifiedNsec = 0;
    std::int64_t changedSec = 0;
    std::int64_t changedNsec = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of `file` now; none when it cannot be asked for (no such file).
std::optional<FileStamp> fileStampOf(const std::filesystem::path& file);

// Reads the per-period values from a database file and keeps them only while the file is
// provably the same one: at every call the file's identity (device and inode), size, and
// modification and change times are compared with those of the reading; any difference, or a
// file that changed while it was being read, makes the next call read the file again. Not
// thread-safe.
class SpectralSource
{
public:
    explicit SpectralSource(std::filesystem::path databaseFile);
    ~SpectralSource();
    SpectralSource(const SpectralSource&) = delete;
    SpectralSource& operator=(const SpectralSource&) = delete;

    // The table as the file now holds it. NotFound for a missing file, table or "Codice" column;
    // ReadFailed or BadData when the file cannot be read. The pointer stays valid until the next
    // call.
    common::Expected<const GridValueTable*> current();

    // A source that gives `other`'s current reading (or its error) from now on without asking the
    // file system again: one per thread of a batch, which checks its database once at the start.
    // The reading is shared, not copied; it is never changed, so the sources may run on
    // different threads.
    static std::unique_ptr<SpectralSource> fixedReadingOf(SpectralSource& other);

    // A source for `databaseFile` holding a reading made earlier (from a cache) of the file as
    // it was at `stamp`: kept on the terms of current(), so it serves only while the file's stamp
    // is still `stamp`, and the file is read afresh otherwise.
    static std::unique_ptr<SpectralSource>
    withReading(std::filesystem::path databaseFile, GridValueTable table, const FileStamp& stamp);

    const std::filesystem::path& databaseFile() const { return m_file; }
    // How many times the file has been read, for tests of the reuse rule.
    int readCount() const { return m_readCount; }

private:
    friend LoadedGrid loadGridWithValues(const std::filesystem::path& databaseFile);
    std::filesystem::path m_file;
    std::optional<FileStamp> m_stamp; // of the kept reading; none when it may not be reused
    std::shared_ptr<const GridValueTable> m_table;
    std::optional<common::Error> m_fixedError; // of a fixed reading that failed
    bool m_fixed = false;                      // the reading is never checked again
    int m_readCount = 0;
};

// The grid points and a source already holding the per-period values, both from one reading of
// the file: what a program needs at start-up, in one pass over the table instead of two.
struct LoadedGrid
{
    HazardGrid grid; // as loadHazardGrid gives it
    // Its first current() reuses the reading when the file is still the same one, and reads the
    // file again otherwise (also when the values could not be read at loading).
    std::unique_ptr<SpectralSource> source;
};
LoadedGrid loadGridWithValues(const std::filesystem::path& databaseFile);

} // namespace velmaro::engine
