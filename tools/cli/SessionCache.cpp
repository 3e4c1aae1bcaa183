/*
 * Keeps what a session needs from a database file in one binary cache file, so that a later run
 * can load it instead of building it again. The writer puts out a magic, a version, the database's
 * path and stamp, the tables and a closing check sum; the reader takes them in exactly that order
 * and gives nothing at the first mismatch. A bad or outdated cache is therefore the same as none,
 * and a failed write is silent. Loaded tables share ownership of the file's bytes. The catalogue
 * rows stay packed until they are asked for separately.
 */
#include "tools/cli/SessionCache.h"

#include "velmaro/engine/CacheBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <process.h>
#endif

namespace velmaro::cli {

namespace {

// Sixteen bytes long, so a position that is a multiple of 16 in the file is still one when counted
// from the end of the magic, where the reader starts.
constexpr std::string_view kMagic{"velmaro session\n", 16};
// Raise this with every change to the layout or to the meaning of a stored value: a file with
// another version is refused, while one with the same version is read by the current layout.
constexpr std::uint32_t kVersion = 3;
// How many cache files the pruning after a write leaves in the folder.
constexpr std::size_t kKeptCaches = 16;

// A check sum of the bytes, eight at a time in eight lanes whose multiplications overlap: it
// tells a whole file from a damaged one (any one changed word changes it) at the speed of memory.
std::uint64_t checkSum(std::string_view bytes)
{
    // The exclusive or, the multiplication by an odd number and the shift step can each be undone,
    // so for the same word two different hashes never become equal. That is what carries a single
    // changed word through to the result.
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
        return hash ^ (hash >> 29U);
    };
    // Copied with memcpy because the position may have any alignment. The word has the machine's
    // own byte order, so the sum does too.
    const auto word = [&bytes](std::size_t at) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes.data() + at, sizeof w);
        return w;
    };
    // Lanes in plain variables, not an array, so that they stay in registers.
    std::uint64_t a = 14695981039346656037ULL ^ bytes.size();
    std::uint64_t b = 0x2545F4914F6CDD1DULL;
    std::uint64_t c = 0x27BB2EE687B0B0FDULL;
    std::uint64_t d = 0x9FB21C651E98DF25ULL;
    std::uint64_t e = 0xD6E8FEB86659FD93ULL;
    std::uint64_t f = 0xA0761D6478BD642FULL;
    std::uint64_t g = 0xE7037ED1A0B428DBULL;
    std::uint64_t h = 0x8EBC6AF09C88C6E3ULL;
    std::size_t i = 0;
    for (; i + 64 <= bytes.size(); i += 64) {
        a = mix(a, word(i));
        b = mix(b, word(i + 8));
        c = mix(c, word(i + 16));
        d = mix(d, word(i + 24));
        e = mix(e, word(i + 32));
        f = mix(f, word(i + 40));
        g = mix(g, word(i + 48));
        h = mix(h, word(i + 56));
    }
    // Whole words left after the last block of 64 go into the first lane alone. For 100 bytes: one
    // block, then four words up to byte 96, then the last 4 bytes below.
    for (; i + 8 <= bytes.size(); i += 8) {
        a = mix(a, word(i));
    }
    // The last 0 to 7 bytes, filled up with zeros. Texts that differ only in zeros at the end
    // still start differently, as the length is part of the first lane's starting value.
    std::uint64_t rest = 0;
    std::memcpy(&rest, bytes.data() + i, bytes.size() - i);
    a = mix(a, rest);
    // The lanes are folded in a fixed order; changing it would change every sum and make existing
    // cache files unreadable.
    for (const std::uint64_t lane : {b, c, d, e, f, g, h}) {
        a = mix(a, lane);
    }
    return a;
}

