/*
 * Folds municipality names into plain keys once, then ranks a typed text against them by substring
 * search. The constructor runs the list texts through `searchKey`, and `find` folds the typed text
 * the same way, so both sides can be compared byte by byte. `bestFit` goes through the occurrences
 * in a key and `fitAt` grades each by the word borders around it. `find` sorts by that grade and
 * copies out the first list texts; it only reads `m_entries`, which the constructor fills.
 */
#include "velmaro/catalogue/MunicipalitySearch.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>

namespace velmaro::catalogue {

namespace {

// The unaccented lower-case letters of U+00C0 to U+00FF and U+0100 to U+017F, sixteen to a line;
// 0 where the character is no letter to fold (it is then kept as it is).
constexpr char kLatin1[] = "aaaaaaaceeeeiiii"    // U+00C0
                           "dnooooo\0ouuuuy\0s"  // U+00D0
                           "aaaaaaaceeeeiiii"    // U+00E0
                           "dnooooo\0ouuuuy\0y"; // U+00F0
// 64 letters plus the NUL that ends the literal. A letter too few or too many would shift the ones
// after it to the wrong code point, so it stops the build.
static_assert(sizeof(kLatin1) == 64 + 1);
constexpr char kLatinExtendedA[] = "aaaaaaccccccccdd"   // U+0100
                                   "ddeeeeeeeeeegggg"   // U+0110
                                   "gggghhhhiiiiiiii"   // U+0120
                                   "ii\0\0jjkkklllllll" // U+0130
                                   "lllnnnnnnnnnoooo"   // U+0140
                                   "oo\0\0rrrrrrssssss" // U+0150
                                   "ssttttttuuuuuuuu"   // U+0160
                                   "uuuuwwyyyzzzzzzs";  // U+0170
static_assert(sizeof(kLatinExtendedA) == 128 + 1);

// Lies above U+10FFFF, the last code point, so no decoded character can equal it.
constexpr std::uint32_t kNotUtf8 = 0xFFFFFFFFu;

// Decodes one UTF-8 character at `at`; a byte that starts no valid sequence gives kNotUtf8.
std::pair<std::uint32_t, std::size_t> decode(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const unsigned char first = byte(at);
    std::size_t length = 1;
    std::uint32_t code = first;
    // The lead byte sets the length and holds the top bits: "à" is C3 A0, so 0xC3 & 0x1F is 3, and
    // (3 << 6) | 0x20 makes 0xE0.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return {first < 0x80 ? first : kNotUtf8, 1};
    }
    // A failed sequence has length 1, so the caller passes over the lead byte alone and decodes
    // again from the next one, which may start a good character.
    if (at + length > text.size()) {
        return {kNotUtf8, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) {
            return {kNotUtf8, 1};
        }
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    return {code, length};
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\'' || c == '-' || c == '/' || c == '.' || c == ',' || c == '('
           || c == ')';
}

// How well `typed` (a key) sits at `at` in `target` (a key): a smaller rank is better.
enum class Fit { WholeName, WholeWords, WordStart, Anywhere, ListTextOnly, None };

Fit fitAt(std::string_view target, std::string_view typed, std::size_t at)
{
    const std::size_t end = at + typed.size();
    // A typed text that itself begins with a separator starts a word wherever it sits. `typed`
    // must not be empty, since front() and back() are read; `find` returns early for an empty key.
    const bool startsWord = at == 0 || isSeparator(target[at - 1]) || isSeparator(typed.front());
    const bool endsWord =
        end == target.size() || isSeparator(target[end]) || isSeparator(typed.back());
    if (at == 0 && end == target.size()) {
        return Fit::WholeName;
    }
    if (startsWord && endsWord) {
        return Fit::WholeWords;
    }
    return startsWord ? Fit::WordStart : Fit::Anywhere;
}

// The best fit of `typed` anywhere in `target`, with where it is.
std::pair<Fit, std::size_t> bestFit(std::string_view target, std::string_view typed)
{
    std::pair<Fit, std::size_t> best{Fit::None, 0};
    // Moving on by one, not by the typed length, also finds overlapping occurrences; the strict
    // comparison keeps the earliest of equal fits.
    for (std::size_t at = target.find(typed); at != std::string_view::npos;
         at = target.find(typed, at + 1)) {
        const Fit fit = fitAt(target, typed, at);
        if (fit < best.first) {
            best = {fit, at};
        }
    }
    return best;
}

} // namespace

std::string searchKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = decode(text, at);
        char folded = 0;
        if (code < 0x80) {
            folded = static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
        } else if (code == 0xC6 || code == 0xE6) {
            // Two letters can't come from the one-letter tables, so these characters are tested
            // before the table ranges that also cover them.
            key += "ae";
        } else if (code == 0xDF) {
            key += "ss";
        } else if (code == 0x152 || code == 0x153) {
            key += "oe";
        } else if (code == 0x2019 || code == 0x2018 || code == 0xB4 || code == 0x60) {
            folded = '\'';
        } else if (code >= 0xC0 && code <= 0xFF) {
            folded = kLatin1[code - 0xC0];
        } else if (code >= 0x100 && code <= 0x17F) {
            folded = kLatinExtendedA[code - 0x100];
        }
        if (folded != 0) {
            // The five characters excluded here were already written as two letters; without the
            // test the original would follow them in the key.
            key += folded;
        } else if (code >= 0x80 && code != 0xC6 && code != 0xE6 && code != 0xDF && code != 0x152
                   && code != 0x153) {
            key.append(text.substr(at, length));
        }
        at += length;
    }
    return key;
}

