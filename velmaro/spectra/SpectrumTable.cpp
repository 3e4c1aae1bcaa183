/*
 * Tabulates the spectra of the four limit states over a list of periods and writes the result as
 * CSV, JSON or rows of key values. computeSpectra builds the shapes and fills five ordinate
 * columns per limit state, each running parallel to the periods. The writers only read that table:
 * they walk the columns in the order given by ordinateColumns and format numbers through
 * numberText, for the shortest exact form, or fixedText, for a set number of decimals. An input
 * error stops the computation, so no partly filled table is returned.
 */
#include "velmaro/spectra/SpectrumTable.h"

#include "common/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <system_error>
#include <utility>

namespace velmaro::spectra {

namespace {

// Same order as ordinateColumns, which supplies the values under these headings. The names must
// hold no comma, because spectraCsv swaps every comma of the header for its separator.
constexpr std::array<std::string_view, 5> kColumnNames{"Se [g]", "Sve [g]", "SDe [m]", "Sd [g]",
                                                       "Svd [g]"};

// Gives one period column and five columns for each limit state, 21 in all, starting "T [s],SLO Se
// [g],SLO Sve [g]". There is no line end; spectraCsv adds it.
std::string csvHeader()
{
    std::string header = "T [s]";
    for (LimitState state : kLimitStates) {
        for (std::string_view name : kColumnNames) {
            header += ',';
            header += limitStateText(state);
            header += ' ';
            header += name;
        }
    }
    return header;
}

// The one place that fixes the column order for both CSV and JSON. The pointers lead into s
// itself, so they hold only while s lives, and spectraCsv compares them with &s.SDe to recognise
// the displacement column.
std::array<const std::vector<double>*, 5> ordinateColumns(const LimitStateSpectra& s)
{
    return {&s.Se, &s.Sve, &s.SDe, &s.Sd, &s.Svd};
}

// JSON has no NaN or infinity: such a value is written as null.
std::string jsonNumber(double value)
{
    return std::isfinite(value) ? numberText(value) : std::string("null");
}

// An empty vector gives "[]".
void appendArray(std::string& out, const std::vector<double>& values)
{
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += jsonNumber(values[i]);
    }
    out += ']';
}

// The name of a member: "key":
void appendName(std::string& out, std::string_view key)
{
    common::appendJsonString(out, key);
    out += ':';
}

// The key is a view, not a copy, so its text must outlive the appendNumbers call; the callers here
// pass literals.
struct NumberMember
{
    std::string_view key;
    double value;
};

// The members "key":value, each after a comma but the first.
void appendNumbers(std::string& out, std::initializer_list<NumberMember> members)
{
    // No comma is written before the first member or after the last, so a caller joining two
    // groups puts the comma between them itself.
    bool first = true;
    for (const NumberMember& m : members) {
        if (!first) {
            out += ',';
        }
        first = false;
        appendName(out, m.key);
        out += jsonNumber(m.value);
    }
}

// Writes one shape as a JSON member. The amplification factor goes out as "F0" for a horizontal
// shape and "Fv" for a vertical one; the site's own F0 is written with the limit state in
// spectraJson. In the design shapes of SLV and SLC, "eta" is 1/q.
void appendShape(std::string& out, std::string_view key, const SpectrumShape& s)
{
    appendName(out, key);
    out += '{';
    appendNumbers(out, {{"S", s.S},
                        {"SS", s.SS},
                        {"ST", s.ST},
                        {"CC", s.CC},
                        {s.component == Component::Horizontal ? "F0" : "Fv", s.F},
                        {"eta", s.eta},
                        {"TB", s.TB},
                        {"TC", s.TC},
                        {"TD", s.TD}});
    // A vertical shape has no displacement corners, so the two members are left out instead of
    // being written as 0.
    if (s.component == Component::Horizontal) {
        out += ',';
        appendNumbers(out, {{"TE", s.TE}, {"TF", s.TF}});
    }
    out += ',';
    appendNumbers(out, {{"floor", s.floorG}});
    out += '}';
}

} // namespace

// to_chars without a precision writes the shortest text that reads back as the same double, with
// "." whatever the locale: 0.1 stays "0.1", and 0.00001 becomes "1e-05". 64 characters are ample
// for that form.
std::string numberText(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

std::vector<double> periodRange(double tMaxS, double stepS)
{
    std::vector<double> periods;
    // The negated tests also catch NaN; the result is then an empty list.
    if (!(stepS > 0.0) || !(tMaxS > 0.0)) {
        return periods;
    }
    // The small addition makes up for quotients that land just under a whole number: 0.3 / 0.1 is
    // 2.9999999999999996, which would lose the last period. Here it gives 3 + 1 = 4 periods, 0 to
    // 0.3. When tMaxS is no multiple of the step, the list ends below it: 1.0 with step 0.3 stops
    // at 0.9.
    const auto count = static_cast<std::size_t>(std::floor(tMaxS / stepS + 1e-6)) + 1;
    periods.reserve(count);
    // Dividing by a whole number of steps per second keeps 0.07 as 0.07, not 0.07000000000000001.
    const double perSecond = 1.0 / stepS;
    // A step of many seconds has no whole number of steps per second (0 would divide by zero).
    const bool wholePerSecond =
        std::round(perSecond) >= 1.0 && std::abs(perSecond - std::round(perSecond)) < 1e-9;
    // Each period comes from its index, not from adding the step repeatedly, so rounding errors do
    // not pile up along the list.
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<double>(i);
        periods.push_back(wholePerSecond ? k / std::round(perSecond) : k * stepS);
    }
    return periods;
}