// The bytes of a cache file, mapped read-only where the system allows it (cache files are
// replaced by renaming, never rewritten in place), read into memory otherwise.
class FileBytes
{
public:
    // Gives null on any failure, so a caller only has to test the pointer.
    static std::shared_ptr<const FileBytes> open(const std::filesystem::path& file)
    {
        // The constructor is private, which std::make_shared could not reach.
        auto bytes = std::shared_ptr<FileBytes>(new FileBytes);
#if defined(_WIN32)
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec || size > kMaxSize) {
            return nullptr;
        }
        std::ifstream in(file, std::ios::binary);
        // Left uninitialised, as the read fills all of it or the object is dropped.
        bytes->m_buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        if (!in.read(bytes->m_buffer.get(), static_cast<std::streamsize>(size))) {
            return nullptr;
        }
        bytes->m_bytes = std::string_view(bytes->m_buffer.get(), static_cast<std::size_t>(size));
#else
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        struct stat info
        {};
        // An empty file is refused here because mmap does not accept a length of zero. The size is
        // known to be positive before it is cast to an unsigned type.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0
            || static_cast<std::uintmax_t>(info.st_size) > kMaxSize) {
            ::close(fd);
            return nullptr;
        }
        const auto size = static_cast<std::size_t>(info.st_size);
        int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
        flags |= MAP_POPULATE; // one call maps every page instead of a fault per page
#endif
        void* mapped = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        // The mapping outlives the closed descriptor and lasts until the destructor unmaps it.
        bytes->m_bytes = std::string_view(static_cast<const char*>(mapped), size);
#endif
        return bytes;
    }

    ~FileBytes()
    {
#if !defined(_WIN32)
        // The view is still empty when opening failed before the mapping, and then there is
        // nothing to unmap.
        if (!m_bytes.empty()) {
            ::munmap(const_cast<char*>(m_bytes.data()), m_bytes.size());
        }
#endif
    }
    // A copy would unmap the same pages a second time.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view bytes() const
    {
        return m_bytes;
    }

private:
    // Larger files, above 1 GiB, are treated as unreadable.
    static constexpr std::uintmax_t kMaxSize = std::uintmax_t{1} << 30;
    FileBytes() = default;

    std::string_view m_bytes;
#if defined(_WIN32)
    std::unique_ptr<char[]> m_buffer;
#endif
};

// The folder named by an environment variable; an empty value counts as unset.
std::optional<std::filesystem::path> environmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

// The layout that getCatalogue reads back: for each of the three lists a 64-bit count, then the
// fields row by row. A change of order or type here needs the same change there.
void putRows(engine::CacheWriter& w, const catalogue::Catalogue& c)
{
    w.put(static_cast<std::uint64_t>(c.Regioni.size()));
    for (const catalogue::RegionRow& r : c.Regioni) {
        w.put(r.ID);
        w.putText(r.Regione);
    }
    w.put(static_cast<std::uint64_t>(c.Province.size()));
    for (const catalogue::ProvinceRow& p : c.Province) {
        w.put(p.ID);
        w.putText(p.Provincia);
        w.putText(p.Sigla);
        w.putText(p.Regione);
    }
    w.put(static_cast<std::uint64_t>(c.Comuni.size()));
    for (const catalogue::MunicipalityRow& m : c.Comuni) {
        w.putText(m.Comune);
        w.putText(m.Latitudine);
        w.putText(m.Longitudine);
        w.put(m.Provincia);
    }
}

// The counterpart of getIslands: groups first, then islands with their rings, each list behind its
// 64-bit count.
void putIslands(engine::CacheWriter& w, const engine::IslandMap& map)
{
    w.put(static_cast<std::uint64_t>(map.groups().size()));
    for (const engine::IslandGroup& group : map.groups()) {
        w.putText(group.name);
        w.put(group.rows);
    }
    w.put(static_cast<std::uint64_t>(map.islands().size()));
    for (const engine::Island& island : map.islands()) {
        w.putText(island.name);
        w.putText(island.group);
        w.put(static_cast<std::uint64_t>(island.rings.size()));
        for (const std::vector<engine::OutlinePoint>& ring : island.rings) {
            w.putArray(ring);
        }
    }
}

