#pragma once

#include "common/Expected.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::test_support {

// A cell as stored in a worksheet.
struct StoredCell
{
    std::string type;      // the "t" attribute: "" (number), "inlineStr", "s", "str", "b", "e"
    std::string value;     // the text of <v>, the inline string, or the shared string it points to
    std::string formula;   // the text of <f>; empty without a formula
    bool hasValue = false; // a <v> or inline string is present
    int style = 0;         // the "s" attribute: index into the cell formats of xl/styles.xml
};

// Every cell of the worksheet `sheetName` of `workbookFile`, keyed by its name ("E5"). NotFound
// when the file or the sheet is missing, BadData when it is no readable workbook.
[[nodiscard]] common::Expected<std::map<std::string, StoredCell>>
readSheetCells(const std::filesystem::path& workbookFile, std::string_view sheetName);

// The whole content of one part (zip entry, such as "xl/workbook.xml") of a workbook; NotFound
// when the file or the part is missing.
[[nodiscard]] common::Expected<std::string>
readWorkbookPart(const std::filesystem::path& workbookFile, std::string_view partName);

// The horizontal alignment of the cell format `style` ("center", "right", ...; empty for the
// general alignment). NotFound when the workbook or the format is missing.
[[nodiscard]] common::Expected<std::string>
readCellAlignment(const std::filesystem::path& workbookFile, int style);

// The names of all parts of a workbook, in zip order.
[[nodiscard]] common::Expected<std::vector<std::string>>
listWorkbookParts(const std::filesystem::path& workbookFile);

} // namespace velmaro::test_support