// The hazard entries must follow the order of kLimitStates, since they are matched by position. An
// empty period list is accepted and gives the shapes with empty columns.
common::Expected<SpectrumTable> computeSpectra(const std::array<HazardParameters, 4>& hazard,
                                               const SiteConditions& conditions,
                                               const DesignFactors& factors,
                                               const std::vector<double>& periods)
{
    for (double T : periods) {
        // Written as a negation so that a NaN period is refused as well.
        if (!(T >= 0.0)) {
            return common::makeError(common::ErrorCode::InvalidArgument,
                                     "periods must be 0 or more");
        }
    }
    SpectrumTable table;
    table.conditions = conditions;
    table.factors = factors;
    table.periods = periods;
    for (std::size_t i = 0; i < kLimitStates.size(); ++i) {
        LimitStateSpectra& s = table.states[i];
        s.state = kLimitStates[i];
        s.hazard = hazard[i];
        const std::string name(limitStateText(s.state));
        auto horizontal = elasticShape(Component::Horizontal, hazard[i], conditions);
        auto vertical = elasticShape(Component::Vertical, hazard[i], conditions);
        if (!horizontal || !vertical) {
            // When both components fail, the horizontal error is reported. The limit state goes in
            // front so the reader knows which hazard entry to correct, as in "SLV: ag, F0 and Tc*
            // must be above 0".
            const auto& error = horizontal ? vertical.error() : horizontal.error();
            return common::makeError(error.code, name + ": " + error.detail);
        }
        // For SLO and SLD designShape hands back the elastic shape, so Sd repeats Se and Svd
        // repeats Sve there.
        auto horizontalDesign = designShape(*horizontal, s.state, factors.q);
        auto verticalDesign = designShape(*vertical, s.state, factors.qVertical);
        if (!horizontalDesign || !verticalDesign) {
            const auto& error =
                horizontalDesign ? verticalDesign.error() : horizontalDesign.error();
            return common::makeError(error.code, name + ": " + error.detail);
        }
        s.horizontal = *horizontal;
        s.vertical = *vertical;
        s.horizontalDesign = *horizontalDesign;
        s.verticalDesign = *verticalDesign;
        for (auto* column : {&s.Se, &s.Sve, &s.SDe, &s.Sd, &s.Svd}) {
            column->reserve(periods.size());
        }
        // Every column gets exactly one value per period, so entry i belongs to periods[i].
        // spectraCsv indexes the columns by row and depends on this.
        for (double T : periods) {
            s.Se.push_back(spectralAccelerationG(s.horizontal, T));
            s.Sve.push_back(spectralAccelerationG(s.vertical, T));
            // The displacement comes from the elastic horizontal shape, not the design one, so q
            // has no influence on it.
            s.SDe.push_back(spectralDisplacementM(s.horizontal, T));
            s.Sd.push_back(spectralAccelerationG(s.horizontalDesign, T));
            s.Svd.push_back(spectralAccelerationG(s.verticalDesign, T));
        }
    }
    return table;
}

std::string spectraCsv(const SpectrumTable& table)
{
    return spectraCsv(table, CsvStyle{});
}

CsvStyle csvStyleForPeople(char decimalMark)
{
    // A decimal comma cannot share the line with a comma separator, since "0,25" would read as two
    // fields; the separator then becomes ";".
    return CsvStyle{decimalMark, decimalMark == ',' ? ';' : ',', 2, 4, 5};
}

// Replaces every "." in the text, so it is meant for a single number: "0.125" becomes "0,125".
// Texts without a point, such as "-" or "nan", pass unchanged.
std::string withDecimalMark(std::string text, char decimalMark)
{
    if (decimalMark != '.') {
        std::replace(text.begin(), text.end(), '.', decimalMark);
    }
    return text;
}

std::string spectraCsv(const SpectrumTable& table, const CsvStyle& style)
{
    // Negative decimals ask for the shortest exact form, zero or more for fixed decimals. A value
    // that is not finite therefore shows as "nan" or "inf" in the first case and as "-" in the
    // second.
    const auto number = [&style](double value, int decimals) {
        return withDecimalMark(decimals < 0 ? numberText(value) : fixedText(value, decimals),
                               style.decimalMark);
    };
    std::string out = csvHeader();
    // Must run while the header is still alone in the text: once rows follow, the replacement
    // would also hit decimal commas.
    if (style.separator != ',') {
        std::replace(out.begin(), out.end(), ',', style.separator);
    }
    out += '\n';
    for (std::size_t row = 0; row < table.periods.size(); ++row) {
        out += number(table.periods[row], style.periodDecimals);
        for (const LimitStateSpectra& s : table.states) {
            for (const std::vector<double>* column : ordinateColumns(s)) {
                out += style.separator;
                // SDe, the third column, is in metres; the others in g.
                const bool displacement = column == &s.SDe;
                out += number((*column)[row], displacement ? style.displacementDecimals
                                                           : style.accelerationDecimals);
            }
        }
        out += '\n';
    }
    return out;
}

