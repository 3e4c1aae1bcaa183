#include "velmaro/catalogue/Catalogue.h"

#include "tests/support/db/FixtureDatabase.h"
#include "velmaro/catalogue/MunicipalitySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "tools/dbbuild/DatabaseBuilder.h"

namespace velmaro::catalogue {
namespace {

using namespace test_support;

// The finder must answer every list text, and texts of no municipality, as the scan does; so
// must a finder made from copies of its tables (as a cache file keeps them), after the
// catalogue it was built on is gone.
void expectFinderAgrees(const Catalogue& catalogue, int stride = 1)
{
    std::optional<MunicipalityFinder> built(std::in_place, Catalogue(catalogue));
    EXPECT_EQ(built->municipalityCount(), catalogue.municipalityCount());
    const auto tables =
        std::make_shared<std::pair<std::string, std::vector<MunicipalityFinder::Entry>>>(
            std::string(built->texts()), std::vector<MunicipalityFinder::Entry>(
                                             built->entries().begin(), built->entries().end()));
    const std::optional<MunicipalityFinder> copied = MunicipalityFinder::fromTables(
        tables->first, tables->second, built->municipalityCount(), tables);
    ASSERT_TRUE(copied.has_value());
    std::vector<std::string> texts{"", "nothing (XX)"};
    for (int i = 1; i <= catalogue.municipalityCount(); i += stride) {
        const std::string text =
            listText(catalogue, i).value_or(catalogue.Comuni[static_cast<std::size_t>(i)].Comune);
        texts.push_back(text);
        // Near misses that share the text's first bytes, on either side of it in the order.
        if (i % (10 * stride) == 1 && !text.empty()) {
            texts.push_back(text + "x");
            texts.push_back(text.substr(0, text.size() - 1));
            texts.push_back(text.substr(0, text.size() - 1) + '\x7f');
        }
    }
    for (const MunicipalityFinder* finder :
         std::array<const MunicipalityFinder*, 2>{&*built, &*copied}) {
        for (const std::string& text : texts) {
            const MunicipalityChoice scan = chooseMunicipality(catalogue, text);
            const MunicipalityChoice found = finder->choose(text);
            ASSERT_EQ(found.latitude, scan.latitude) << text;
            ASSERT_EQ(found.longitude, scan.longitude) << text;
            ASSERT_EQ(found.province, scan.province) << text;
            ASSERT_EQ(found.region, scan.region) << text;
        }
    }
}

// Two regions, three provinces (the second region's province row comes first alphabetically
// last), municipalities with a shared name across and within provinces.
FixtureData smallCatalogue()
{
    FixtureData data;
    data.grid.push_back(GridNode{1, "9", "45", flatValues(1, 2, 0.3)});
    data.regions = {{"Lombardia"}, {"Sardegna"}};
    data.provinces = {{"Pavia", "PV", 1}, {"Cagliari", "CA", 2}, {"Bergamo", "BG", 1}};
    data.municipalities = {
        {"Castello", "45.1230", "9.1000", 1}, // coordinates kept exactly as written
        {"Castello", "39.2", "9.1", 2},       // same name, other province
        {"Assemini", "39.2897", "9.00484", 2}, {"Zogno", "", "", 3}, // no coordinates
        {"Castello", "45.9", "9.9", 1}, // same name, same province: same list text
    };
    return data;
}

class CatalogueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto built = buildFixtureDatabase(m_folder.path(), smallCatalogue());
        ASSERT_TRUE(built.has_value()) << built.error().detail;
        m_catalogue = loadCatalogue(*built);
    }

    TempFolder m_folder;
    Catalogue m_catalogue;
};

