#include "velmaro/catalogue/Catalogue.h"

#include "common/Database.h"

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
    return loadRows<MunicipalityRow>(
        databaseFile, kMunicipalityTable,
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
    const auto all = [](const MunicipalityRow&) { return true; };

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
            const std::optional<double> number = regionNumber(province);
            if (!number) {
                continue;
            }
            // Rounded half to even, as a conversion to a whole number does.
            const double r = std::nearbyint(*number);
            if (r >= 1.0 && r <= static_cast<double>(catalogue.regionCount())) {
                choice.region = catalogue.Regioni[static_cast<std::size_t>(r)].Regione;
            }
        }
    }
    return choice;
}

} // namespace velmaro::catalogue
