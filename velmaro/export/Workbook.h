#pragma once

#include "common/Expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmaro::exporting {

// One value for one cell of a worksheet.
struct CellWrite
{
    std::string cell;                        // as Excel names it: column letters, row number ("E5")
    std::variant<double, std::string> value; // a number, or a text stored as an inline string
};

// Writes a copy of the OOXML workbook `templateFile` as `outputFile`, with `cells` set in the
// worksheet named `sheetName` (compared exactly). Each written cell keeps its style and loses any
// formula or earlier value; every other cell stays as the template has it. Formula cells of every
// worksheet lose their cached results and the workbook asks for a full recalculation, so any
// spreadsheet program computes them afresh on open.
// The template is only read. The copy is written to a temporary file beside `outputFile` and
// renamed to it when complete; an existing `outputFile` is never replaced. On failure nothing is
// left behind. Errors: NotFound when the template is missing or empty or has no such sheet,
// BadData when it is no readable workbook or a cell name or value cannot be stored, WriteFailed
// when `outputFile` exists or cannot be written.
[[nodiscard]] common::Expected<void> fillWorkbookCopy(const std::filesystem::path& templateFile,
                                                      std::string_view sheetName,
                                                      const std::vector<CellWrite>& cells,
                                                      const std::filesystem::path& outputFile);

// Whether `file` is there as a workbook: a regular file, not empty.
bool isWorkbookPresent(const std::filesystem::path& file);

// Column (1 = A) and row (1-based) of a cell name such as "E5"; nothing for a malformed name or
// one beyond XFD1048576.
struct CellPosition
{
    unsigned row = 0;
    unsigned column = 0;
};
std::optional<CellPosition> parseCellName(std::string_view name);
std::string cellName(CellPosition position);

} // namespace velmaro::exporting
