/*
 * Reads regions, provinces and municipalities from a database into 1-based lists, filters the
 * municipalities, and turns a picked text such as "Bolzano (BZ)" back into coordinates, province
 * and region. loadCatalogue fills the lists; the filter and lookup functions read them without
 * changing them. A picked text is resolved either by chooseMunicipality, which scans the lists, or
 * by MunicipalityFinder, which sorts the texts once and then searches them, and the two must
 * agree. A municipality's province number serves as a row position for the province's name and
 * Sigla, but is matched against the ID column to find the region of a choice.
 */
#include "velmaro/catalogue/Catalogue.h"

#include "common/Database.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace velmaro::catalogue {

namespace {

constexpr const char* kRegionTable = "Tabella regioni";
constexpr const char* kProvinceTable = "Tabella province";
constexpr const char* kMunicipalityTable = "Tabella comuni";

// The positions of a loader's columns in its reader, -1 for a column the table lacks.
using Columns = std::array<int, 5>;

// Reads the rows of `table` in table order into a 1-based list; only the named columns are
// read, and `fill` converts one row given their positions.
template <typename Row, typename Fill>
std::vector<Row> loadRows(const std::filesystem::path& databaseFile,
                          const char* table,
                          std::initializer_list<std::string_view> names,
                          Fill fill)
{
    // Element 0 is in place before anything can fail, so an early return still gives a list that
    // counts as 0 rows.
    std::vector<Row> rows{Row{}};
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db) {
        return rows;
    }
    common::Expected<common::TableReader> reader = db->readTable(table, names);
    if (!reader) {
        return rows;
    }
    Columns columns{-1, -1, -1, -1, -1};
    std::size_t k = 0;
    for (const std::string_view name : names) {
        // k is not checked against the array, so a loader may name at most five columns.
        columns[k++] = reader->column(name).value_or(-1);
    }
    // Row counts and positions are held as std::int16_t, so reading stops after 32767 rows; the -
    // 1 leaves out element 0.
    while (rows.size() - 1 < static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        const common::Expected<bool> hasRow = reader->next();
        // A read error ends the loop just as the end of the table does, and the rows read before
        // it are kept.
        if (!hasRow || !*hasRow) {
            break;
        }
        // The row is filled in place over its defaults, so a row with unreadable values still
        // takes its position and later rows do not shift.
        rows.emplace_back();
        fill(*reader, columns, rows.back());
    }
    return rows;
}

// A null, a missing column or an unconvertible value keeps `out` as it is.
void readInt16(const common::TableReader& reader, int position, std::int16_t& out)
{
    if (const std::optional<std::int16_t> v = reader.int16(position)) {
        out = *v;
    }
}

void readText(const common::TableReader& reader, int position, std::string& out)
{
    reader.text(position, out);
}

// A province's region number: the whole text must be a number; anything else matches no region.
std::optional<double> regionNumber(const ProvinceRow& province)
{
    return common::numberFromFieldText(province.Regione);
}

} // namespace

std::vector<RegionRow> CaricaRegioni(const std::filesystem::path& databaseFile)
{
    return loadRows<RegionRow>(
        databaseFile, kRegionTable, {"ID", "Regione"},
        [](const common::TableReader& reader, const Columns& at, RegionRow& row) {
            // The indexes into `at` follow the order of the names passed above; a name inserted in
            // the middle shifts those after it.
            readInt16(reader, at[0], row.ID);
            readText(reader, at[1], row.Regione);
        });
}

std::vector<ProvinceRow> CaricaProvince(const std::filesystem::path& databaseFile)
{
    return loadRows<ProvinceRow>(
        databaseFile, kProvinceTable, {"ID", "Provincia", "Sigla", "Regione"},
        [](const common::TableReader& reader, const Columns& at, ProvinceRow& row) {
            readInt16(reader, at[0], row.ID);
            readText(reader, at[1], row.Provincia);
            readText(reader, at[2], row.Sigla);
            readText(reader, at[3], row.Regione);
        });
}

