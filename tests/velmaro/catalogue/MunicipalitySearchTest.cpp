#include "velmaro/catalogue/MunicipalitySearch.h"

#include "tests/support/db/FixtureDatabase.h"

#include <gtest/gtest.h>

namespace velmaro::catalogue {
namespace {

using Texts = std::vector<std::string>;

// Names that share parts, accents, apostrophes and a second language, as the national list has.
Catalogue searchCatalogue()
{
    Catalogue catalogue;
    catalogue.Regioni.push_back({1, "Italia"});
    const char* provinces[][2] = {{"L'Aquila", "AQ"},      {"Imperia", "IM"}, {"Perugia", "PG"},
                                  {"Bolzano/Bozen", "BZ"}, {"Torino", "TO"},  {"Milano", "MI"},
                                  {"Messina", "ME"}};
    std::int16_t id = 0;
    for (const auto& p : provinces) {
        catalogue.Province.push_back({++id, p[0], p[1], "1"});
    }
    const struct
    {
        const char* name;
        std::int16_t province;
        const char* other;
    } municipalities[] = {
        {"Aquila d'Arroscia", 2, ""},
        {"Castel di Sangro", 1, ""},
        {"Città di Castello", 3, ""},
        {"Cittadella", 3, ""},
        {"L'Aquila", 1, ""},
        {"Bolzano", 4, "Bozen"},
        {"Fiè allo Sciliar", 4, "Völs am Schlern"},
        {"Sant'Ambrogio di Torino", 5, ""},
        {"Sant'Antonino di Susa", 5, ""},
        {"Santena", 5, ""},
        {"Milano", 6, ""},
        {"Cormano", 6, ""},
        {"Milazzo", 7, ""},
    };
    for (const auto& m : municipalities) {
        catalogue.Comuni.push_back({m.name, "42", "13", m.province});
        catalogue.AltraLingua.push_back(m.other);
    }
    return catalogue;
}

Texts allListTexts(const Catalogue& catalogue)
{
    Texts texts;
    for (int i = 1; i <= catalogue.municipalityCount(); ++i) {
        texts.push_back(*listText(catalogue, i));
    }
    return texts;
}

TEST(MunicipalitySearch, FindsAPartAnywhereIgnoringCaseAndAccentsBestFirst)
{
    const Catalogue catalogue = searchCatalogue();
    const MunicipalitySearch search(catalogue, allListTexts(catalogue));
    struct Case
    {
        const char* typed;
        Texts expected;
    };
    const Case cases[] = {
        // The whole word of the capital before the start of a longer name.
        {"aquila", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        {"AQUILA", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        {"l\u2019aquila", {"L'Aquila (AQ)"}}, // the typographic apostrophe
        // Blanks around a pasted name are not part of it.
        {" aquila", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        {"aquila  ", {"L'Aquila (AQ)", "Aquila d'Arroscia (IM)"}},
        // Accents on either side; a whole word before the start of one.
        {"citta", {"Città di Castello (PG)", "Cittadella (PG)"}},
        {"CITTÀ DI", {"Città di Castello (PG)"}},
        {"castel", {"Castel di Sangro (AQ)", "Città di Castello (PG)"}},
        // The apostrophe belongs to what is typed: "Santena" has none; shorter names first.
        {"sant'", {"Sant'Antonino di Susa (TO)", "Sant'Ambrogio di Torino (TO)"}},
        // The other language's name, alone or joined as the official bilingual name.
        {"Bolzano/Bozen", {"Bolzano (BZ)"}},
        {"bozen", {"Bolzano (BZ)"}},
        {"vols", {"Fiè allo Sciliar (BZ)"}},
        // The whole name first; the province's abbreviation alone comes last.
        {"milano", {"Milano (MI)"}},
        {"mi", {"Milano (MI)", "Milazzo (ME)", "Cormano (MI)"}},
        // Nothing to look for, or nothing found.
        {"", {}},
        {"   ", {}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(search.find(c.typed, 50), c.expected);
    }
    EXPECT_EQ(search.find("a", 2).size(), 2U);
    EXPECT_TRUE(search.find("aquila", 0).empty());
}

TEST(MunicipalitySearch, SearchesOnlyTheListItWasBuiltFor)
{
    const Catalogue catalogue = searchCatalogue();
    const MunicipalitySearch search(catalogue, {"Aquila d'Arroscia (IM)", "Bolzano (BZ)"});
    EXPECT_EQ(search.find("aquila", 50), Texts{"Aquila d'Arroscia (IM)"});
    EXPECT_EQ(search.find("bozen", 50), Texts{"Bolzano (BZ)"});
    EXPECT_TRUE(MunicipalitySearch().find("aquila", 50).empty());
}

TEST(MunicipalitySearch, KeysFoldLettersAndKeepEverythingElse)
{
    struct Case
    {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"Città Sant'Angelo", "citta sant'angelo"},
        {"ÀÉÎÕÜ àéîõü çñ", "aeiou aeiou cn"},
        {"Straße Æ œ", "strasse ae oe"},
        {"Ptuj Šentjur Žalec", "ptuj sentjur zalec"},
        {"San Giovanni \xE2\x80\x99", "san giovanni '"},
        {"bad \xC3 byte", "bad \xC3 byte"}, // a lone lead byte is kept
        {"Αθήνα", "Αθήνα"},                 // no Latin letter: kept as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(searchKey(c.text), c.key);
    }
}

} // namespace
} // namespace velmaro::catalogue
