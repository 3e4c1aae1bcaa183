/*
 * These tests follow spectra from the sampling of periods through the computed table to its CSV,
 * JSON and key-value outputs. Most start from the same four hazard states, turned into a table by
 * one helper, and then compare the output with the table's own numbers or with values worked out
 * by hand. The CSV tests also feed the written text, whole or damaged, to the reader from the test
 * support code.
 */
#include "velmaro/spectra/SpectrumTable.h"

#include "tests/support/spectra/SpectraCsvReader.h"
#include "tests/velmaro/spectra/SiteConditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

using namespace velmaro::spectra;
using velmaro::spectra::fixture::siteOn;
using velmaro::test_support::readSpectraCsv;
using velmaro::test_support::SpectrumColumns;

namespace {

// Four limit states of a site, rising with the return period as real sites do.
const std::array<HazardParameters, 4> kStates{{
    {0.06, 2.50, 0.25},
    {0.08, 2.48, 0.27},
    {0.21, 2.42, 0.31},
    {0.27, 2.44, 0.32},
}};

// Computes the table for the four states on soil B and T2 unless told otherwise. The helper
// returns a value, so it can't use ASSERT: a failure is recorded by EXPECT and an empty table
// comes back, leaving the calling test running. The default q of 3 and 1.5 differ so that swapped
// components show.
SpectrumTable tableOf(const std::vector<double>& periods,
                      SiteConditions conditions = siteOn(SoilCategory::B, TopographyCategory::T2),
                      DesignFactors factors = {3.0, 1.5})
{
    auto table = computeSpectra(kStates, conditions, factors, periods);
    EXPECT_TRUE(table.has_value()) << (table ? "" : table.error().detail);
    return table ? *table : SpectrumTable{};
}

} // namespace