// Rows of a list: at least the unused element 0, and never more than the bytes could hold.
template <typename Row, typename Read>
bool getRows(engine::CacheReader& in, std::vector<Row>& rows, Read read)
{
    // The count comes from the file, so it is limited before memory is taken for it: 65536 rows
    // pass, 65537 do not.
    std::uint64_t count = 0;
    if (!in.get(count) || count == 0 || count > (1U << 16)) {
        return false;
    }
    rows.assign(static_cast<std::size_t>(count), Row{});
    for (Row& row : rows) {
        if (!read(row)) {
            return false;
        }
    }
    return true;
}

// Unlike the catalogue's lists, these may be empty. On false the data is left partly filled, and
// the caller must drop it.
bool getIslands(engine::CacheReader& in, SessionData& data)
{
    std::uint64_t groups = 0;
    if (!in.get(groups) || groups > 1024) {
        return false;
    }
    data.islandGroups.resize(static_cast<std::size_t>(groups));
    for (engine::IslandGroup& group : data.islandGroups) {
        if (!in.getText(group.name) || !in.get(group.rows)) {
            return false;
        }
    }
    std::uint64_t islands = 0;
    if (!in.get(islands) || islands > 65536) {
        return false;
    }
    data.islands.resize(static_cast<std::size_t>(islands));
    for (engine::Island& island : data.islands) {
        std::uint64_t rings = 0;
        if (!in.getText(island.name) || !in.getText(island.group) || !in.get(rings)
            || rings > 65536) {
            return false;
        }
        island.rings.resize(static_cast<std::size_t>(rings));
        for (std::vector<engine::OutlinePoint>& ring : island.rings) {
            if (!in.getArray(ring)) {
                return false;
            }
        }
    }
    return true;
}

// The operator && reads the lists from left to right, in the order putRows wrote them, and stops
// at the first failure.
bool getCatalogue(engine::CacheReader& in, catalogue::Catalogue& c)
{
    return getRows(in, c.Regioni,
                   [&](catalogue::RegionRow& r) { return in.get(r.ID) && in.getText(r.Regione); })
           && getRows(in, c.Province,
                      [&](catalogue::ProvinceRow& p) {
                          return in.get(p.ID) && in.getText(p.Provincia) && in.getText(p.Sigla)
                                 && in.getText(p.Regione);
                      })
           && getRows(in, c.Comuni, [&](catalogue::MunicipalityRow& m) {
                  return in.getText(m.Comune) && in.getText(m.Latitudine)
                         && in.getText(m.Longitudine) && in.get(m.Provincia);
              });
}

} // namespace

// Only works out a name; nothing is created or opened. No result means that there is no place for
// a cache.
std::optional<std::filesystem::path> sessionCacheFile(const std::filesystem::path& databaseFile)
{
    std::optional<std::filesystem::path> folder;
    if (const char* chosen = std::getenv("VELMARO_CACHE_DIR")) {
        // Set but empty gives no cache file at all, without falling back to the usual folders.
        // Otherwise the chosen folder is used as it is, with no subfolder added.
        if (*chosen == '\0') {
            return std::nullopt;
        }
        folder = std::filesystem::path(chosen);
    } else {
#if defined(_WIN32)
        if (auto local = environmentFolder("LOCALAPPDATA")) {
            folder = *local / "Velmaro" / "cache";
        }
#else
        if (auto xdg = environmentFolder("XDG_CACHE_HOME")) {
            folder = *xdg / "velmaro";
        } else if (auto home = environmentFolder("HOME")) {
            folder = *home / ".cache" / "velmaro";
        }
#endif
    }
    if (!folder) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(databaseFile, ec);
    // The absolute, normalised path makes "x/../db" and "db" share one cache name. It works on the
    // text alone, so symbolic links are not resolved.
    const std::string key = (ec ? databaseFile : absolute).lexically_normal().string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "session-";
    const std::uint64_t hash = checkSum(key);
    // Sixteen hexadecimal digits, highest first: the shifts run 60, 56 and so on down to 0.
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kHex[(hash >> static_cast<unsigned>(shift)) & 0xFU];
    }
    return *folder / (name + ".bin");
}

