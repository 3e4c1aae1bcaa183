#include "velmaro/catalogue/Catalogue.h"

#include "common/Database.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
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
        columns[k++] = reader->column(name).value_or(-1);
    }
    while (rows.size() - 1 < static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        const common::Expected<bool> hasRow = reader->next();
        if (!hasRow || !*hasRow) {
            break;
        }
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
    catalogue.Comuni = loadComuni(databaseFile, &catalogue.AltraLingua);
    return catalogue;
}

std::optional<std::string> listText(const Catalogue& catalogue, int municipality)
{
    if (municipality < 1 || municipality > catalogue.municipalityCount()) {
        return std::nullopt;
    }
    const MunicipalityRow& row = catalogue.Comuni[static_cast<std::size_t>(municipality)];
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
            return number && *number == static_cast<double>(selected);
        });
        return list;
    }
    }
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
        if (!own || *own != text) {
            continue;
        }
        // Every match overwrites, so the last municipality with this list text decides.
        const MunicipalityRow& row = catalogue.Comuni[static_cast<std::size_t>(i)];
        choice.latitude = row.Latitudine;
        choice.longitude = row.Longitudine;
        const std::int16_t p = row.Provincia;
        choice.province = catalogue.Province[static_cast<std::size_t>(p)].Provincia;
        for (int j = 1; j <= catalogue.provinceCount(); ++j) {
            const ProvinceRow& province = catalogue.Province[static_cast<std::size_t>(j)];
            if (province.ID != p) {
                continue;
            }
            if (const std::optional<int> r = regionRow(catalogue, province)) {
                choice.region = catalogue.Regioni[static_cast<std::size_t>(*r)].Regione;
            }
        }
    }
    return choice;
}

MunicipalityFinder::MunicipalityFinder(const Catalogue& catalogue)
    : m_catalogue(&catalogue)
{
    for (int i = 1; i <= catalogue.municipalityCount(); ++i) {
        if (std::optional<std::string> text = listText(catalogue, i)) {
            m_byText.emplace_back(std::move(*text), i);
        }
    }
    std::stable_sort(m_byText.begin(), m_byText.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int j = 1; j <= catalogue.provinceCount(); ++j) {
        const ProvinceRow& province = catalogue.Province[static_cast<std::size_t>(j)];
        if (const std::optional<int> r = regionRow(catalogue, province)) {
            m_regionByProvinceNumber.emplace_back(
                province.ID, catalogue.Regioni[static_cast<std::size_t>(*r)].Regione);
        }
    }
    // Stable, then the last of each number kept: a later province row overwrites.
    std::stable_sort(m_regionByProvinceNumber.begin(), m_regionByProvinceNumber.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::int16_t, std::string>> last;
    for (std::size_t k = 0; k < m_regionByProvinceNumber.size(); ++k) {
        if (k + 1 < m_regionByProvinceNumber.size()
            && m_regionByProvinceNumber[k + 1].first == m_regionByProvinceNumber[k].first) {
            continue;
        }
        last.push_back(std::move(m_regionByProvinceNumber[k]));
    }
    m_regionByProvinceNumber = std::move(last);
}

MunicipalityChoice MunicipalityFinder::choose(std::string_view text) const
{
    MunicipalityChoice choice;
    // Compared as views: the key needs no copy.
    struct ByText
    {
        bool operator()(const std::pair<std::string, int>& a, std::string_view b) const
        {
            return std::string_view(a.first) < b;
        }
        bool operator()(std::string_view a, const std::pair<std::string, int>& b) const
        {
            return a < std::string_view(b.first);
        }
    };
    const auto [first, end] = std::equal_range(m_byText.begin(), m_byText.end(), text, ByText{});
    for (auto it = first; it != end; ++it) {
        const MunicipalityRow& row = m_catalogue->Comuni[static_cast<std::size_t>(it->second)];
        choice.latitude = row.Latitudine;
        choice.longitude = row.Longitudine;
        choice.province = m_catalogue->Province[static_cast<std::size_t>(row.Provincia)].Provincia;
        const auto region = std::lower_bound(
            m_regionByProvinceNumber.begin(), m_regionByProvinceNumber.end(), row.Provincia,
            [](const auto& entry, std::int16_t number) { return entry.first < number; });
        if (region != m_regionByProvinceNumber.end() && region->first == row.Provincia) {
            choice.region = region->second;
        }
    }
    return choice;
}

} // namespace velmaro::catalogue
