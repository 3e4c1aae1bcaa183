#pragma once

#include "common/Expected.h"
#include "velmaro/export/Workbook.h"

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace velmaro::exporting {

// Gives every row and cell of `sheetData` its explicit "r", so that inserting one cannot shift
// the implicit positions of the others; false when a cell names a row other than its own.
bool numberRowsAndCells(const pugi::xml_node& sheetData);

// Formula cells keep their formula and lose their cached result, which programs that do not
// recalculate on open would otherwise show as it is.
void dropCachedResults(const pugi::xml_node& sheetData);

// Sets `cells` in `worksheet` (the part `part`, named in errors): each keeps its style and loses
// any formula or earlier value, missing rows and cells are made in order, and the dimension
// grows to cover them. BadData for cells outside their rows, a malformed cell name, a number
// that is not finite or a text with control characters; cells before the bad one stay set.
[[nodiscard]] common::Expected<void> writeCells(const pugi::xml_node& worksheet,
                                                const std::vector<CellWrite>& cells,
                                                const std::string& part);

} // namespace velmaro::exporting