// The checks go from cheap and general to specific: magic, check sum, version, path, stamp, and
// only then the tables.
std::optional<SessionData> readSessionCache(const std::filesystem::path& cacheFile,
                                            const std::filesystem::path& databaseFile,
                                            const engine::FileStamp& stamp)
{
    const std::shared_ptr<const FileBytes> file = FileBytes::open(cacheFile);
    if (!file) {
        return std::nullopt;
    }
    const std::string_view bytes = file->bytes();
    // The minimum size also keeps the subtraction below from wrapping around.
    if (bytes.size() < kMagic.size() + sizeof(std::uint64_t)
        || bytes.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    // All but the closing check sum, the magic included, just as the writer summed it.
    const std::string_view body(bytes.data(), bytes.size() - sizeof(std::uint64_t));
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body.size(), sizeof sum);
    if (sum != checkSum(body)) {
        return std::nullopt;
    }
    engine::CacheReader in(body.substr(kMagic.size()));
    std::uint32_t version = 0;
    std::string path;
    engine::FileStamp kept;
    // The version is tested before anything that depends on the layout. The stored path catches
    // two databases whose names hash alike, and the stamp a database that has changed since; the
    // path is compared as the caller spelled it.
    if (!in.get(version) || version != kVersion || !in.getText(path)
        || path != databaseFile.string() || !in.get(kept) || !(kept == stamp)) {
        return std::nullopt;
    }
    SessionData data;
    data.grid = std::make_unique<engine::HazardGrid>();
    engine::HazardGrid& grid = *data.grid;
    // These results are not tested one by one; in.ok() below covers them together.
    in.get(grid.count);
    in.getArray(grid.ID);
    in.getArray(grid.Codice);
    in.getArray(grid.Latitudine);
    in.getArray(grid.Longitudine);
    if (!in.ok() || grid.count < 0) {
        return std::nullopt;
    }
    std::optional<engine::NearestPointIndex> searchIndex =
        engine::NearestPointIndex::fromBytes(in, grid);
    if (!searchIndex) {
        return std::nullopt;
    }
    data.searchIndex = std::make_shared<const engine::NearestPointIndex>(std::move(*searchIndex));
    // The file is passed along as shared owner, here and to the finder and data.keep, so that its
    // bytes stay available after this function returns.
    std::optional<engine::GridValueTable> values = engine::GridValueTable::fromBytes(in, file);
    std::int16_t municipalities = 0;
    std::span<const char> texts;
    std::span<const catalogue::MunicipalityFinder::Entry> entries;
    std::uint64_t catalogueSize = 0;
    // The catalogue block is only taken as bytes here; readCachedCatalogue reads its rows. Bytes
    // left over at the end mean that the layout does not fit, so the file is refused.
    if (!values || !in.get(municipalities) || !in.getSpan(texts) || !in.getSpan(entries)
        || !in.get(catalogueSize) || !in.getBytes(catalogueSize, data.catalogueBytes)
        || !getIslands(in, data) || !in.ok() || !in.atEnd()) {
        return std::nullopt;
    }
    std::optional<catalogue::MunicipalityFinder> finder = catalogue::MunicipalityFinder::fromTables(
        std::string_view(texts.data(), texts.size()), entries, municipalities, file);
    if (!finder) {
        return std::nullopt;
    }
    data.values = std::move(*values);
    data.finder = std::move(finder);
    data.keep = file;
    return data;
}