TEST_F(CatalogueTest, LoadsEveryTableInRowOrder)
{
    ASSERT_EQ(m_catalogue.regionCount(), 2);
    ASSERT_EQ(m_catalogue.provinceCount(), 3);
    ASSERT_EQ(m_catalogue.municipalityCount(), 5);
    EXPECT_EQ(m_catalogue.Regioni[2].Regione, "Sardegna");
    EXPECT_EQ(m_catalogue.Regioni[2].ID, 2);
    EXPECT_EQ(m_catalogue.Province[3].Provincia, "Bergamo"); // kept at its row, not sorted
    EXPECT_EQ(m_catalogue.Province[3].Sigla, "BG");
    EXPECT_EQ(m_catalogue.Province[2].Regione, "2");
    EXPECT_EQ(m_catalogue.Comuni[1].Latitudine, "45.1230");
    EXPECT_EQ(m_catalogue.Comuni[1].Longitudine, "9.1000");
    EXPECT_EQ(m_catalogue.Comuni[4].Latitudine, "");
    EXPECT_EQ(m_catalogue.Comuni[4].Provincia, 3);
}

TEST_F(CatalogueTest, ListTextsNameTheProvince)
{
    const std::vector<std::optional<std::string>> expected{
        std::nullopt, // element 0 is no municipality
        "Castello (PV)", "Castello (CA)", "Assemini (CA)", "Zogno (BG)", "Castello (PV)"};
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(listText(m_catalogue, i), expected[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(listText(m_catalogue, 6), std::nullopt);
}

TEST_F(CatalogueTest, FilterListsByProvinceOrRegionNumber)
{
    using Texts = std::vector<std::string>;
    const Texts all{"Castello (PV)", "Castello (CA)", "Assemini (CA)", "Zogno (BG)",
                    "Castello (PV)"};
    struct Case
    {
        const char* why;
        FilterOption option;
        const char* province;
        const char* region;
        std::optional<Texts> expected;
    };
    const Case cases[] = {
        {"nessuno lists everything", FilterOption::Nessuno, "Pavia", "Sardegna", all},
        {"provincia without a province lists everything", FilterOption::Provincia, "", "", all},
        {"one province", FilterOption::Provincia, "Cagliari", "",
         Texts{"Castello (CA)", "Assemini (CA)"}},
        {"a name no province has", FilterOption::Provincia, "pavia", "", Texts{}},
        {"regione without a region lists everything", FilterOption::Regione, "", "", all},
        {"the provinces of one region", FilterOption::Regione, "", "Lombardia",
         Texts{"Castello (PV)", "Zogno (BG)", "Castello (PV)"}},
        {"no option leaves the list as it is", FilterOption::NoneSelected, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Filtro(m_catalogue, c.option, c.province, c.region), c.expected);
    }
}

TEST_F(CatalogueTest, ChoosingAnEntryGivesItsStoredTextsAndItsRegion)
{
    struct Case
    {
        const char* text;
        std::optional<std::string> latitude, longitude;
        std::string province, region;
    };
    const Case cases[] = {
        {"Castello (PV)", "45.9", "9.9", "Pavia", "Lombardia"}, // the last of equal texts decides
        {"Castello (CA)", "39.2", "9.1", "Cagliari", "Sardegna"},
        {"Zogno (BG)", "", "", "Bergamo", "Lombardia"},        // empty coordinates empty the boxes
        {"Castello", std::nullopt, std::nullopt, "", ""},      // no such entry: boxes kept
        {"castello (PV)", std::nullopt, std::nullopt, "", ""}, // compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MunicipalityChoice choice = chooseMunicipality(m_catalogue, c.text);
        EXPECT_EQ(choice.latitude, c.latitude);
        EXPECT_EQ(choice.longitude, c.longitude);
        EXPECT_EQ(choice.province, c.province);
        EXPECT_EQ(choice.region, c.region);
    }
    expectFinderAgrees(m_catalogue);
}

// Tables that are not a finder's are refused: a binary search over them would answer wrongly or
// read outside the texts.
TEST_F(CatalogueTest, FinderTablesOutOfOrderOrOutsideTheTextsAreRefused)
{
    const MunicipalityFinder finder(m_catalogue);
    const std::string texts(finder.texts());
    const std::vector<MunicipalityFinder::Entry> entries(finder.entries().begin(),
                                                         finder.entries().end());
    ASSERT_GE(entries.size(), 3U);
    using Entries = std::vector<MunicipalityFinder::Entry>;
    struct Case
    {
        const char* why;
        std::function<void(Entries&)> change;
        std::int16_t municipalities;
    };
    const Case cases[] = {
        {"two entries swapped", [](Entries& e) { std::swap(e[0], e[1]); }, 5},
        {"one text twice", [](Entries& e) { e[1] = e[0]; }, 5},
        {"a text past the end", [&texts](Entries& e) { e[2].latitude.at = texts.size() + 1; }, 5},
        {"a text running past the end",
         [&texts](Entries& e) {
             e[2].region = {texts.size() - 1, 2};
         },
         5},
        {"a size that wraps around",
         [](Entries& e) {
             e[1].province = {1, ~std::uint64_t{0}};
         },
         5},
        {"more entries than municipalities", [](Entries&) {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Entries changed = entries;
        c.change(changed);
        EXPECT_FALSE(
            MunicipalityFinder::fromTables(texts, changed, c.municipalities, nullptr).has_value());
    }
    EXPECT_TRUE(MunicipalityFinder::fromTables(texts, entries, 5, nullptr).has_value());
}

// Tables the builder refuses: nulls, numbers where texts belong, broken numbering.
TEST(CatalogueOddTables, NullsNumbersAndBrokenNumberingAreHandled)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    ASSERT_TRUE(
        runSql(file, "CREATE TABLE \"Tabella regioni\" (ID INTEGER, Regione TEXT);"
                     "INSERT INTO \"Tabella regioni\" VALUES (1, 'Uno'), (2, 'Due'), (NULL, NULL);"
                     "CREATE TABLE \"Tabella province\" (ID INTEGER, Provincia TEXT, Sigla TEXT, "
                     "Regione TEXT);"
                     "INSERT INTO \"Tabella province\" VALUES (1, 'P1', 'AA', '2'), "
                     "(2, 'P2', 'BB', 'x'), (3, 'P3', 'CC', 1.6), (7, 'P7', 'DD', '1');"
                     "CREATE TABLE \"Tabella comuni\" (Comune TEXT, Latitudine, Longitudine, "
                     "Provincia INTEGER);"
                     "INSERT INTO \"Tabella comuni\" VALUES ('A', NULL, '9.5', 1), "
                     "('B', 45.3671, 9.0, 2), ('C', '41', '12', 3), ('D', '1', '1', 9), "
                     "('E', '2', '2', 0), ('F', '3', '3', 'x');")
            .has_value());
    const Catalogue c = loadCatalogue(file);
    ASSERT_EQ(c.regionCount(), 3);
    EXPECT_EQ(c.Regioni[3].ID, 0); // a null keeps the start value
    EXPECT_EQ(c.Regioni[3].Regione, "");
    ASSERT_EQ(c.municipalityCount(), 6);
    EXPECT_EQ(c.Comuni[1].Latitudine, "");        // null latitude stays empty
    EXPECT_EQ(c.Comuni[1].Longitudine, "9.5");    // the row still loads
    EXPECT_EQ(c.Comuni[2].Latitudine, "45.3671"); // a stored number comes as "." text
    EXPECT_EQ(c.Comuni[2].Longitudine, "9");
    EXPECT_EQ(c.Province[3].Regione, "1.6");
    EXPECT_EQ(c.Comuni[6].Provincia, 0); // not a number: start value

    // Municipalities whose province number is no row are never listed.
    EXPECT_EQ(Filtro(c, FilterOption::Nessuno, "", ""),
              (std::vector<std::string>{"A (AA)", "B (BB)", "C (CC)"}));
    // A region number that is no number matches no region; 1.6 is not region 2's number.
    EXPECT_EQ(Filtro(c, FilterOption::Regione, "", "Due"), (std::vector<std::string>{"A (AA)"}));
    EXPECT_EQ(Filtro(c, FilterOption::Regione, "", "Uno"), (std::vector<std::string>{}));
    EXPECT_EQ(chooseMunicipality(c, "B (BB)").region, "");
    // The region of the choice is rounded to a whole row number: 1.6 gives region 2.
    EXPECT_EQ(chooseMunicipality(c, "C (CC)").region, "Due");
    EXPECT_EQ(chooseMunicipality(c, "C (CC)").province, "P3");
    expectFinderAgrees(c);
}

TEST(CatalogueOddTables, MissingDatabaseGivesEmptyLists)
{
    TempFolder folder;
    const Catalogue c = loadCatalogue(folder.file("Database.mdb"));
    EXPECT_EQ(c.regionCount(), 0);
    EXPECT_EQ(c.provinceCount(), 0);
    EXPECT_EQ(c.municipalityCount(), 0);
    EXPECT_EQ(Filtro(c, FilterOption::Nessuno, "", ""), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(folder.file("Database.mdb")));
}

TEST(CatalogueOddTables, TableOfTheLargestCountLoadsWhole)
{
    TempFolder folder;
    const auto file = folder.file("Database.mdb");
    ASSERT_TRUE(runSql(file, "CREATE TABLE \"Tabella comuni\" (Comune, Latitudine, Longitudine, "
                             "Provincia);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 32768) INSERT INTO \"Tabella comuni\" "
                             "SELECT 'M' || i, '45', '9', 1 FROM n;")
                    .has_value());
    const std::vector<MunicipalityRow> rows = CaricaComuni(file);
    ASSERT_EQ(rows.size(), 32768U); // 32767 rows and element 0
    EXPECT_EQ(rows.back().Comune, "M32767");
}

TEST(CatalogueRealData, LAquilaAndTheSardinianProvinces)
{
    const std::filesystem::path data = VELMARO_TEST_DATA_DIR;
    if (!std::filesystem::exists(data / "comuni.csv")) {
        GTEST_SKIP() << "no real data in " << data;
    }
    TempFolder folder;
    ASSERT_TRUE(tools::buildDatabase(data, folder.file("Database.mdb")).has_value());
    const Catalogue c = loadCatalogue(folder.file("Database.mdb"));
    EXPECT_EQ(c.regionCount(), 20);
    EXPECT_EQ(c.provinceCount(), 107);
    EXPECT_EQ(c.municipalityCount(), 7896);

    const MunicipalityChoice aquila = chooseMunicipality(c, "L'Aquila (AQ)");
    EXPECT_EQ(aquila.latitude, "42.354");
    EXPECT_EQ(aquila.longitude, "13.392");
    EXPECT_EQ(aquila.province, "L'Aquila");
    EXPECT_EQ(aquila.region, "Abruzzo");

    const auto all = Filtro(c, FilterOption::Nessuno, "", "");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 7896U);
    const auto sardegna = Filtro(c, FilterOption::Regione, "", "Sardegna");
    ASSERT_TRUE(sardegna.has_value());
    EXPECT_NE(std::find(sardegna->begin(), sardegna->end(), "Cagliari (CA)"), sardegna->end());
    for (const std::string& text : *sardegna) {
        EXPECT_EQ(chooseMunicipality(c, text).region, "Sardegna") << text;
    }
    const auto aq = Filtro(c, FilterOption::Provincia, "L'Aquila", "");
    ASSERT_TRUE(aq.has_value());
    EXPECT_EQ(aq->size(), 108U);
    expectFinderAgrees(c, 41); // the scan is slow: a spread sample of the texts

    // The search over the whole national list, with the names in the other language.
    const MunicipalitySearch search(c, *all);
    struct Case
    {
        const char* typed;
        std::vector<std::string> first;
    };
    const Case cases[] = {
        {"aquila", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        {"AQUILA", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        {"Bolzano/Bozen", {"Bolzano (BZ)"}},
        {"bozen", {"Bolzano (BZ)"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.typed);
        const std::vector<std::string> found = search.find(row.typed, 50);
        ASSERT_GE(found.size(), row.first.size());
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + row.first.size()),
                  row.first);
    }
    const std::vector<std::string> citta = search.find("citta", 50);
    EXPECT_NE(std::find(citta.begin(), citta.end(), "Città di Castello (PG)"), citta.end());
    for (const std::string& text : search.find("sant'", 500)) {
        EXPECT_NE(searchKey(text).find("sant'"), std::string::npos) << text;
    }
}

} // namespace
} // namespace velmaro::catalogue