namespace {

// The municipalities and, when `otherNames` is given, their names in the other language.
std::vector<MunicipalityRow> loadComuni(const std::filesystem::path& databaseFile,
                                        std::vector<std::string>* otherNames)
{
    return loadRows<MunicipalityRow>(
        databaseFile, kMunicipalityTable,
        {"Comune", "Latitudine", "Longitudine", "Provincia", "ComuneAltraLingua"},
        [otherNames](const common::TableReader& reader, const Columns& at, MunicipalityRow& row) {
            readText(reader, at[0], row.Comune);
            // An empty text or a null leaves the coordinate empty.
            readText(reader, at[1], row.Latitudine);
            readText(reader, at[2], row.Longitudine);
            readInt16(reader, at[3], row.Provincia);
            if (otherNames != nullptr) {
                // The element is added before the text is read, so a null still takes up a place
                // and the names stay in step with the rows.
                readText(reader, at[4], otherNames->emplace_back());
            }
        });
}

} // namespace

std::vector<MunicipalityRow> CaricaComuni(const std::filesystem::path& databaseFile)
{
    return loadComuni(databaseFile, nullptr);
}

Catalogue loadCatalogue(const std::filesystem::path& databaseFile)
{
    Catalogue catalogue;
    catalogue.Regioni = CaricaRegioni(databaseFile);
    catalogue.Province = CaricaProvince(databaseFile);
    // AltraLingua already holds its empty element 0, so the name appended for row i lands at index
    // i, as in Comuni.
    catalogue.Comuni = loadComuni(databaseFile, &catalogue.AltraLingua);
    return catalogue;
}

std::optional<std::string> listText(const Catalogue& catalogue, int municipality)
{
    if (municipality < 1 || municipality > catalogue.municipalityCount()) {
        return std::nullopt;
    }
    const MunicipalityRow& row = catalogue.Comuni[static_cast<std::size_t>(municipality)];
    // The province number is taken as a row position here. An unreadable number stays 0 and fails
    // this test, so such a municipality has no list text.
    if (row.Provincia < 1 || row.Provincia > catalogue.provinceCount()) {
        return std::nullopt;
    }
    return row.Comune + " (" + catalogue.Province[static_cast<std::size_t>(row.Provincia)].Sigla
           + ")";
}

std::optional<std::vector<std::string>> Filtro(const Catalogue& catalogue,
                                               FilterOption option,
                                               std::string_view provinceText,
                                               std::string_view regionText)
{
    const int m = catalogue.municipalityCount();
    std::vector<std::string> list;
    const auto addIf = [&](auto passes) {
        for (int i = 1; i <= m; ++i) {
            if (!passes(catalogue.Comuni[static_cast<std::size_t>(i)])) {
                continue;
            }
            // A municipality that passes the filter is still left out when it has no list text,
            // even when everything is to be listed.
            if (std::optional<std::string> text = listText(catalogue, i)) {
                list.push_back(std::move(*text));
            }
        }
    };
    const auto all = [](const MunicipalityRow&) {
        return true;
    };

    switch (option) {
    case FilterOption::NoneSelected:
        return std::nullopt;
    case FilterOption::Nessuno:
        addIf(all);
        return list;
    case FilterOption::Provincia: {
        if (provinceText.empty()) {
            addIf(all);
            return list;
        }
        // Stays 0 when no province has this name. Municipalities with province number 0 then pass
        // the test below, but they have no list text, so the result is an empty list.
        std::int16_t selected = 0;
        for (int j = 1; j <= catalogue.provinceCount(); ++j) {
            const ProvinceRow& province = catalogue.Province[static_cast<std::size_t>(j)];
            if (province.Provincia == provinceText) {
                selected = province.ID; // the last match wins
            }
        }
        addIf([&](const MunicipalityRow& row) { return row.Provincia == selected; });
        return list;
    }
    case FilterOption::Regione: {
        if (regionText.empty()) {
            addIf(all);
            return list;
        }
        // Stays 0 when no region has this name; then only provinces whose region text is the
        // number 0 can match.
        std::int16_t selected = 0;
        for (int k = 1; k <= catalogue.regionCount(); ++k) {
            const RegionRow& region = catalogue.Regioni[static_cast<std::size_t>(k)];
            if (region.Regione == regionText) {
                selected = region.ID;
            }
        }
        addIf([&](const MunicipalityRow& row) {
            if (row.Provincia < 1 || row.Provincia > catalogue.provinceCount()) {
                return false;
            }
            const std::optional<double> number =
                regionNumber(catalogue.Province[static_cast<std::size_t>(row.Provincia)]);
            // The number is compared unrounded with the region's ID, unlike in regionRow: a region
            // text of "4.4" matches no region here, while regionRow rounds it to row 4.
            return number && *number == static_cast<double>(selected);
        });
        return list;
    }
    }
    // Reached only with a value outside the enumeration, which is treated like NoneSelected.
    return std::nullopt;
}