// Takes the block that readSessionCache put in catalogueBytes. It was written by a writer of its
// own and so is read from its own start.
std::optional<catalogue::Catalogue> readCachedCatalogue(std::string_view bytes)
{
    engine::CacheReader in(bytes);
    catalogue::Catalogue read;
    if (!getCatalogue(in, read) || !in.ok() || !in.atEnd()) {
        return std::nullopt;
    }
    return read;
}

// Builds the whole file in memory, writes it under a temporary name and renames it. Any failure on
// the way just leaves no new cache.
void writeSessionCache(const std::filesystem::path& cacheFile,
                       const std::filesystem::path& databaseFile,
                       const engine::FileStamp& stamp,
                       const engine::HazardGrid& grid,
                       const engine::NearestPointIndex& searchIndex,
                       const engine::GridValueTable& values,
                       const catalogue::Catalogue& catalogue,
                       const catalogue::MunicipalityFinder& finder,
                       const engine::IslandMap& islands)
{
    std::string bytes(kMagic);
    engine::CacheWriter w(bytes);
    w.put(kVersion);
    w.putText(databaseFile.string());
    w.put(stamp);
    w.put(grid.count);
    w.putArray(grid.ID);
    w.putArray(grid.Codice);
    w.putArray(grid.Latitudine);
    w.putArray(grid.Longitudine);
    // This appends to the same string that `w` writes to, so the order of all these calls is the
    // file's layout and must match readSessionCache.
    searchIndex.appendBytes(bytes);
    values.appendBytes(bytes);
    w.put(finder.municipalityCount());
    w.putAlignedArray(std::span<const char>(finder.texts()));
    w.putAlignedArray(finder.entries());
    std::string catalogueBytes;
    engine::CacheWriter catalogueWriter(catalogueBytes);
    putRows(catalogueWriter, catalogue);
    w.putText(catalogueBytes);
    putIslands(w, islands);
    // Must come last: the sum is taken over everything so far, before its own bytes are appended.
    w.put(checkSum(bytes));

    std::error_code ec;
    // The error is not tested, because opening the file below fails as well if the folder is
    // missing.
    std::filesystem::create_directories(cacheFile.parent_path(), ec);
#if defined(_WIN32)
    const int pid = _getpid();
#else
    const int pid = static_cast<int>(getpid());
#endif
    std::filesystem::path temporary = cacheFile;
    // The process number keeps two runs from writing to the same temporary file.
    temporary += ".tmp-" + std::to_string(pid);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that an error while flushing the last bytes is seen too; the
        // destructor would hide it.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    // A reader sees either the old file or the complete new one, and a run that has the old one
    // mapped keeps its pages.
    std::filesystem::rename(temporary, cacheFile, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return;
    }
    // A few database files at most are in use: the oldest caches beyond those go.
    try {
        std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> kept;
        for (const auto& entry : std::filesystem::directory_iterator(cacheFile.parent_path())) {
            const std::string name = entry.path().filename().string();
            // Temporary files end in ".tmp-" and a number, so those of other runs are neither
            // counted nor removed.
            if (name.starts_with("session-") && name.ends_with(".bin")) {
                std::error_code timeError;
                // If the time cannot be read, the call gives the smallest possible time, which
                // sorts the file among the oldest.
                kept.emplace_back(entry.last_write_time(timeError), entry.path());
            }
        }
        if (kept.size() > kKeptCaches) {
            std::sort(kept.begin(), kept.end());
            // Oldest by time of writing, not of last use. With 18 files, i takes the values 0 and
            // 1, so two go and 16 stay.
            for (std::size_t i = 0; i + kKeptCaches < kept.size(); ++i) {
                std::filesystem::remove(kept[i].second, ec);
            }
        }
    } catch (const std::filesystem::filesystem_error&) {
        // Another run may be pruning the same folder; what is left is tidied next time.
    }
}

} // namespace velmaro::cli
