// Writes the template workbook of the spreadsheet export: sheet "Velmaro" with the cells the
// program fills, Italian labels around them, and the formulas of the NTC 2008 horizontal
// response spectra (elastic for the four limit states, design for SLV and SLC) as a table of
// periods and a chart.
//
// Usage: make-template OUT.xlsx
// The output is the same byte for byte at every run (fixed document dates, fixed zip times).

#include "velmaro/spectra/ChartStyle.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <xlsxwriter.h>

namespace {

// Rows and columns as libxlsxwriter counts them, from 0 (Excel row 5 is 4, column E is 4).
constexpr lxw_row_t row(int excelRow)
{
    // The library's row type is unsigned, so an excelRow of 0 would wrap to a huge number; callers
    // pass 1 or more. row(24), the first period row, gives 23.
    return static_cast<lxw_row_t>(excelRow - 1);
}
// Takes one capital letter, so it reaches columns A to Z (0 to 25); 'P', where the chart is
// placed, gives 15. A two-letter column such as AA cannot be passed.
constexpr lxw_col_t col(char letter)
{
    return static_cast<lxw_col_t>(letter - 'A');
}

// Shares its index with kExceedancePercent, kStateColumns and the chart's kStates: entry 2 is SLV,
// 10 %, column K in each of them. Reordering one means reordering the others. The design spectra
// start at entry 2, which is why their loops use i + 2.
constexpr std::array<const char*, 4> kLimitStates{"SLO", "SLD", "SLV", "SLC"};
// PVR, the probability in percent of being exceeded within the reference period VR. A smaller
// value gives a longer return period: with VR = 50 years the sheet's formula yields 30, 50, 475
// and 975 years.
constexpr std::array<int, 4> kExceedancePercent{81, 63, 10, 5};
// Both the limit state parameters (rows 4 to 20) and the elastic spectra below them use these
// columns, so a spectrum formula finds its parameters in its own column.
constexpr std::array<char, 4> kStateColumns{'I', 'J', 'K', 'L'};
// The design spectra of SLV and SLC (columns K and L) sit in M and N.
constexpr std::array<char, 2> kDesignColumns{'M', 'N'};
// The columns the design formulas read their parameters from. Entry i belongs to
// kDesignColumns[i]: M is computed from K, N from L.
constexpr std::array<char, 2> kDesignStateColumns{'K', 'L'};

// The spectrum table: periods 0 to 4 s every 0.02 s from this row down.
constexpr int kFirstPeriodRow = 24;
// Steps, not rows: 200 steps give 201 periods because both 0 and 4 s are in the table. The divisor
// 50 in writeSpectrumTable and the chart's axis maximum of 4 have to change together with it.
constexpr int kPeriodSteps = 200;
// Inclusive, 24 + 200 = 224; the chart's ranges end at this row.
constexpr int kLastPeriodRow = kFirstPeriodRow + kPeriodSteps;

// 29 June 2013, 12:00 UTC: a fixed creation date keeps the file reproducible.
constexpr std::time_t kCreated = 1372507200;

// Replaces every `marker` of a formula pattern with `text`.
std::string replaced(const std::string& pattern, char marker, const std::string& text)
{
    // One pass over the pattern, and the inserted text is not scanned again, so a marker inside
    // `text` would stay as it is.
    std::string out;
    for (const char c : pattern) {
        if (c == marker) {
            out += text;
        } else {
            out += c;
        }
    }
    return out;
}

// Replaces every "#" of a formula pattern with the column letter of one limit state.
std::string forColumn(const std::string& pattern, char column)
{
    // For example "=#9/9.80665" with 'K' becomes "=K9/9.80665". Fixed cells such as $E$16 contain
    // no marker and stay the same in the four columns.
    return replaced(pattern, '#', std::string(1, column));
}

// The cell formats shared by the writing functions. The workbook owns them, so the pointers are
// valid until workbook_close and must not be freed here.
struct Formats
{
    lxw_format* title = nullptr;
    lxw_format* note = nullptr;
    lxw_format* header = nullptr;
    lxw_format* columnHeader = nullptr;
    lxw_format* label = nullptr;
    lxw_format* stateName = nullptr;
    lxw_format* writtenDegrees = nullptr;
    lxw_format* writtenText = nullptr;
    lxw_format* writtenName = nullptr; // a name or a sentence, left-aligned
    lxw_format* writtenValue = nullptr;
    lxw_format* input = nullptr;
    lxw_format* integer = nullptr;
    lxw_format* value3 = nullptr;
    lxw_format* value4 = nullptr;
    lxw_format* period = nullptr;
};

// The notes in D40 and D41 describe the two fills to the user by colour (azzurre, gialle), so a
// change of shade has to keep those words true.
constexpr lxw_color_t kWrittenFill = 0xDDEBF7; // light blue: cells the program fills
constexpr lxw_color_t kInputFill = 0xFFF2CC;   // light yellow: cells the user may change

// Registers the formats in the workbook and returns pointers to them. It has to run before the
// first formatted cell is written, and once per workbook is enough since cells share formats.
Formats makeFormats(lxw_workbook* book)
{
    Formats f;
    f.title = workbook_add_format(book);
    format_set_bold(f.title);
    format_set_font_size(f.title, 14);
    f.note = workbook_add_format(book);
    format_set_italic(f.note);
    format_set_font_color(f.note, 0x595959);
    f.header = workbook_add_format(book);
    format_set_bold(f.header);
    format_set_bottom(f.header, LXW_BORDER_THIN);
    // Centred over its column of numbers, whose widths differ from the caption's.
    f.columnHeader = workbook_add_format(book);
    format_set_bold(f.columnHeader);
    format_set_bottom(f.columnHeader, LXW_BORDER_THIN);
    format_set_align(f.columnHeader, LXW_ALIGN_CENTER);
    f.label = workbook_add_format(book);
    f.stateName = workbook_add_format(book);
    format_set_bold(f.stateName);
    format_set_align(f.stateName, LXW_ALIGN_CENTER);
    f.writtenDegrees = workbook_add_format(book);
    format_set_num_format(f.writtenDegrees, "0.000000");
    format_set_bg_color(f.writtenDegrees, kWrittenFill);
    f.writtenText = workbook_add_format(book);
    format_set_align(f.writtenText, LXW_ALIGN_RIGHT);
    format_set_bg_color(f.writtenText, kWrittenFill);
    f.writtenName = workbook_add_format(book);
    format_set_bg_color(f.writtenName, kWrittenFill);
    f.writtenValue = workbook_add_format(book);
    format_set_num_format(f.writtenValue, "0.000");
    format_set_bg_color(f.writtenValue, kWrittenFill);
    f.input = workbook_add_format(book);
    format_set_align(f.input, LXW_ALIGN_RIGHT);
    format_set_bg_color(f.input, kInputFill);
    format_set_border(f.input, LXW_BORDER_THIN);
    f.integer = workbook_add_format(book);
    format_set_num_format(f.integer, "0");
    f.value3 = workbook_add_format(book);
    format_set_num_format(f.value3, "0.000");
    f.value4 = workbook_add_format(book);
    format_set_num_format(f.value4, "0.0000");
    f.period = workbook_add_format(book);
    format_set_num_format(f.period, "0.00");
    return f;
}

// The formula is stored without a computed result; the spreadsheet program works it out when it
// opens the file. Function names and separators are therefore the English ones of the file format
// (IF, comma), whatever language the user's program shows.
void writeFormula(
    lxw_worksheet* sheet, int excelRow, char column, const std::string& formula, lxw_format* format)
{
    worksheet_write_formula(sheet, row(excelRow), col(column), formula.c_str(), format);
}

// The text goes to the library as UTF-8, which the labels with °, ξ, η and § depend on.
void writeLabel(
    lxw_worksheet* sheet, int excelRow, char column, const char* text, lxw_format* format)
{
    worksheet_write_string(sheet, row(excelRow), col(column), text, format);
}

// Site and design situation, left block: labels in D, values in E, units in F.
void writeSiteBlock(lxw_worksheet* sheet, const Formats& f)
{
    // The cell addresses are a contract: the formulas here and in the other two blocks refer to
    // E10 to E22 by address, so moving a row means changing the formulas that name it.
    writeLabel(sheet, 4, 'D', "Sito", f.header);
    writeLabel(sheet, 4, 'E', "", f.header);
    writeLabel(sheet, 4, 'F', "", f.header);
    writeLabel(sheet, 5, 'D', "Latitudine", f.label);
    // A blank written with a format keeps its fill and number format in the file, so a value
    // filled in later shows with six decimals.
    worksheet_write_blank(sheet, row(5), col('E'), f.writtenDegrees);
    writeLabel(sheet, 5, 'F', "° N", f.label);
    writeLabel(sheet, 6, 'D', "Longitudine", f.label);
    worksheet_write_blank(sheet, row(6), col('E'), f.writtenDegrees);
    writeLabel(sheet, 6, 'F', "° E", f.label);

    writeLabel(sheet, 9, 'D', "Parametri vari", f.header);
    writeLabel(sheet, 9, 'E', "", f.header);
    writeLabel(sheet, 9, 'F', "", f.header);
    writeLabel(sheet, 10, 'D', "Vita nominale VN", f.label);
    worksheet_write_blank(sheet, row(10), col('E'), f.writtenText);
    writeLabel(sheet, 10, 'F', "anni", f.label);
    writeLabel(sheet, 11, 'D', "Classe d'uso CU", f.label);
    worksheet_write_blank(sheet, row(11), col('E'), f.writtenText);
    writeLabel(sheet, 12, 'D', "Coefficiente d'uso", f.label);
    writeFormula(sheet, 12, 'E',
                 "=IF(E11=\"I\",0.7,IF(E11=\"II\",1,IF(E11=\"III\",1.5,IF(E11=\"IV\",2,0))))",
                 f.label);
    writeLabel(sheet, 13, 'D', "Periodo di riferimento VR", f.label);
    // VALUE accepts VN as text as well as a number. VN 50 in class III gives 50 * 1.5 = 75 years;
    // in class I 50 * 0.7 = 35; VN 10 in class II would give 10 and is raised to 35.
    writeFormula(sheet, 13, 'E', "=MAX(35,ROUND(VALUE(E10)*E12,0))", f.integer);
    writeLabel(sheet, 13, 'F', "anni", f.label);

    writeLabel(sheet, 15, 'D', "Spettro di risposta orizzontale", f.header);
    writeLabel(sheet, 15, 'E', "", f.header);
    writeLabel(sheet, 15, 'F', "", f.header);
    writeLabel(sheet, 16, 'D', "Categoria di sottosuolo", f.label);
    // The starting choice must be one of the list entries set further down and one of the letters
    // the SS and CC formulas compare with; another text would make both #N/A.
    writeLabel(sheet, 16, 'E', "A", f.input);
    writeLabel(sheet, 16, 'F', "A, B, C, D, E", f.note);
    writeLabel(sheet, 17, 'D', "Categoria topografica", f.label);
    writeLabel(sheet, 17, 'E', "T1", f.input);
    writeLabel(sheet, 17, 'F', "T1, T2, T3, T4", f.note);
    writeLabel(sheet, 18, 'D', "Smorzamento viscoso ξ", f.label);
    worksheet_write_number(sheet, row(18), col('E'), 5, f.input);
    writeLabel(sheet, 18, 'F', "%", f.label);
    writeLabel(sheet, 19, 'D', "Fattore η", f.label);
    // η is 1 at the usual 5 % damping, since 10 / (5 + 5) = 1. Less damping raises it, up to 1.414
    // at 0 %; above about 28 % the floor of 0.55 applies.
    writeFormula(sheet, 19, 'E', "=MAX(0.55,SQRT(10/(5+E18)))", f.value4);
    writeLabel(sheet, 20, 'D', "Coefficiente topografico ST", f.label);
    // ST falls linearly from the table's value at the top (h/H = 1) to 1 at the base.
    const std::string topValue =
        "IF(E17=\"T1\",1,IF(OR(E17=\"T2\",E17=\"T3\"),1.2,IF(E17=\"T4\",1.4,NA())))";
    // A number in E21 scales the part above 1: T2 at half height gives 1 + (1.2 - 1) * 0.5 = 1.1.
    // With E21 blank ISNUMBER is false and the full 1.2 is used. An unknown category gives #N/A,
    // which carries on into S and the plateau.
    writeFormula(sheet, 20, 'E', "=IF(ISNUMBER(E21),1+(" + topValue + "-1)*E21," + topValue + ")",
                 f.value3);
    writeLabel(sheet, 21, 'D', "Quota relativa h/H", f.label);
    worksheet_write_blank(sheet, row(21), col('E'), f.input);
    writeLabel(sheet, 21, 'F', "vuota: sommità", f.note);
    writeLabel(sheet, 22, 'D', "Fattore di struttura q", f.label);
    // q = 1 leaves the design spectra unreduced. The design formulas divide by this cell, so it
    // needs a number other than 0.
    worksheet_write_number(sheet, row(22), col('E'), 1, f.input);
    writeLabel(sheet, 22, 'F', "SLV, SLC", f.note);

    lxw_data_validation soils{};
    soils.validate = LXW_VALIDATION_TYPE_LIST;
    // The library takes a non-const list it never writes to.
    static char soilA[] = "A", soilB[] = "B", soilC[] = "C", soilD[] = "D", soilE[] = "E";
    // The library finds the end of the list by the closing nullptr, so a new entry goes before it.
    // A new soil category also needs a branch in the SS and CC formulas.
    static char* soilList[] = {soilA, soilB, soilC, soilD, soilE, nullptr};
    soils.value_list = soilList;
    worksheet_data_validation_cell(sheet, row(16), col('E'), &soils);
    lxw_data_validation topographies{};
    topographies.validate = LXW_VALIDATION_TYPE_LIST;
    static char t1[] = "T1", t2[] = "T2", t3[] = "T3", t4[] = "T4";
    static char* topographyList[] = {t1, t2, t3, t4, nullptr};
    topographies.value_list = topographyList;
    worksheet_data_validation_cell(sheet, row(17), col('E'), &topographies);
    // Limits the damping to 0 to 100 %, which keeps 5 + E18 positive, so the division and the
    // square root of η are defined.
    lxw_data_validation damping{};
    damping.validate = LXW_VALIDATION_TYPE_DECIMAL;
    damping.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    damping.minimum_number = 0;
    damping.maximum_number = 100;
    worksheet_data_validation_cell(sheet, row(18), col('E'), &damping);

    // A header over D..F, then one label per row in D with a blank in E for the program's text.
    const auto labelledBlanks = [&](int headerRow, const char* header,
                                    std::initializer_list<const char*> labels) {
        // The labels follow the header without a gap: header row 26 with five labels fills rows 27
        // to 31, header row 33 fills 34 to 38. One more label moves the later cells of its block,
        // and the notes start at row 40.
        writeLabel(sheet, headerRow, 'D', header, f.header);
        writeLabel(sheet, headerRow, 'E', "", f.header);
        writeLabel(sheet, headerRow, 'F', "", f.header);
        int r = headerRow;
        for (const char* label : labels) {
            ++r;
            writeLabel(sheet, r, 'D', label, f.label);
            worksheet_write_blank(sheet, row(r), col('E'), f.writtenName);
        }
    };
    labelledBlanks(26, "Progetto",
                   {"Committente", "Opera", "Progettista", "Località/Note", "Data"});
    labelledBlanks(
        33, "Località del sito",
        {"Comune", "Provincia", "Regione", "Datum delle coordinate", "Origine dei valori"});

    writeLabel(sheet, 40, 'D', "Celle azzurre: valori scritti dal programma.", f.note);
    writeLabel(sheet, 41, 'D', "Celle gialle: modificabili; il resto è calcolato.", f.note);
    // The text states the rules that the design formulas of writeSpectrumTable apply; keep the two
    // in step.
    writeLabel(sheet, 42, 'D',
               "Spettri: NTC 2008, § 3.2.3.2.1 e § 3.2.3.5; Sd con η = 1/q e Sd ≥ 0.2 ag; in g.",
               f.note);
}

// The four limit states, right block: labels in H, SLO..SLC in I..L.
void writeLimitStateBlock(lxw_worksheet* sheet, const Formats& f)
{
    // Each of the four columns is a chain from top to bottom: PVR and VR give TR, and the written
    // ag, F0 and Tc* with the site block's inputs give SS, CC, S, the corner periods and the
    // plateau that the spectrum table reads.
    writeLabel(sheet, 4, 'H', "Stato limite", f.header);
    writeLabel(sheet, 5, 'H', "", f.label);
    writeLabel(sheet, 6, 'H', "PVR [%]", f.label);
    writeLabel(sheet, 7, 'H', "TR [anni]", f.label);
    writeLabel(sheet, 9, 'H', "ag [m/s²]", f.label);
    writeLabel(sheet, 10, 'H', "ag/g", f.label);
    writeLabel(sheet, 11, 'H', "F0", f.label);
    writeLabel(sheet, 12, 'H', "Tc* [s]", f.label);
    writeLabel(sheet, 14, 'H', "SS", f.label);
    writeLabel(sheet, 15, 'H', "CC", f.label);
    writeLabel(sheet, 16, 'H', "S = SS · ST", f.label);
    writeLabel(sheet, 17, 'H', "TB [s]", f.label);
    writeLabel(sheet, 18, 'H', "TC [s]", f.label);
    writeLabel(sheet, 19, 'H', "TD [s]", f.label);
    writeLabel(sheet, 20, 'H', "ag · S · η · F0 [g]", f.label);

    // Linear in F0 * ag/g and held between two bounds. Soil C with F0 = 2.5 and ag/g = 0.2 gives
    // 1.7 - 0.6 * 0.5 = 1.4; with ag/g = 0.1 the sum is 1.55 and is cut to 1.5. The lower bound is
    // 1, but 0.9 for soil D. A letter outside A to E gives #N/A rather than a plausible number.
    const std::string soilFactor = "=IF($E$16=\"A\",1,"
                                   "IF($E$16=\"B\",MIN(1.2,MAX(1,1.4-0.4*#11*#10)),"
                                   "IF($E$16=\"C\",MIN(1.5,MAX(1,1.7-0.6*#11*#10)),"
                                   "IF($E$16=\"D\",MIN(1.8,MAX(0.9,2.4-1.5*#11*#10)),"
                                   "IF($E$16=\"E\",MIN(1.6,MAX(1,2-1.1*#11*#10)),NA())))))";
    // A power of Tc* with a negative exponent, so shorter periods are stretched more: soil B with
    // Tc* = 0.3 s gives 1.1 * 0.3^(-0.2), about 1.40. Soil A stays at 1 whatever Tc* is.
    const std::string periodFactor = "=IF($E$16=\"A\",1,"
                                     "IF($E$16=\"B\",1.1*#12^(-0.2),"
                                     "IF($E$16=\"C\",1.05*#12^(-0.33),"
                                     "IF($E$16=\"D\",1.25*#12^(-0.5),"
                                     "IF($E$16=\"E\",1.15*#12^(-0.4),NA())))))";

    for (std::size_t i = 0; i < kStateColumns.size(); ++i) {
        const char c = kStateColumns[i];
        writeLabel(sheet, 4, c, "", f.header);
        writeLabel(sheet, 5, c, kLimitStates[i], f.stateName);
        // Written as a whole percentage, hence the division by 100 in the TR formula. LN of a
        // number below 1 is negative, so the minus there makes TR positive: VR = 50 and 10 % give
        // INT(0.5 + 474.56) = 475.
        worksheet_write_number(sheet, row(6), col(c), kExceedancePercent[i], f.integer);
        // VR / -ln(1 - PVR/100) rounded half up, kept within the grid's 30..2475 years.
        writeFormula(sheet, 7, c, forColumn("=MIN(2475,MAX(30,INT(0.5-$E$13/LN(1-#6/100))))", c),
                     f.integer);
        worksheet_write_blank(sheet, row(9), col(c), f.writtenValue);
        // Turns m/s² into fractions of g, the unit of the formulas below: 2.452 m/s² becomes
        // 0.2500. Using row 9 in them instead would make the results about ten times too large.
        writeFormula(sheet, 10, c, forColumn("=#9/9.80665", c), f.value4);
        worksheet_write_blank(sheet, row(11), col(c), f.writtenValue);
        worksheet_write_blank(sheet, row(12), col(c), f.writtenValue);
        writeFormula(sheet, 14, c, forColumn(soilFactor, c), f.value3);
        writeFormula(sheet, 15, c, forColumn(periodFactor, c), f.value3);
        writeFormula(sheet, 16, c, forColumn("=#14*$E$20", c), f.value3);
        // TB is a third of TC, which stands one row further down. The order of writing does not
        // matter, because the references are resolved when the sheet is calculated.
        writeFormula(sheet, 17, c, forColumn("=#18/3", c), f.value3);
        writeFormula(sheet, 18, c, forColumn("=#15*#12", c), f.value3);
        // TD depends on ag/g, not on soil or Tc*: 0.2 gives 4 * 0.2 + 1.6 = 2.4 s.
        writeFormula(sheet, 19, c, forColumn("=4*#10+1.6", c), f.value3);
        // The height of the plateau between TB and TC. The elastic spectrum scales its four
        // branches from this cell; the design formulas build their own from rows 10, 16 and 11,
        // since q replaces η there.
        writeFormula(sheet, 20, c, forColumn("=#10*#16*$E$19*#11", c), f.value4);
    }
}

// Se(T) in fractions of g for every period of the table, one column per limit state.
void writeSpectrumTable(lxw_worksheet* sheet, const Formats& f)
{
    writeLabel(sheet, 22, 'H', "Spettri di risposta orizzontali [g]", f.header);
    writeLabel(sheet, 23, 'H', "T [s]", f.columnHeader);
    // Four branches: the rise to TB, the plateau to TC, then the fall with 1/T to TD and with 1/T²
    // beyond. With ag/g = 0.2, S = 1, F0 = 2.5, η = 1 the plateau is 0.5 and the value at T = 0 is
    // 0.5 / 2.5 = 0.2, that is ag * S. With TC = 0.5 s, T = 1 s gives 0.25. "@" stands for the
    // row, "#" for the column; IFERROR hides errors while the parameters are not filled in.
    const std::string spectrum =
        "=IFERROR(IF($H@<#$17,#$20*($H@/#$17+(1-$H@/#$17)/($E$19*#$11)),"
        "IF($H@<#$18,#$20,IF($H@<#$19,#$20*#$18/$H@,#$20*#$18*#$19/$H@^2))),\"\")";
    // η replaced by 1/q in every branch, and never below 0.2 ag.
    const std::string design =
        "=IFERROR(MAX(0.2*#$10,IF($H@<#$17,#$10*#$16*#$11/$E$22*($H@/#$17+(1-$H@/#$17)*$E$22/#$11),"
        "IF($H@<#$18,#$10*#$16*#$11/$E$22,IF($H@<#$19,#$10*#$16*#$11/$E$22*#$18/$H@,"
        "#$10*#$16*#$11/$E$22*#$18*#$19/$H@^2)))),\"\")";
    for (std::size_t i = 0; i < kStateColumns.size(); ++i) {
        writeLabel(sheet, 22, kStateColumns[i], "", f.header);
        writeLabel(sheet, 23, kStateColumns[i], kLimitStates[i], f.columnHeader);
    }
    // M and N get captions of their own. The formula in row 23 follows the q in E22, and the chart
    // takes its legend from that cell, so the legend changes with the input.
    for (std::size_t i = 0; i < kDesignColumns.size(); ++i) {
        writeLabel(sheet, 22, kDesignColumns[i], "", f.header);
        // The legend names the factor as the spectra window does ("SLV q = 3.00").
        writeFormula(sheet, 23, kDesignColumns[i],
                     std::string("=\"") + kLimitStates[i + 2] + " q = \"&FIXED($E$22,2)",
                     f.columnHeader);
    }
    // The end is included: step 200 writes row 224 with 4.00 s.
    for (int step = 0; step <= kPeriodSteps; ++step) {
        const int r = kFirstPeriodRow + step;
        // step / 50 is the double nearest to the decimal period, as if typed.
        worksheet_write_number(sheet, row(r), col('H'), step / 50.0, f.period);
        // The row number is the same for the whole line, so it is filled in once and the column
        // letter afterwards per state.
        const std::string withRow = replaced(spectrum, '@', std::to_string(r));
        for (const char c : kStateColumns) {
            writeFormula(sheet, r, c, forColumn(withRow, c), f.value4);
        }
        const std::string designRow = replaced(design, '@', std::to_string(r));
        // The formula is placed in M or N but gets the letter K or L, because the parameters of
        // SLV and SLC stand there. With ag/g = 0.2, S = 1, F0 = 2.5 and q = 3 the plateau is 0.5 /
        // 3 = 0.167, and the floor 0.2 * 0.2 = 0.04 takes over at long periods.
        for (std::size_t i = 0; i < kDesignColumns.size(); ++i) {
            writeFormula(sheet, r, kDesignColumns[i], forColumn(designRow, kDesignStateColumns[i]),
                         f.value4);
        }
    }
}

// A curve's line as the spectra window and the report draw it.
void styleSeries(lxw_chart_series* series, velmaro::spectra::LimitState state, bool design)
{
    lxw_chart_line line{};
    line.color = velmaro::spectra::limitStateRgb(state);
    line.width = 1.75;
    line.dash_type = design ? LXW_CHART_LINE_DASH_DASH : LXW_CHART_LINE_DASH_SOLID;
    chart_series_set_line(series, &line);
}

// Adds six curves that refer to the cells of the spectrum table, so the chart redraws when an
// input changes. The references name the sheet "Velmaro", the name main gives it; renaming one
// without the other breaks the curves.
void insertChart(lxw_workbook* book, lxw_worksheet* sheet)
{
    using velmaro::spectra::LimitState;
    // In the order of kStateColumns; it decides the colour of each curve.
    constexpr std::array<LimitState, 4> kStates{LimitState::SLO, LimitState::SLD, LimitState::SLV,
                                                LimitState::SLC};
    lxw_chart* chart = workbook_add_chart(book, LXW_CHART_SCATTER_STRAIGHT);
    // Gives "=Velmaro!$H$24:$H$224". The six series share this range for their x values, so their
    // value ranges must span the same rows.
    const std::string periods =
        "=Velmaro!$H$" + std::to_string(kFirstPeriodRow) + ":$H$" + std::to_string(kLastPeriodRow);
    const auto addSeries = [&](char c, LimitState state, bool design) {
        const std::string column = std::string(1, c);
        const std::string values = "=Velmaro!$" + column + "$" + std::to_string(kFirstPeriodRow)
                                   + ":$" + column + "$" + std::to_string(kLastPeriodRow);
        lxw_chart_series* series = chart_add_series(chart, periods.c_str(), values.c_str());
        // A reference to the caption in row 23 rather than a fixed text, so the legend shows what
        // the cell shows.
        const std::string name = "=Velmaro!$" + column + "$23";
        chart_series_set_name(series, name.c_str());
        styleSeries(series, state, design);
    };
    for (std::size_t i = 0; i < kStateColumns.size(); ++i) {
        addSeries(kStateColumns[i], kStates[i], false);
    }
    // M and N take the colours of SLV and SLC (entries 2 and 3) and are told apart from the
    // elastic curves by the dashes.
    for (std::size_t i = 0; i < kDesignColumns.size(); ++i) {
        addSeries(kDesignColumns[i], kStates[i + 2], true);
    }
    chart_title_set_name(chart, "Spettri di risposta orizzontali");
    chart_axis_set_name(chart->x_axis, "T [s]");
    chart_axis_set_name(chart->y_axis, "Se, Sd [g]");
    chart_axis_set_min(chart->x_axis, 0);
    // The last period of the table; the upper end of the y axis is left to the spreadsheet
    // program, since it depends on the site.
    chart_axis_set_max(chart->x_axis, 4);
    chart_axis_set_min(chart->y_axis, 0);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);