namespace {

// The region row a province's region number names after rounding, or none.
std::optional<int> regionRow(const Catalogue& catalogue, const ProvinceRow& province)
{
    const std::optional<double> number = regionNumber(province);
    if (!number) {
        return std::nullopt;
    }
    // Rounded half to even, as a conversion to a whole number does.
    const double r = std::nearbyint(*number);
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined; a NaN fails both comparisons. With 20 regions, 2.5 rounds to 2 and is accepted,
    // while 0.4 rounds to 0 and 20.6 to 21, and both give none.
    if (r >= 1.0 && r <= static_cast<double>(catalogue.regionCount())) {
        return static_cast<int>(r);
    }
    return std::nullopt;
}

} // namespace

MunicipalityChoice chooseMunicipality(const Catalogue& catalogue, std::string_view text)
{
    MunicipalityChoice choice;
    const int m = catalogue.municipalityCount();
    for (int i = 1; i <= m; ++i) {
        const std::optional<std::string> own = listText(catalogue, i);
        // A list text exists only when the province number is a valid row position, so the
        // Province lookup below needs no range check of its own.
        if (!own || *own != text) {
            continue;
        }
        // Every match overwrites, so the last municipality with this list text decides.
        const MunicipalityRow& row = catalogue.Comuni[static_cast<std::size_t>(i)];
        // An empty stored coordinate gives an optional holding an empty text, which differs from
        // the empty optional of a text that was not found.
        choice.latitude = row.Latitudine;
        choice.longitude = row.Longitudine;
        const std::int16_t p = row.Provincia;
        choice.province = catalogue.Province[static_cast<std::size_t>(p)].Provincia;
        for (int j = 1; j <= catalogue.provinceCount(); ++j) {
            const ProvinceRow& province = catalogue.Province[static_cast<std::size_t>(j)];
            // The region is looked up through the provinces' ID column, not the row position used
            // for the name above, and several rows may carry the same ID.
            if (province.ID != p) {
                continue;
            }
            // The region is written only when there is one, so a later match without a region
            // keeps that of an earlier match. The finder's constructor repeats this rule.
            if (const std::optional<int> r = regionRow(catalogue, province)) {
                choice.region = catalogue.Regioni[static_cast<std::size_t>(*r)].Regione;
            }
        }
    }
    return choice;
}

