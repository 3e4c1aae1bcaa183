#pragma once

#include "common/Expected.h"
#include "velmaro/spectra/Spectrum.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::spectra {

// Behaviour factors of the design spectra of SLV and SLC, one per component (1 or more).
struct DesignFactors
{
    double q = 1.0;
    double qVertical = 1.0;
};

// The spectra of one limit state, sampled at the periods of the table it belongs to.
struct LimitStateSpectra
{
    LimitState state = LimitState::SLO;
    HazardParameters hazard;
    SpectrumShape horizontal;       // elastic
    SpectrumShape vertical;         // elastic
    SpectrumShape horizontalDesign; // the elastic one for SLO and SLD
    SpectrumShape verticalDesign;
    std::vector<double> Se;  // elastic horizontal, fraction of g
    std::vector<double> Sve; // elastic vertical, fraction of g
    std::vector<double> SDe; // elastic horizontal displacement, metres
    std::vector<double> Sd;  // design horizontal, fraction of g
    std::vector<double> Svd; // design vertical, fraction of g
};

// The spectra of the four limit states (SLO, SLD, SLV, SLC) at one set of periods.
struct SpectrumTable
{
    SiteConditions conditions;
    DesignFactors factors;
    std::vector<double> periods; // seconds, as given
    std::array<LimitStateSpectra, 4> states;
};

// The periods 0, step, 2 step, ... up to tMax (included when it is a whole number of steps away,
// within a millionth of a step). An empty list when step or tMax is not above 0.
std::vector<double> periodRange(double tMaxS, double stepS);

// The spectra of the four limit states from their hazard parameters (in the order SLO..SLC) at the
// given periods. Fails with InvalidArgument as elasticShape and designShape do, the detail naming
// the limit state, or when a period is below 0.
common::Expected<SpectrumTable> computeSpectra(const std::array<HazardParameters, 4>& hazard,
                                               const SiteConditions& conditions,
                                               const DesignFactors& factors,
                                               const std::vector<double>& periods);

// The table as CSV: a header line, then one line per period, "," between values, "." as decimal
// mark, each value in the shortest text that reads back as the same double, lines ended by "\n".
// Columns: "T [s]" and, for each limit state L in order, "L Se [g]", "L Sve [g]", "L SDe [m]",
// "L Sd [g]", "L Svd [g]".
std::string spectraCsv(const SpectrumTable& table);

// How a spectra CSV writes its numbers when it is not meant for programs: the decimal mark, the
// field separator (which must differ from it) and the decimals of periods, accelerations [g] and
// displacements [m]; a negative count keeps the shortest text that reads back as the same double.
struct CsvStyle
{
    char decimalMark = '.';
    char separator = ',';
    int periodDecimals = -1;
    int accelerationDecimals = -1;
    int displacementDecimals = -1;
};

// The CSV of a spreadsheet user's locale: `decimalMark`, ";" between fields when the mark is ","
// (else ","), the periods with 2 decimals, accelerations with 4 and displacements with 5.
CsvStyle csvStyleForPeople(char decimalMark);

// The same columns as spectraCsv in `style`; spectraCsv(table) is spectraCsv(table, CsvStyle{}).
std::string spectraCsv(const SpectrumTable& table, const CsvStyle& style);

// `text` (a number text with "." as decimal mark, or any other text) with `decimalMark` instead
// of the ".".
std::string withDecimalMark(std::string text, char decimalMark);

// The table as one JSON object: the site conditions, the behaviour factors, per limit state its
// hazard parameters, the key values of its four spectra and its five ordinate arrays, and the
// periods. Numbers as in spectraCsv, null for a value that is not finite; an absent h/H is null.
std::string spectraJson(const SpectrumTable& table);

// The key values of one component's spectra, one row per limit state (SLO..SLC), as texts with a
// fixed number of decimals ("." mark): "Stato limite", "ag [g]", "F0", "Tc* [s]", "SS", "ST", "S",
// "η", "TB [s]", "TC [s]", "TD [s]", "Fv" and "q" (1 for SLO and SLD). The vertical rows give SS
// 1 and their own corner periods; Fv is the same for both components.
struct KeyValueTable
{
    std::vector<std::string> header;
    std::array<std::vector<std::string>, 4> rows;
};
KeyValueTable keyValueTable(const SpectrumTable& table, Component component);

// The text of `value` with `decimals` digits after the "." (the nearest such text to the binary
// value; an exact tie goes to the even digit), never "-0.000"; "-" for
// a value that is not finite.
std::string fixedText(double value, int decimals);

// The shortest decimal text ("." mark) that reads back as the same double; "nan", "inf" as is.
std::string numberText(double value);

} // namespace velmaro::spectra
