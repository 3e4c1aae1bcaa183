/*
 * Edits the XML of one worksheet in place: it sets cells to numbers or texts and clears the cached
 * results of formulas. writeCells first gives rows and cells explicit positions, then for each
 * write checks name and value, finds or makes the cell, replaces its content and widens the
 * sheet's dimension. The search for a cell relies on those explicit positions and on rows and
 * cells standing in ascending order. parseCellName and cellName translate between names such as
 * "E38" and one-based row and column numbers, with 0 left free to mean no position.
 */
#include "velmaro/export/SheetPatch.h"

#include "velmaro/export/OoxmlPackage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

namespace velmaro::exporting {

using common::ErrorCode;
using common::Expected;
using common::makeError;

namespace {

constexpr unsigned kMaxRow = 1048576;
constexpr unsigned kMaxColumn = 16384; // XFD

// Gives 0 when "r" is missing, which would make the search pass over the row; numberRowsAndCells
// must therefore have run first.
unsigned rowNumberOf(const pugi::xml_node& row)
{
    return row.attribute("r").as_uint();
}

unsigned columnOf(const pugi::xml_node& cell)
{
    const std::optional<CellPosition> at = parseCellName(cell.attribute("r").value());
    return at ? at->column : 0;
}

// The cell element at `at`, made (empty, in row and column order) when it is missing.
pugi::xml_node findOrMakeCell(pugi::xml_node sheetData, CellPosition at)
{
    // New rows and cells take the prefix of sheetData, or they would fall outside the worksheet's
    // namespace.
    const std::string prefix = prefixOf(sheetData);
    pugi::xml_node row;
    pugi::xml_node rowAfter;
    for (pugi::xml_node r = sheetData.first_child(); r; r = r.next_sibling()) {
        if (localName(r) != "row") {
            continue;
        }
        if (rowNumberOf(r) == at.row) {
            row = r;
            break;
        }
        // Rows ascend, so the first higher number proves the wanted row absent and marks the place
        // to insert it.
        if (rowNumberOf(r) > at.row) {
            rowAfter = r;
            break;
        }
    }
    if (!row) {
        row = rowAfter ? sheetData.insert_child_before((prefix + "row").c_str(), rowAfter)
                       : sheetData.append_child((prefix + "row").c_str());
        row.append_attribute("r").set_value(at.row);
    }
    // The optional span hint would no longer cover a new cell.
    row.remove_attribute("spans");

    pugi::xml_node cellAfter;
    // The same ordered search within the row: for E5 in a row holding B5 and I5, it stops at I5
    // and the new cell goes before it.
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (localName(c) != "c") {
            continue;
        }
        if (columnOf(c) == at.column) {
            return c;
        }
        if (columnOf(c) > at.column) {
            cellAfter = c;
            break;
        }
    }
    // A row's cells come before its extension list.
    if (!cellAfter) {
        cellAfter = child(row, "extLst");
    }
    pugi::xml_node cell = cellAfter ? row.insert_child_before((prefix + "c").c_str(), cellAfter)
                                    : row.append_child((prefix + "c").c_str());
    cell.append_attribute("r").set_value(cellName(at).c_str());
    return cell;
}

// XML 1.0 allows no characters below 0x20 except tab, line feed and carriage return. The unsigned
// cast keeps UTF-8 bytes from 0x80 up from counting as negative and so as control characters.
bool isStorableText(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return u < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
    });
}

void setCell(pugi::xml_node cell, const std::variant<double, std::string>& value)
{
    const std::string prefix = prefixOf(cell);
    // Only the style survives; type, value metadata, formula and old value go.
    cell.remove_attribute("t");
    cell.remove_attribute("vm");
    cell.remove_attribute("cm");
    while (cell.first_child()) {
        cell.remove_child(cell.first_child());
    }
    if (const double* number = std::get_if<double>(&value)) {
        // The shortest form of a double takes at most 24 characters, as in
        // "-1.7976931348623157e+308", so 32 are enough. to_chars also writes a decimal point in
        // any locale, as the file format demands.
        char buffer[32];
        // The shortest text that reads back as the same double.
        const std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer, *number);
        cell.append_child((prefix + "v").c_str()).text().set(std::string(buffer, done.ptr).c_str());
        return;
    }
    const std::string& text = std::get<std::string>(value);
    // An inline string sits in the cell itself, so the workbook's shared string table need not
    // change.
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t =
        cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
    // Without xml:space="preserve" a reader may drop blanks at either end, turning "I " into "I".
    if (!text.empty()
        && (std::isspace(static_cast<unsigned char>(text.front())) != 0
            || std::isspace(static_cast<unsigned char>(text.back())) != 0)) {
        t.append_attribute("xml:space").set_value("preserve");
    }
    t.text().set(text.c_str());
}