MunicipalityFinder::MunicipalityFinder(const Catalogue& catalogue)
    : m_municipalityCount(catalogue.municipalityCount())
{
    struct Tables
    {
        std::string texts;
        std::vector<Entry> entries;
    };
    // The tables live on the heap under shared ownership, so the views taken at the end stay valid
    // when the finder is copied or moved.
    auto tables = std::make_shared<Tables>();
    std::string& texts = tables->texts;
    const auto add = [&texts](std::string_view text) {
        // Texts are recorded as offsets because an append may reallocate the string and would
        // leave views dangling. Adding "Trento" to 12 bytes gives the piece {12, 6}.
        const Piece piece{texts.size(), text.size()};
        texts.append(text);
        return piece;
    };
    // (list text, municipality) in the order of the texts, rows in table order within one text.
    std::vector<std::pair<Piece, int>> byText;
    for (int i = 1; i <= catalogue.municipalityCount(); ++i) {
        const MunicipalityRow& row = catalogue.Comuni[static_cast<std::size_t>(i)];
        if (row.Provincia < 1 || row.Provincia > catalogue.provinceCount()) {
            continue; // no list text
        }
        // Must build the same text as listText, or choose would miss what chooseMunicipality
        // finds. "Bolzano (BZ)" as the first text becomes the piece {0, 12}.
        const std::size_t at = texts.size();
        texts.append(row.Comune);
        texts.append(" (");
        texts.append(catalogue.Province[static_cast<std::size_t>(row.Provincia)].Sigla);
        texts.append(")");
        byText.emplace_back(Piece{at, texts.size() - at}, i);
    }
    const auto textOf = [&texts](const Piece& piece) {
        return std::string_view(texts).substr(piece.at, piece.size);
    };
    // The sort must be stable: municipalities with equal texts stay in table order, so the last
    // one overwrites the others as in the scan.
    std::stable_sort(byText.begin(), byText.end(), [&textOf](const auto& a, const auto& b) {
        return textOf(a.first) < textOf(b.first);
    });
    // The region of each province number: that of the last province row carrying the number
    // with a usable region number (a later row overwrites).
    std::vector<std::pair<std::int16_t, Piece>> regionOf;
    std::vector<std::optional<Piece>> regionPiece(catalogue.Regioni.size());
    for (int j = 1; j <= catalogue.provinceCount(); ++j) {
        const ProvinceRow& province = catalogue.Province[static_cast<std::size_t>(j)];
        if (const std::optional<int> r = regionRow(catalogue, province)) {
            // Indexed by region row, so a region's name is stored once however many provinces
            // share it.
            std::optional<Piece>& piece = regionPiece[static_cast<std::size_t>(*r)];
            if (!piece) {
                piece = add(catalogue.Regioni[static_cast<std::size_t>(*r)].Regione);
            }
            regionOf.emplace_back(province.ID, *piece);
        }
    }
    std::stable_sort(regionOf.begin(), regionOf.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto regionOfNumber = [&regionOf](std::int16_t number) -> std::optional<Piece> {
        auto after =
            std::upper_bound(regionOf.begin(), regionOf.end(), number,
                             [](std::int16_t n, const auto& entry) { return n < entry.first; });
        // upper_bound gives the first entry with a greater number, so the one before it is the
        // last with this number, if there is one. With numbers 1, 2, 2, 5, asking for 2 gives the
        // second 2; asking for 3 also stops at 5, finds 2 before it and gives none.
        if (after == regionOf.begin() || std::prev(after)->first != number) {
            return std::nullopt;
        }
        return std::prev(after)->second;
    };
    std::vector<std::optional<Piece>> provincePiece(catalogue.Province.size());
    // One entry per text: every municipality carrying it overwrites what the one before gave,
    // the region only when it has one.
    for (std::size_t k = 0; k < byText.size();) {
        Entry entry;
        entry.listText = byText[k].first;
        // The group is found before anything is added: adding moves the texts.
        std::size_t end = k + 1;
        while (end < byText.size() && textOf(byText[end].first) == textOf(entry.listText)) {
            ++end;
        }
        // Moves k to the end of the group, which is why the outer loop has no increment of its
        // own.
        for (; k < end; ++k) {
            const MunicipalityRow& row =
                catalogue.Comuni[static_cast<std::size_t>(byText[k].second)];
            // Coordinates of overwritten group members stay in the texts with no entry pointing to
            // them.
            entry.latitude = add(row.Latitudine);
            entry.longitude = add(row.Longitudine);
            std::optional<Piece>& province = provincePiece[static_cast<std::size_t>(row.Provincia)];
            if (!province) {
                province =
                    add(catalogue.Province[static_cast<std::size_t>(row.Provincia)].Provincia);
            }
            entry.province = *province;
            if (const std::optional<Piece> region = regionOfNumber(row.Provincia)) {
                entry.region = *region;
            }
        }
        tables->entries.push_back(entry);
    }
    // The views are taken after the last append, since a further one could move the data, and
    // before the pointer is moved away. m_keep still destroys the tables as their real type.
    m_texts = tables->texts;
    m_entries = tables->entries;
    m_keep = std::move(tables);
    indexPrefixes();
}

std::uint64_t MunicipalityFinder::prefixOf(std::string_view text)
{
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        // The first byte ends up highest and short texts are padded with zeros: "AB" gives
        // 0x4142000000000000. The cast to unsigned char makes bytes from 0x80 up sort after ASCII,
        // as string_view comparison does; a signed char would break the order.
        const auto byte = k < text.size() ? static_cast<unsigned char>(text[k]) : 0U;
        prefix = (prefix << 8U) | byte;
    }
    return prefix;
}