    lxw_chart_options options{};
    options.x_scale = 1.6;
    options.y_scale = 1.6;
    // Column P leaves O free beside the table, which ends at N.
    worksheet_insert_chart_opt(sheet, row(4), col('P'), chart, &options);
}

} // namespace

// Returns 0 when the workbook is written, 1 when it cannot be created or written, and 2 for a
// wrong call.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make-template OUT.xlsx\n");
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    if (book == nullptr) {
        std::fprintf(stderr, "make-template: cannot create %s\n", argv[1]);
        return 1;
    }
    // The library's fields are non-const; it only reads them.
    static char title[] = "Velmaro";
    static char subject[] = "Parametri sismici e spettri di risposta (NTC 2008)";
    static char maker[] = "Corvanti";
    // The braces zero the fields that are not set below, which the library takes as absent.
    lxw_doc_properties properties{};
    properties.title = title;
    properties.subject = subject;
    properties.author = maker;
    properties.company = maker;
    // Without a date the library would put in the current time, and two runs would give different
    // files.
    properties.created = kCreated;
    workbook_set_properties(book, &properties);

    // The chart's references spell out this sheet name.
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Velmaro");
    const Formats formats = makeFormats(book);

    worksheet_set_column(sheet, col('A'), col('C'), 2, nullptr);
    worksheet_set_column(sheet, col('D'), col('D'), 28, nullptr);
    worksheet_set_column(sheet, col('E'), col('E'), 16, nullptr);
    worksheet_set_column(sheet, col('F'), col('F'), 14, nullptr);
    worksheet_set_column(sheet, col('G'), col('G'), 2, nullptr);
    worksheet_set_column(sheet, col('H'), col('H'), 20, nullptr);
    worksheet_set_column(sheet, col('I'), col('N'), 11, nullptr);

    writeLabel(sheet, 1, 'A', "Velmaro - Parametri sismici e spettri di risposta (NTC 2008)",
               formats.title);
    writeLabel(
        sheet, 2, 'A',
        "Valori del sito per i quattro stati limite, interpolati sul reticolo di riferimento.",
        formats.note);
    writeSiteBlock(sheet, formats);
    writeLimitStateBlock(sheet, formats);
    writeSpectrumTable(sheet, formats);
    insertChart(book, sheet);

    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 9); // A4
    // One page wide; 0 lets the height take as many pages as the 224 rows need.
    worksheet_fit_to_pages(sheet, 1, 0);

    // The file is put together and written here, so a bad path or a full disk shows up at this
    // call. It also frees the workbook with its sheet, formats and chart, even on failure, so none
    // of them may be used afterwards.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        std::fprintf(stderr, "make-template: cannot write %s: %s\n", argv[1], lxw_strerror(result));
        return 1;
    }
    return 0;
}