// Builds the document by hand in a fixed member order: the site conditions and factors first, then
// the periods, then one object per limit state whose arrays run parallel to "periods". Numbers are
// not rounded. q and qVertical are written as given, although SLO and SLD do not use them.
std::string spectraJson(const SpectrumTable& table)
{
    std::string out = "{";
    appendName(out, "soil");
    common::appendJsonString(out, soilText(table.conditions.soil));
    out += ',';
    appendName(out, "topography");
    common::appendJsonString(out, topographyText(table.conditions.topography));
    out += ',';
    appendName(out, "relativeHeight");
    // computeSpectra refuses a height outside 0 to 1, NaN included, so a table it made has a
    // finite number here and numberText gives valid JSON.
    out += table.conditions.relativeHeight ? numberText(*table.conditions.relativeHeight) : "null";
    out += ',';
    appendNumbers(out, {{"damping", table.conditions.dampingPercent},
                        {"q", table.factors.q},
                        {"qVertical", table.factors.qVertical}});
    out += ',';
    appendName(out, "periods");
    appendArray(out, table.periods);
    out += ',';
    appendName(out, "limitStates");
    out += '[';
    for (std::size_t i = 0; i < table.states.size(); ++i) {
        const LimitStateSpectra& s = table.states[i];
        if (i > 0) {
            out += ',';
        }
        out += '{';
        appendName(out, "name");
        common::appendJsonString(out, limitStateText(s.state));
        out += ',';
        appendNumbers(out,
                      {{"ag", s.hazard.agG}, {"F0", s.hazard.F0}, {"TcStar", s.hazard.TcStar}});
        const std::pair<std::string_view, const SpectrumShape*> shapes[] = {
            {"horizontal", &s.horizontal},
            {"vertical", &s.vertical},
            {"horizontalDesign", &s.horizontalDesign},
            {"verticalDesign", &s.verticalDesign}};
        for (const auto& [key, shape] : shapes) {
            out += ',';
            appendShape(out, key, *shape);
        }
        // Paired by index with ordinateColumns, so both must change together.
        const std::array<std::string_view, 5> keys{"Se", "Sve", "SDe", "Sd", "Svd"};
        const auto columns = ordinateColumns(s);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            out += ',';
            appendName(out, keys[k]);
            appendArray(out, *columns[k]);
        }
        out += '}';
    }
    out += "]}\n";
    return out;
}

// Meant for display: the value is rounded to the given decimals, and NaN or infinity becomes "-".
std::string fixedText(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return "-";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // "-0.000" reads as a negative value that is not there.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        // Only a text made up of zeros loses its sign: with three decimals -0.0004 gives "0.000",
        // while -0.0006 stays "-0.001".
        text.erase(0, 1);
    }
    return text;
}

// Gives one row of texts per limit state for the chosen component. Header and cells are matched by
// position, so a new column needs an entry in both lists. The eta shown is that of the elastic
// shape, and Fv is taken from the vertical shape whichever component is asked for.
KeyValueTable keyValueTable(const SpectrumTable& table, Component component)
{
    KeyValueTable out;
    out.header = {"Stato limite", "ag [g]", "F0",     "Tc* [s]", "SS", "ST", "S",
                  "\u03b7",       "TB [s]", "TC [s]", "TD [s]",  "Fv", "q"};
    for (std::size_t i = 0; i < table.states.size(); ++i) {
        const LimitStateSpectra& s = table.states[i];
        const SpectrumShape& shape = component == Component::Horizontal ? s.horizontal : s.vertical;
        const SpectrumShape& design =
            component == Component::Horizontal ? s.horizontalDesign : s.verticalDesign;
        // The table recovers q from the design shape, whose eta is 1/q for SLV and SLC. For SLO
        // and SLD eta is still the damping factor, and inverting it would show a false q: 10
        // percent damping would read as 1.22. Those states show 1.00 instead.
        const double q = isUltimate(s.state) ? 1.0 / design.eta : 1.0;
        out.rows[i] = {std::string(limitStateText(s.state)),
                       fixedText(s.hazard.agG, 4),
                       fixedText(s.hazard.F0, 3),
                       fixedText(s.hazard.TcStar, 3),
                       fixedText(shape.SS, 3),
                       fixedText(shape.ST, 3),
                       fixedText(shape.S, 3),
                       fixedText(shape.eta, 3),
                       fixedText(shape.TB, 3),
                       fixedText(shape.TC, 3),
                       fixedText(shape.TD, 3),
                       fixedText(s.vertical.F, 3),
                       fixedText(q, 2)};
    }
    return out;
}

} // namespace velmaro::spectra