void MunicipalityFinder::indexPrefixes()
{
    // Needs m_texts and m_entries to be set already. m_prefixes[k] belongs to m_entries[k], so the
    // two must keep the same length and order.
    m_prefixes.resize(m_entries.size());
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        m_prefixes[k] = prefixOf(textOf(m_entries[k].listText));
    }
}

std::optional<MunicipalityFinder> MunicipalityFinder::fromTables(std::string_view texts,
                                                                 std::span<const Entry> entries,
                                                                 std::int16_t municipalityCount,
                                                                 std::shared_ptr<const void> keep)
{
    // There can be fewer entries than municipalities, since some share a text or have none, but
    // not more. The negative test comes first because the cast would turn a negative count into a
    // huge one.
    if (municipalityCount < 0 || entries.size() > static_cast<std::size_t>(municipalityCount)) {
        return std::nullopt;
    }
    const auto inside = [&texts](const Piece& piece) {
        // Written as a subtraction because at + size could wrap around; the first test keeps the
        // subtraction from wrapping. In 100 bytes of text {90, 10} fits and {90, 11} does not.
        return piece.at <= texts.size() && piece.size <= texts.size() - piece.at;
    };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        if (!inside(entry.listText) || !inside(entry.latitude) || !inside(entry.longitude)
            || !inside(entry.province) || !inside(entry.region)) {
            return std::nullopt;
        }
        // choose relies on this order for its binary search, and the strict comparison also rules
        // out duplicate texts. Both pieces have passed the bounds check by now, so substr cannot
        // throw.
        if (k > 0
            && !(texts.substr(entries[k - 1].listText.at, entries[k - 1].listText.size)
                 < texts.substr(entry.listText.at, entry.listText.size))) {
            return std::nullopt;
        }
    }
    MunicipalityFinder finder;
    finder.m_keep = std::move(keep);
    finder.m_texts = texts;
    finder.m_entries = entries;
    finder.m_municipalityCount = municipalityCount;
    finder.indexPrefixes();
    return finder;
}

MunicipalityChoice MunicipalityFinder::choose(std::string_view text) const
{
    MunicipalityChoice choice;
    // Texts in increasing order have prefixes in non-decreasing order: the texts of one prefix
    // lie together, in order.
    const std::uint64_t prefix = prefixOf(text);
    auto at = static_cast<std::size_t>(
        std::lower_bound(m_prefixes.begin(), m_prefixes.end(), prefix) - m_prefixes.begin());
    // Walks only the entries that share the first eight bytes, such as those starting with "San
    // Giov", and stops at the first text not below the wanted one.
    while (at < m_prefixes.size() && m_prefixes[at] == prefix
           && textOf(m_entries[at].listText) < text) {
        ++at;
    }
    // The walk may have stopped at the end, at another prefix or at a greater text; only an equal
    // text is a match.
    if (at == m_prefixes.size() || m_prefixes[at] != prefix
        || textOf(m_entries[at].listText) != text) {
        return choice;
    }
    const Entry* const found = &m_entries[at];
    // The texts are copied out, so the result stays usable after the finder is gone.
    choice.latitude = std::string(textOf(found->latitude));
    choice.longitude = std::string(textOf(found->longitude));
    choice.province = std::string(textOf(found->province));
    choice.region = std::string(textOf(found->region));
    return choice;
}

} // namespace velmaro::catalogue
