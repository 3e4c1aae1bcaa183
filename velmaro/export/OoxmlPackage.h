#pragma once

#include "common/Expected.h"
#include "velmaro/export/ZipArchive.h"

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::exporting {

// Element names compared without their namespace prefix ("x:c" is "c").
std::string_view localName(const pugi::xml_node& node);

// The namespace prefix of an element with its colon ("x:"), empty without one.
std::string prefixOf(const pugi::xml_node& node);

// The first child element of `parent` with this local name; an empty node when none.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local);

// The XML part `part` of `archive`, whitespace-only text and declaration kept; NotFound when
// the part is missing, BadData when it is no well-formed XML.
[[nodiscard]] common::Expected<std::unique_ptr<pugi::xml_document>>
parsePart(const ZipArchive& archive, const std::string& part);

// The document as UTF-8 without a declaration, as parsePart keeps its own.
std::string serialize(const pugi::xml_document& doc);

// The package as far as a workbook goes: where its parts are and which sheet is which (the
// workbook's link table).
struct WorkbookPackage
{
    std::string workbookPart;
    std::unique_ptr<pugi::xml_document> workbook;
    std::string workbookRelsPart;
    std::unique_ptr<pugi::xml_document> workbookRels;

    // The part of the sheet named `sheetName` (compared exactly); empty when there is none.
    std::string sheetPart(std::string_view sheetName) const;

    // The internal parts that workbook relationships whose type ends with `typeSuffix` point to.
    std::vector<std::string> partsOfType(std::string_view typeSuffix) const;
};

// Finds the workbook and its relationships in `archive`; BadData when either is missing or
// unreadable.
[[nodiscard]] common::Expected<WorkbookPackage> openPackage(const ZipArchive& archive);

// The part of the sheet named `sheetName`; NotFound when the workbook has no such sheet.
[[nodiscard]] common::Expected<std::string> sheetPartOrError(const WorkbookPackage& package,
                                                             std::string_view sheetName);

// Asks spreadsheet programs to recalculate every formula when they open the workbook.
void requestFullRecalculation(const pugi::xml_document& workbookDoc);

// Removes the calculation chain (part, relationship, content type) from `archive` and from
// `package`'s relationships; BadData when the content types cannot be read.
[[nodiscard]] common::Expected<void> dropCalcChain(ZipArchive& archive, WorkbookPackage& package);

} // namespace velmaro::exporting