// Widens the sheet's <dimension> so that it covers `at`.
void coverInDimension(const pugi::xml_node& worksheet, CellPosition at)
{
    pugi::xml_attribute ref = child(worksheet, "dimension").attribute("ref");
    if (!ref) {
        return;
    }
    const std::string_view text = ref.value();
    const std::size_t colon = text.find(':');
    // A dimension of a single cell has no colon; substr then takes the whole text, and first and
    // last start out equal. For "B3:L12" and E38 the result is "B3:L38": row 38 extends the end,
    // while column E lies inside already.
    std::optional<CellPosition> first = parseCellName(text.substr(0, colon));
    std::optional<CellPosition> last =
        colon == std::string_view::npos ? first : parseCellName(text.substr(colon + 1));
    // A dimension that cannot be read is left as it is.
    if (!first || !last) {
        return;
    }
    first = CellPosition{std::min(first->row, at.row), std::min(first->column, at.column)};
    last = CellPosition{std::max(last->row, at.row), std::max(last->column, at.column)};
    ref.set_value((cellName(*first) + ":" + cellName(*last)).c_str());
}

} // namespace

// Accepts one to three capital letters followed by a row number and nothing else, so "e5", "$E$5"
// and "E5:E6" give nothing. Letters count in base 26 with A as 1: "AA10" gives 1 x 26 + 1 = 27 and
// row 10, and "XFD" gives 16384, the last column.
std::optional<CellPosition> parseCellName(std::string_view name)
{
    std::size_t i = 0;
    unsigned column = 0;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z' && i < 3) {
        column = column * 26 + static_cast<unsigned>(name[i] - 'A' + 1);
        ++i;
    }
    // The length is tested before name[i] is read, as a name of letters alone ends here. A leading
    // zero is refused, so each position has just one accepted name.
    if (i == 0 || column > kMaxColumn || i == name.size() || name[i] == '0') {
        return std::nullopt;
    }
    unsigned row = 0;
    const std::from_chars_result read =
        std::from_chars(name.data() + i, name.data() + name.size(), row);
    // from_chars stops at the first character that is no digit, so the end pointer must be checked
    // too; a number too large for unsigned shows up in ec.
    if (read.ec != std::errc() || read.ptr != name.data() + name.size() || row == 0
        || row > kMaxRow) {
        return std::nullopt;
    }
    return CellPosition{row, column};
}

// The inverse of parseCellName, last letter first. There is no digit for zero, hence the c - 1: 27
// gives A and leaves 26 / 26 = 1, which gives another A, so "AA".
std::string cellName(CellPosition position)
{
    std::string letters;
    for (unsigned c = position.column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(position.row);
}

bool numberRowsAndCells(const pugi::xml_node& sheetData)
{
    unsigned rowNumber = 0;
    for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (localName(row) != "row") {
            continue;
        }
        pugi::xml_attribute r = row.attribute("r");
        unsigned given = 0;
        const char* text = r.value();
        if (r && std::from_chars(text, text + std::strlen(text), given).ec == std::errc()) {
            rowNumber = given;
        } else {
            // A row without a usable number follows the one before it: after row 5 it becomes row
            // 6, and the first row of all becomes row 1.
            ++rowNumber;
            (r ? r : row.append_attribute("r")).set_value(rowNumber);
        }
        unsigned column = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (localName(c) != "c") {
                continue;
            }
            pugi::xml_attribute cr = c.attribute("r");
            const std::optional<CellPosition> at = parseCellName(cr.value());
            if (at) {
                // "B7" inside row 6 is a contradiction, and either choice could put a value in the
                // wrong place, so the sheet is refused.
                if (at->row != rowNumber) {
                    return false;
                }
                column = at->column;
            } else {
                // Likewise for cells: one without a readable name right after B6 becomes C6.
                ++column;
                const std::string name = cellName({rowNumber, column});
                (cr ? cr : c.prepend_attribute("r")).set_value(name.c_str());
            }
        }
    }
    return true;
}

void dropCachedResults(const pugi::xml_node& sheetData)
{
    for (pugi::xml_node row : sheetData.children()) {
        for (pugi::xml_node c : row.children()) {
            if (localName(c) != "c" || !child(c, "f")) {
                continue;
            }
            // child gives the first match only, so the loop also removes repeated values.
            while (pugi::xml_node v = child(c, "v")) {
                c.remove_child(v);
            }
            // The type describes the cached value and goes with it. Unlike in setCell, "cm" stays,
            // as does the formula.
            c.remove_attribute("t");
            c.remove_attribute("vm");
        }
    }
}

Expected<void> writeCells(const pugi::xml_node& worksheet,
                          const std::vector<CellWrite>& cells,
                          const std::string& part)
{
    const pugi::xml_node sheetData = child(worksheet, "sheetData");
    if (!numberRowsAndCells(sheetData)) {
        return makeError(ErrorCode::BadData, part + " has cells outside their rows");
    }
    // Each write is checked before its cell is looked up, so a refused one adds no empty row or
    // cell. When two writes name the same cell, the later one replaces the earlier.
    for (const CellWrite& write : cells) {
        const std::optional<CellPosition> at = parseCellName(write.cell);
        if (!at) {
            return makeError(ErrorCode::BadData, "bad cell name " + write.cell);
        }
        if (const double* number = std::get_if<double>(&write.value);
            number != nullptr && !std::isfinite(*number)) {
            return makeError(ErrorCode::BadData, "no finite number for " + write.cell);
        }
        if (const std::string* text = std::get_if<std::string>(&write.value);
            text != nullptr && !isStorableText(*text)) {
            return makeError(ErrorCode::BadData, "control character in " + write.cell);
        }
        setCell(findOrMakeCell(sheetData, *at), write.value);
        coverInDimension(worksheet, *at);
    }
    return {};
}

} // namespace velmaro::exporting
