// Result lines read back by the CSV reader give every field as written, with an apostrophe before
// a text a spreadsheet would run as a formula, whatever the mixture of fields on a line.
#include "tools/cli/ResultWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/dbbuild/CsvReader.h"

namespace velmaro::cli {
namespace {

TEST(ResultWriter, CsvLinesReadBackFieldForField)
{
    struct Atom
    {
        const char* text;
        bool guarded; // read back with an apostrophe before it
    };
    const Atom atoms[] = {
        {"", false},           {"0.190", false},      {"Agliè (TO)", false},
        {"L'Aquila", false},   {"-42.354", false},    {"+13.392", false},
        {"-x", true},          {"+-1", true},         {"=1+2", true},
        {"@SUM(A1)", true},    {"\tx", true},         {"\rx", true},
        {"I ", false},         {" blank", false},     {"a,b", false},
        {"say \"hi\"", false}, {"two\nlines", false}, {"cr\r\nlf", false},
        {"-", true},           {"+", true},           {"12345678901234567890", false},
    };
    constexpr std::size_t kPlainAtoms = 4; // the first ones: what a batch line mostly holds
    std::mt19937 random(28);
    std::uniform_int_distribution<std::size_t> plain(0, kPlainAtoms - 1);
    std::uniform_int_distribution<std::size_t> awkward(kPlainAtoms, std::size(atoms) - 1);
    std::uniform_int_distribution<std::size_t> position(0, kResultKeys.size() - 1);
    for (int trial = 0; trial < 2000; ++trial) {
        // Plain lines, and lines with one to three awkward fields among plain ones.
        std::vector<std::string> texts(kResultKeys.size());
        std::vector<bool> guarded(kResultKeys.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const Atom& atom = atoms[plain(random)];
            texts[k] = atom.text;
            guarded[k] = atom.guarded;
        }
        for (int a = 0; a < trial % 4; ++a) {
            const Atom& atom = atoms[awkward(random)];
            const std::size_t k = position(random);
            texts[k] = atom.text;
            guarded[k] = atom.guarded;
        }
        ResultFields fields;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            fields[k] = texts[k];
        }
        std::string line = "before\n";
        appendCsvLine(line, fields);
        SCOPED_TRACE(line);
        ASSERT_EQ(line.substr(0, 7), "before\n");
        std::stringbuf input(line.substr(7));
        tools::CsvReader reader(input);
        tools::CsvRecord record;
        const auto more = reader.next(record);
        ASSERT_TRUE(more && *more);
        ASSERT_EQ(record.size(), texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(record[k], (guarded[k] ? "'" : "") + texts[k]) << "field " << k;
            // A blank at an end is quoted, for readers that would drop it otherwise.
            if (!texts[k].empty() && (texts[k].front() == ' ' || texts[k].back() == ' ')) {
                EXPECT_NE(line.find('"' + texts[k] + '"'), std::string::npos) << "field " << k;
            }
        }
        const auto end = reader.next(record);
        ASSERT_TRUE(end && !*end) << "one line per result";
    }
}

} // namespace
} // namespace velmaro::cli
