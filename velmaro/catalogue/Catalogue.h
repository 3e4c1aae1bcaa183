#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmaro::catalogue {

struct RegionRow
{
    std::int16_t ID = 0;
    std::string Regione;
};

struct ProvinceRow
{
    std::int16_t ID = 0;
    std::string Provincia;
    std::string Sigla;
    std::string Regione; // the region's number, held as text digits
};

struct MunicipalityRow
{
    std::string Comune;
    std::string Latitudine;  // decimal degrees with "."; may be empty
    std::string Longitudine; // decimal degrees with "."; may be empty
    std::int16_t Provincia = 0;
};

// Regions, provinces and municipalities in table row order. Each list is 1-based: element 0 is an
// unused empty row, so a list of n rows holds n + 1 elements. Nothing is sorted or merged.
struct Catalogue
{
    std::vector<RegionRow> Regioni{RegionRow{}};
    std::vector<ProvinceRow> Province{ProvinceRow{}};
    std::vector<MunicipalityRow> Comuni{MunicipalityRow{}};
    // The municipalities' names in the region's other language ("Bozen" for Bolzano), at the
    // positions of Comuni; empty where there is none. May be shorter than Comuni: the rows
    // beyond it have none.
    std::vector<std::string> AltraLingua{std::string{}};

    std::int16_t regionCount() const { return static_cast<std::int16_t>(Regioni.size() - 1); }
    std::int16_t provinceCount() const { return static_cast<std::int16_t>(Province.size() - 1); }
    std::int16_t municipalityCount() const { return static_cast<std::int16_t>(Comuni.size() - 1); }
};

// The three loaders; each returns its list 1-based like the members of Catalogue (element 0 an
// unused empty row), ready to be assigned to them. Never fail: a missing file or table gives the
// rows read so far (none); a null or unconvertible value keeps its start value (0 or empty) and
// reading goes on. A municipality's "Latitudine" or "Longitudine" that is a number in the
// database comes as text with "." as decimal mark. Rows beyond 32767 are not loaded.
std::vector<RegionRow> CaricaRegioni(const std::filesystem::path& databaseFile);
std::vector<ProvinceRow> CaricaProvince(const std::filesystem::path& databaseFile);
std::vector<MunicipalityRow> CaricaComuni(const std::filesystem::path& databaseFile);

// All three loaders in their order, the names in the other language read with the municipalities.
Catalogue loadCatalogue(const std::filesystem::path& databaseFile);

// "Name (SG)" of municipality i (1-based), or nothing when its province number is not a row
// position of the province list.
std::optional<std::string> listText(const Catalogue& catalogue, int municipality);

enum class FilterOption { Nessuno, Provincia, Regione, NoneSelected };

// The list texts of the municipalities that pass the filter, in catalogue order (the window's
// list sorts them). `provinceText` and `regionText` are the texts of the two filter lists. An
// empty filter text lists everything. Returns nothing when no option is selected (the list is
// then left as it is).
std::optional<std::vector<std::string>> Filtro(const Catalogue& catalogue,
                                               FilterOption option,
                                               std::string_view provinceText,
                                               std::string_view regionText);

// What picking a list text writes into the boxes. When no municipality carries the text,
// `latitude` and `longitude` are empty optionals (the boxes keep their texts) and the province
// and region are empty.
struct MunicipalityChoice
{
    std::optional<std::string> latitude;  // decimal degrees, exactly as stored
    std::optional<std::string> longitude; // decimal degrees, exactly as stored
    std::string province;
    std::string region;
};
MunicipalityChoice chooseMunicipality(const Catalogue& catalogue, std::string_view listText);

// The same answers as chooseMunicipality, found through an index built once instead of a scan of
// every municipality and province per choice; for many choices on one catalogue (a batch). Holds
// its answers itself, so the catalogue may go; immutable, so threads may choose together.
class MunicipalityFinder
{
public:
    // A text of the finder, as a place in texts().
    struct Piece
    {
        std::uint64_t at = 0;
        std::uint64_t size = 0;
    };
    // One list text and what choosing it gives, every text a piece of texts().
    struct Entry
    {
        Piece listText;
        Piece latitude;
        Piece longitude;
        Piece province;
        Piece region;
    };

    explicit MunicipalityFinder(const Catalogue& catalogue);
    // The finder whose texts() and entries() were `texts` and `entries` (kept in a cache file),
    // on a catalogue of `municipalityCount` municipalities; both views must stay valid while
    // `keep` lives. None when a piece lies outside the texts or the entries are not in strictly
    // increasing order of their list texts.
    static std::optional<MunicipalityFinder> fromTables(std::string_view texts,
                                                        std::span<const Entry> entries,
                                                        std::int16_t municipalityCount,
                                                        std::shared_ptr<const void> keep);

    MunicipalityChoice choose(std::string_view listText) const;
    // Of the catalogue it was built on, counting those without a list text.
    std::int16_t municipalityCount() const { return m_municipalityCount; }

    // The finder's tables as they are held: one entry per list text, in increasing order of it.
    std::string_view texts() const { return m_texts; }
    std::span<const Entry> entries() const { return m_entries; }

private:
    MunicipalityFinder() = default;
    std::string_view textOf(const Piece& piece) const
    {
        return m_texts.substr(piece.at, piece.size);
    }

    // The first eight bytes of a text as a number whose order is the texts' order.
    static std::uint64_t prefixOf(std::string_view text);
    void indexPrefixes();

    std::shared_ptr<const void> m_keep; // holds what the two views point into
    std::string_view m_texts;
    std::span<const Entry> m_entries;
    // prefixOf() of each entry's list text: a choice searches these numbers, held side by side,
    // and compares whole texts only among entries of the same prefix.
    std::vector<std::uint64_t> m_prefixes;
    std::int16_t m_municipalityCount = 0;
};

} // namespace velmaro::catalogue