TEST(PeriodRange, EvenStepsIncludingTheEnd)
{
    struct Case
    {
        const char* why;
        double tMax, step;
        std::size_t count;
        double last;
    };
    // The count includes T 0: 1.05 / 0.1 holds 10 whole steps, hence 11 periods ending at 1.0, and
    // 1.0 / 0.3 holds 3, hence 4 periods ending at 0.9. A zero step or range gives an empty list.
    const Case cases[] = {
        {"the usual 0..4 s by 0.01 s", 4.0, 0.01, 401, 4.0},
        {"an end between steps is left out", 1.05, 0.1, 11, 1.0},
        {"a step that is no divisor of one second", 1.0, 0.3, 4, 0.9},
        {"steps of whole seconds", 6.0, 2.0, 4, 6.0},
        // 1/step is nearly 0 here: the periods must still be k x step, not k / 0
        {"a step far longer than a second", 6e9, 2e9, 4, 6e9},
        {"no step", 4.0, 0.0, 0, 0.0},
        {"no range", 0.0, 0.01, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto periods = periodRange(c.tMax, c.step);
        ASSERT_EQ(periods.size(), c.count);
        // front() and back() are undefined on an empty vector, so the cases without periods stop
        // at the size check.
        if (c.count > 0) {
            EXPECT_EQ(periods.front(), 0.0);
            // The tolerance grows with the end value, since doubles near 6e9 are spaced much wider
            // than 1e-12.
            EXPECT_NEAR(periods.back(), c.last, 1e-12 * std::max(1.0, c.last));
        }
    }
    // Whole steps per second give the nearest double of each decimal, so CSV texts stay short.
    EXPECT_EQ(periodRange(4.0, 0.01)[7], 0.07);
    EXPECT_EQ(numberText(periodRange(4.0, 0.01)[7]), "0.07");
}

TEST(SpectrumTable, EachLimitStateUsesItsOwnParameters)
{
    // For the horizontal component these periods reach a different branch each in all four states:
    // the start, the plateau, the part between TC and TD, and the part beyond TD, whose largest
    // value is 4 x 0.27 + 1.6 = 2.68 s.
    const std::vector<double> periods{0.0, 0.2, 1.0, 3.0};
    const SpectrumTable table = tableOf(periods);
    ASSERT_EQ(table.periods, periods);
    for (std::size_t i = 0; i < 4; ++i) {
        const LimitStateSpectra& s = table.states[i];
        SCOPED_TRACE(limitStateText(s.state));
        EXPECT_EQ(s.state, kLimitStates[i]);
        ASSERT_EQ(s.Se.size(), periods.size());
        ASSERT_EQ(s.Svd.size(), periods.size());
        // T 0: ag S for the elastic spectra of every state.
        EXPECT_NEAR(s.Se[0], kStates[i].agG * s.horizontal.S, 1e-12);
        // The vertical component has no soil amplification, so S is the 1.2 of T2 alone.
        EXPECT_NEAR(s.Sve[0], kStates[i].agG * 1.2, 1e-12);
        EXPECT_DOUBLE_EQ(s.SDe[0], 0.0);
        // The stored columns must match what the stored shapes give at the same period, which ties
        // each column to its own state and component.
        for (std::size_t k = 0; k < periods.size(); ++k) {
            EXPECT_DOUBLE_EQ(s.Se[k], spectralAccelerationG(s.horizontal, periods[k]));
            EXPECT_DOUBLE_EQ(s.SDe[k], spectralDisplacementM(s.horizontal, periods[k]));
            EXPECT_DOUBLE_EQ(s.Sd[k], spectralAccelerationG(s.horizontalDesign, periods[k]));
        }
    }
    // SLO and SLD: design equals elastic; SLV and SLC: q 3 and 1.5 applied, floor 0.2 ag at 3 s.
    EXPECT_EQ(table.states[0].Sd, table.states[0].Se);
    EXPECT_EQ(table.states[1].Svd, table.states[1].Sve);
    EXPECT_NEAR(table.states[2].horizontalDesign.eta, 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(table.states[3].verticalDesign.eta, 1.0 / 1.5, 1e-15);
    // Without the floor SLV would drop to about 0.028 g at 3 s, so 0.042 shows that the floor took
    // over.
    EXPECT_NEAR(table.states[2].Sd[3], 0.2 * 0.21, 1e-15);
}

TEST(SpectrumTable, FailureNamesTheLimitState)
{
    auto hazard = kStates;
    hazard[2] = {}; // no result for SLV
    auto table = computeSpectra(hazard, {}, {}, {0.0, 1.0});
    ASSERT_FALSE(table.has_value());
    EXPECT_EQ(table.error().code, velmaro::common::ErrorCode::InvalidArgument);
    // rfind with position 0 matches only at the start, so the detail must begin with the state's
    // name.
    EXPECT_EQ(table.error().detail.rfind("SLV: ", 0), 0u) << table.error().detail;

    // Only the vertical q is below 1. SLO and SLD ignore q, so SLV is the first state that can
    // refuse it, and the error names it.
    auto lowQ = computeSpectra(kStates, {}, {1.0, 0.5}, {0.0});
    ASSERT_FALSE(lowQ.has_value());
    EXPECT_EQ(lowQ.error().detail.rfind("SLV: ", 0), 0u) << lowQ.error().detail;

    // The bad period comes second, so checking just the first one would not be enough.
    auto negativePeriod = computeSpectra(kStates, {}, {}, {0.0, -0.1});
    ASSERT_FALSE(negativePeriod.has_value());
}

TEST(SpectraCsv, RoundTripGivesTheSameNumbers)
{
    const SpectrumTable table = tableOf(periodRange(4.0, 0.01));
    const std::string csv = spectraCsv(table);
    auto columns = readSpectraCsv(csv);
    ASSERT_TRUE(columns.has_value()) << columns.error().detail;
    EXPECT_EQ(columns->periods, table.periods);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(limitStateText(kLimitStates[i]));
        // Exact equality: the shortest round-trip text loses nothing.
        EXPECT_EQ(columns->states[i].Se, table.states[i].Se);
        EXPECT_EQ(columns->states[i].Sve, table.states[i].Sve);
        EXPECT_EQ(columns->states[i].SDe, table.states[i].SDe);
        EXPECT_EQ(columns->states[i].Sd, table.states[i].Sd);
        EXPECT_EQ(columns->states[i].Svd, table.states[i].Svd);
    }
}

TEST(SpectraCsv, HeaderAndLayout)
{
    const std::string csv = spectraCsv(tableOf({0.0, 0.5}));
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(header.rfind("T [s],SLO Se [g],SLO Sve [g],SLO SDe [m],SLO Sd [g],SLO Svd [g],"
                           "SLD Se [g],",
                           0),
              0u)
        << header;
    EXPECT_NE(header.find(",SLC Svd [g]"), std::string::npos);
    // Three line ends: the header and two rows, with the last row ended too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
    // The expected position is just past the second line end. As find gives the first match,
    // "0.5," must not occur earlier either.
    EXPECT_EQ(csv.find("0.5,"), csv.find('\n', csv.find('\n') + 1) + 1) << "third line starts 0.5";
    EXPECT_EQ(csv.back(), '\n');
}

TEST(SpectraCsv, PeoplesStyleTakesTheirDecimalMarkAndTheShownDigits)
{
    const SpectrumTable table = tableOf({0.0, 0.5});
    struct Case
    {
        const char* why;
        CsvStyle style;
        const char* header;
        char separator;
        char mark;
    };
    const Case cases[] = {
        {"an Italian spreadsheet: \",\" and \";\"", csvStyleForPeople(','), "T [s];SLO Se [g];",
         ';', ','},
        {"an English one: \".\" and \",\"", csvStyleForPeople('.'), "T [s],SLO Se [g],", ',', '.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string csv = spectraCsv(table, c.style);
        EXPECT_EQ(csv.rfind(c.header, 0), 0u) << csv.substr(0, 40);
        const std::size_t second = csv.find('\n') + 1;
        // The first data row without its line end, so that the last field stays clean for the
        // comparison.
        const std::string row = csv.substr(second, csv.find('\n', second) - second);
        // T, then Se with 4 decimals, Sve with 4, SDe [m] with 5.
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at each separator and moves past it. The last field has no separator after it, so
        // it is added once the loop ends.
        for (std::size_t at; (at = row.find(c.separator, start)) != std::string::npos;
             start = at + 1) {
            fields.push_back(row.substr(start, at - start));
        }
        fields.push_back(row.substr(start));
        // T plus five ordinates for each of four limit states: 1 + 4 x 5 = 21. If the separator
        // and the decimal mark were the same, there would be more.
        ASSERT_EQ(fields.size(), 21u);
        EXPECT_EQ(fields[0], std::string("0") + c.mark + "00");
        EXPECT_EQ(fields[1], withDecimalMark(fixedText(table.states[0].Se[0], 4), c.mark));
        EXPECT_EQ(fields[3], withDecimalMark(fixedText(table.states[0].SDe[0], 5), c.mark));
        // SLO at T 0 is 0.06 x 1.2 x 1.2 = 0.0864 g, so six characters: "0", the mark and four
        // digits.
        EXPECT_EQ(fields[1].size(), 6u) << "0" << c.mark << "dddd";
    }
    // Without a style the text is the program's, every digit kept.
    EXPECT_EQ(spectraCsv(table, CsvStyle{}), spectraCsv(table));
}

TEST(SpectraCsv, ReadingRefusesDamagedText)
{
    const std::string good = spectraCsv(tableOf({0.0, 0.5}));
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string firstRow =
        good.substr(header.size(), good.find('\n', header.size()) + 1 - header.size());
    struct Case
    {
        const char* why;
        std::string text;
        const char* detail;
    };
    const Case cases[] = {
        {"empty", "", "line 1"},
        {"another file's header", "a,b,c\n0,1,2\n", "line 1"},
        {"a row cut short", header + "0.1,0.2\n", "line 2: fewer"},
        {"a row with one value more", header + firstRow.substr(0, firstRow.size() - 1) + ",1\n",
         "line 2: more"},
        {"a decimal comma", header + firstRow + "0,5" + firstRow.substr(1), "line 3"},
        {"an empty value", header + "," + firstRow.substr(1), "line 2"},
        {"a blank line inside", header + "\n" + firstRow, "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto columns = readSpectraCsv(c.text);
        ASSERT_FALSE(columns.has_value());
        EXPECT_EQ(columns.error().code, velmaro::common::ErrorCode::BadData);
        EXPECT_NE(columns.error().detail.find(c.detail), std::string::npos)
            << columns.error().detail;
    }
    // CRLF line ends, as a spreadsheet saves them, read the same.
    std::string crlf;
    for (char ch : good) {
        if (ch == '\n') {
            crlf += '\r';
        }
        crlf += ch;
    }
    // Success means that the '\r' did not spoil the last value of a row, and two periods mean that
    // it added no rows.
    auto columns = readSpectraCsv(crlf);
    ASSERT_TRUE(columns.has_value()) << columns.error().detail;
    EXPECT_EQ(columns->periods.size(), 2u);
}

TEST(SpectraJson, CarriesConditionsKeyValuesAndOrdinates)
{
    // Every condition set here differs from the defaults of the helpers, so a default written in
    // place of the given value shows.
    SiteConditions conditions = siteOn(SoilCategory::D, TopographyCategory::T4, 0.5);
    conditions.dampingPercent = 7.5;
    const SpectrumTable table = tableOf({0.0, 0.5}, conditions, {2.5, 1.5});
    const std::string json = spectraJson(table);
    // Each part is searched for on its own: the order of keys is fixed within a part but not
    // between parts. TE 6 belongs to soil D.
    for (const char* part :
         {"{\"soil\":\"D\",\"topography\":\"T4\",\"relativeHeight\":0.5,",
          "\"damping\":7.5,\"q\":2.5,\"qVertical\":1.5,\"periods\":[0,0.5],",
          "\"name\":\"SLO\",\"ag\":0.06,\"F0\":2.5,\"TcStar\":0.25,", "\"name\":\"SLC\"",
          "\"horizontal\":{\"S\":", "\"Fv\":", "\"TE\":6,", "\"Se\":[", "\"Svd\":["}) {
        EXPECT_NE(json.find(part), std::string::npos) << part;
    }
    // A missing relative height must be written as null, not left out or given as a number.
    const SpectrumTable top = tableOf({0.0}, siteOn(SoilCategory::A, TopographyCategory::T1));
    EXPECT_NE(spectraJson(top).find("\"relativeHeight\":null"), std::string::npos);
}

TEST(KeyValueTable, RowsPerLimitStateForEachComponent)
{
    const SpectrumTable table = tableOf({0.0}); // soil B, T2, q 3 and 1.5
    const KeyValueTable horizontal = keyValueTable(table, Component::Horizontal);
    // In order: state, ag, F0, Tc*, SS, ST, S, eta, TB, TC, TD, the amplification F and q. CC has
    // no column of its own.
    ASSERT_EQ(horizontal.header.size(), 13u);
    EXPECT_EQ(horizontal.header[7], "\u03b7");
    // SLV: ag 0.21, F0 2.42 -> SS 1.40 - 0.40 x 0.5082 = 1.19672; ST 1.2; S 1.436064;
    // CC 1.10 x 0.31^-0.20 = 1.390338; TC 0.431005, TB 0.143668; TD 4 x 0.21 + 1.6 = 2.44;
    // Fv 1.35 x 2.42 x sqrt(0.21) = 1.497127.
    const std::vector<std::string> slv{"SLV",   "0.2100", "2.420", "0.310", "1.197",
                                       "1.200", "1.436",  "1.000", "0.144", "0.431",
                                       "2.440", "1.497",  "3.00"};
    // Eta reads 1.000 although q is 3: the row shows the elastic shape, and q stands apart in the
    // last column.
    EXPECT_EQ(horizontal.rows[2], slv);
    EXPECT_EQ(horizontal.rows[0].back(), "1.00") << "no behaviour factor for SLO";

    const KeyValueTable vertical = keyValueTable(table, Component::Vertical);
    // The vertical corner periods are fixed at 0.05, 0.15 and 1.0 s and SS is 1, so S equals ST;
    // the last column holds the vertical q.
    const std::vector<std::string> slc{"SLC",   "0.2700", "2.440", "0.320", "1.000",
                                       "1.200", "1.200",  "1.000", "0.050", "0.150",
                                       "1.000", "1.712",  "1.50"};
    EXPECT_EQ(vertical.rows[3], slc); // Fv 1.35 x 2.44 x sqrt(0.27) = 1.711617
}

TEST(KeyValueTable, FixedTextRoundsAndNeverShowsMinusZero)
{
    EXPECT_EQ(fixedText(0.1435, 3), "0.143") << "the double just below 0.1435";
    EXPECT_EQ(fixedText(2.0, 2), "2.00");
    // The value rounds to zero, and the sign has to go with it.
    EXPECT_EQ(fixedText(-0.0001, 3), "0.000");
    // -0.25 is exact in binary, so it is a true tie between -0.2 and -0.3, and the even digit
    // wins.
    EXPECT_EQ(fixedText(-0.25, 1), "-0.2") << "round half to even of the exact binary value";
    EXPECT_EQ(fixedText(std::numeric_limits<double>::quiet_NaN(), 3), "-");
}