MunicipalitySearch::MunicipalitySearch(const Catalogue& catalogue,
                                       const std::vector<std::string>& listTexts)
{
    // The other language's name of the first municipality carrying each list text.
    std::unordered_map<std::string, std::string> otherNames;
    const std::size_t known = std::min(catalogue.AltraLingua.size(), catalogue.Comuni.size());
    for (std::size_t i = 1; i < known; ++i) {
        if (catalogue.AltraLingua[i].empty()) {
            continue;
        }
        if (std::optional<std::string> text = listText(catalogue, static_cast<int>(i))) {
            otherNames.try_emplace(std::move(*text), catalogue.AltraLingua[i]);
        }
    }
    m_entries.reserve(listTexts.size());
    for (const std::string& text : listTexts) {
        // The last " (" is taken, so earlier brackets stay part of the name; a text without one is
        // all name.
        const std::size_t open = text.rfind(" (");
        const std::string_view name =
            std::string_view(text).substr(0, open == std::string::npos ? text.size() : open);
        Entry entry{text, searchKey(name), searchKey(text), 0};
        // Must be taken before the other name is joined on. For "bolzano/bozen" it is 7: `find`
        // splits the key there, and the joined name doesn't make the entry sort as longer.
        entry.nameLength = entry.nameKey.size();
        if (const auto other = otherNames.find(text); other != otherNames.end()) {
            entry.nameKey += '/' + searchKey(other->second);
        }
        m_entries.push_back(std::move(entry));
    }
}

std::vector<std::string> MunicipalitySearch::find(std::string_view typed, std::size_t limit) const
{
    std::string key = searchKey(typed);
    const std::size_t first = key.find_first_not_of(' ');
    if (first == std::string::npos || limit == 0) {
        return {};
    }
    // Blanks around a pasted name are not part of what is looked for.
    key = key.substr(first, key.find_last_not_of(' ') + 1 - first);
    struct Match
    {
        Fit fit;
        std::size_t length;
        std::size_t at;
        const Entry* entry;
    };
    std::vector<Match> matches;
    for (const Entry& entry : m_entries) {
        auto [fit, at] = bestFit(entry.nameKey, key);
        // The name in either language alone is as whole as both together.
        const std::string_view names(entry.nameKey);
        // "bozen" in "bolzano/bozen" is only WholeWords to `fitAt`, so it is raised here. The size
        // test comes first because substr throws when it starts beyond the end, as it would for a
        // key with no second name.
        if (fit != Fit::None
            && (key == names.substr(0, entry.nameLength)
                || (names.size() > entry.nameLength
                    && key == names.substr(entry.nameLength + 1)))) {
            fit = Fit::WholeName;
        }
        // "bz" isn't in "bolzano/bozen" but is in "bolzano (bz)", so it matches with the last
        // rank.
        if (fit == Fit::None && entry.listTextKey.find(key) != std::string::npos) {
            fit = Fit::ListTextOnly;
        }
        if (fit != Fit::None) {
            matches.push_back({fit, entry.nameLength, at, &entry});
        }
    }
    const auto order = [](const Match& a, const Match& b) {
        // The fit decides first, by the order in which `Fit` declares its values; reordering that
        // enum would reorder the results.
        return std::tie(a.fit, a.length, a.at, a.entry->nameKey)
               < std::tie(b.fit, b.length, b.at, b.entry->nameKey);
    };
    const std::size_t kept = std::min(limit, matches.size());
    // Only the first `kept` matches are put in order, which is all that is copied out below.
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept),
                      matches.end(), order);
    std::vector<std::string> found;
    found.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        found.push_back(matches[i].entry->listText);
    }
    return found;
}

} // namespace velmaro::catalogue
