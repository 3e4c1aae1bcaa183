#pragma once

#include "velmaro/catalogue/Catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::catalogue {

// The form a text is compared in by the search: UTF-8 with the Latin letters in lower case and
// without accents ("Città" gives "citta", "Völs" gives "vols", "ß" gives "ss"), the typographic
// apostrophe as "'", every other character as it is. Bytes that are not UTF-8 are kept.
std::string searchKey(std::string_view text);

// The search of the municipality box: finds the list texts whose municipality contains a typed
// text anywhere, ignoring letter case and accents, the best matches first. Built once per list
// (after each refill) and then asked at every key; holds copies, so the catalogue may go.
class MunicipalitySearch
{
public:
    MunicipalitySearch() = default;
    // Searches `listTexts` (the list's entries, "Name (SG)"); the names in the other language
    // (the catalogue's `AltraLingua`, such as "Bozen") are searched too, joined to the name as
    // "Bolzano/Bozen".
    MunicipalitySearch(const Catalogue& catalogue, const std::vector<std::string>& listTexts);

    // At most `limit` list texts that match `typed`, best first: the whole name, then a whole
    // word (or words) of it, then the start of a word, then anywhere in the name, then only in
    // the province's abbreviation. Within one kind, shorter names first, then an earlier match,
    // then the alphabetical order of the keys. Nothing for a text that is empty or all blanks.
    std::vector<std::string> find(std::string_view typed, std::size_t limit) const;

private:
    struct Entry
    {
        std::string listText;
        std::string nameKey; // the name, with "/" and the other language's name when there is one
        std::string listTextKey; // the whole list text
        std::size_t nameLength;  // of the plain name, in characters of the key
    };
    std::vector<Entry> m_entries;
};

} // namespace velmaro::catalogue
