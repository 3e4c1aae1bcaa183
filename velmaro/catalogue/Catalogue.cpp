#include "velmaro/catalogue/Catalogue.h"

#include "common/Database.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmaro::catalogue {

namespace {

constexpr const char* kRegionTable = "Tabella regioni";
constexpr const char* kProvinceTable = "Tabella province";
constexpr const char* kMunicipalityTable = "Tabella comuni";

// Reads the rows of `table` in table order into a 1-based list; `fill` converts one row.
template <typename Row, typename Fill>
std::vector<Row> loadRows(const std::filesystem::path& databaseFile, const char* table, Fill fill)
{
    std::vector<Row> rows{Row{}};
    common::Expected<common::Database> db = common::Database::open(databaseFile);
    if (!db) {
        return rows;
    }
    common::Expected<common::TableReader> reader = db->readTable(table);
    if (!reader) {
        return rows;
    }
    while (rows.size() - 1 < static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        const common::Expected<bool> hasRow = reader->next();
        if (!hasRow || !*hasRow) {
            break;
        }
        rows.emplace_back();
        fill(*reader, rows.back());
    }
    return rows;
}

// The value of a named column, or a null when the table lacks it.
common::FieldValue field(const common::TableReader& reader, std::string_view name)
{
    const std::optional<int> position = reader.column(name);
    return position ? reader.value(*position) : common::FieldValue::null();
}

void readInt16(const common::TableReader& reader, std::string_view name, std::int16_t& out)
{
    if (const std::optional<std::int16_t> v = field(reader, name).toInt16()) {
        out = *v;
    }
}

void readText(const common::TableReader& reader, std::string_view name, std::string& out)
{
    if (std::optional<std::string> v = field(reader, name).toText()) {
        out = std::move(*v);
    }
}

// A province's region number: the whole text must be a number; anything else matches no region.
std::optional<double> regionNumber(const ProvinceRow& province)
{
    return common::numberFromFieldText(province.Regione);
}

} // namespace

std::vector<RegionRow> CaricaRegioni(const std::filesystem::path& databaseFile)
{
    return loadRows<RegionRow>(databaseFile, kRegionTable,
                               [](const common::TableReader& reader, RegionRow& row) {
                                   readInt16(reader, "ID", row.ID);
                                   readText(reader, "Regione", row.Regione);
                               });
}

std::vector<ProvinceRow> CaricaProvince(const std::filesystem::path& databaseFile)
{
    return loadRows<ProvinceRow>(databaseFile, kProvinceTable,
                                 [](const common::TableReader& reader, ProvinceRow& row) {
                                     readInt16(reader, "ID", row.ID);
                                     readText(reader, "Provincia", row.Provincia);
                                     readText(reader, "Sigla", row.Sigla);
                                     readText(reader, "Regione", row.Regione);
                                 });
}

std::vector<MunicipalityRow> CaricaComuni(const std::filesystem::path& databaseFile)
{
    return loadRows<MunicipalityRow>(databaseFile, kMunicipalityTable,
                                     [](const common::TableReader& reader, MunicipalityRow& row) {
                                         readText(reader, "Comune", row.Comune);
                                         // An empty text or a null leaves the coordinate empty.
                                         std::string latitude;
                                         readText(reader, "Latitudine", latitude);
                                         if (!latitude.empty()) {
                                             row.Latitudine = std::move(latitude);
                                         }
                                         std::string longitude;
                                         readText(reader, "Longitudine", longitude);
                                         if (!longitude.empty()) {
                                             row.Longitudine = std::move(longitude);
                                         }
                                         readInt16(reader, "Provincia", row.Provincia);
                                     });
}

Catalogue loadCatalogue(const std::filesystem::path& databaseFile)
{
    Catalogue catalogue;
    catalogue.Regioni = CaricaRegioni(databaseFile);
    catalogue.Province = CaricaProvince(databaseFile);
    catalogue.Comuni = CaricaComuni(databaseFile);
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
    const auto [first, end] = std::equal_range(
        m_byText.begin(), m_byText.end(), std::pair<std::string, int>(std::string(text), 0),
        [](const auto& a, const auto& b) { return a.first < b.first; });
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
