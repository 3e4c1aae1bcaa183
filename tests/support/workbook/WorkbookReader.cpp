/*
 * Reads workbooks back from the zipped XML so that tests can check what was stored.
 * readSheetCells() goes from archive to package to sheet part, then resolves shared strings into a
 * map keyed by cell reference. The other functions look at single parts or at the list of names
 * without opening the package structure. A style number found in a cell can be passed to
 * readCellAlignment().
 */
#include "tests/support/workbook/WorkbookReader.h"

#include "velmaro/export/FilePlacement.h"
#include "velmaro/export/OoxmlPackage.h"
#include "velmaro/export/SheetPatch.h"
#include "velmaro/export/Workbook.h"
#include "velmaro/export/ZipArchive.h"

#include <limits>
#include <memory>
#include <pugixml.hpp>

namespace velmaro::test_support {

using common::ErrorCode;
using common::Expected;
using common::makeError;
using exporting::child;
using exporting::isWorkbookPresent;
using exporting::localName;
using exporting::numberRowsAndCells;
using exporting::openPackage;
using exporting::parsePart;
using exporting::pathText;
using exporting::sheetPartOrError;
using exporting::WorkbookPackage;
using exporting::ZipArchive;
namespace fs = std::filesystem;

namespace {

std::string innerText(const pugi::xml_node& node)
{
    // Rich text runs hold their pieces in <r><t>; phonetic runs (<rPh>) are not part of the text.
    std::string out;
    for (pugi::xml_node n : node.children()) {
        if (localName(n) == "t") {
            out += n.text().get();
        } else if (localName(n) == "r") {
            // A run has the same <t> children, so recursion joins the pieces in document order:
            // runs "ab" and "c" give "abc".
            out += innerText(n);
        }
    }
    return out;
}

std::vector<std::string> readSharedStrings(const ZipArchive& archive,
                                           const WorkbookPackage& package)
{
    std::vector<std::string> out;
    for (const std::string& part : package.partsOfType("/sharedStrings")) {
        Expected<std::unique_ptr<pugi::xml_document>> doc = parsePart(archive, part);
        if (!doc) {
            continue;
        }
        for (pugi::xml_node si : child(**doc, "sst").children()) {
            if (localName(si) == "si") {
                // Cells refer to strings by position, so an empty <si> must still add an entry or
                // later indexes would shift.
                out.push_back(innerText(si));
            }
        }
    }
    return out;
}

} // namespace

Expected<std::map<std::string, StoredCell>> readSheetCells(const fs::path& workbookFile,
                                                           std::string_view sheetName)
{
    // Checked before opening, so a missing workbook is reported as NotFound and not as an archive
    // error.
    if (!isWorkbookPresent(workbookFile)) {
        return makeError(ErrorCode::NotFound, "no workbook " + pathText(workbookFile));
    }
    Expected<std::unique_ptr<ZipArchive>> archive = ZipArchive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    Expected<WorkbookPackage> package = openPackage(**archive);
    if (!package) {
        return package.error();
    }
    Expected<std::string> part = sheetPartOrError(*package, sheetName);
    if (!part) {
        return part.error();
    }
    Expected<std::unique_ptr<pugi::xml_document>> sheet = parsePart(**archive, *part);
    if (!sheet) {
        // The detail is kept, but the code becomes BadData whatever parsePart() reported.
        return makeError(ErrorCode::BadData, sheet.error().detail);
    }
    const pugi::xml_node sheetData = child(child(**sheet, "worksheet"), "sheetData");
    // Comes before the walk below, which takes each cell's key from its "r" attribute.
    if (!numberRowsAndCells(sheetData)) {
        return makeError(ErrorCode::BadData, *part + " has cells outside their rows");
    }
    const std::vector<std::string> shared = readSharedStrings(**archive, *package);
    std::map<std::string, StoredCell> out;
    for (pugi::xml_node row : sheetData.children()) {
        for (pugi::xml_node c : row.children()) {
            if (localName(c) != "c") {
                continue;
            }
            StoredCell cell;
            cell.type = c.attribute("t").value();
            // A cell without "s" gets 0, the first cell format. Without "t" the type stays empty,
            // which in this format means a number.
            cell.style = c.attribute("s").as_int();
            if (pugi::xml_node f = child(c, "f")) {
                // Stays empty for a cell that merely refers to a shared formula, since its <f> has
                // no text.
                cell.formula = f.text().get();
            }
            // Inline text sits in <is> and is taken first; <v> is looked at when there is none.
            if (pugi::xml_node is = child(c, "is")) {
                cell.value = innerText(is);
                cell.hasValue = true;
            } else if (pugi::xml_node v = child(c, "v")) {
                cell.value = v.text().get();
                cell.hasValue = true;
                if (cell.type == "s") {
                    // For type "s", <v> holds an index: 3 means the fourth shared string. An empty
                    // <v> yields the largest unsigned value, which is out of range, so the cell
                    // gets an empty string while hasValue stays true.
                    const unsigned index = v.text().as_uint(std::numeric_limits<unsigned>::max());
                    cell.value = index < shared.size() ? shared[index] : std::string();
                }
            }
            out[c.attribute("r").value()] = std::move(cell);
        }
    }
    return out;
}

Expected<std::string> readWorkbookPart(const fs::path& workbookFile, std::string_view partName)
{
    if (!isWorkbookPresent(workbookFile)) {
        return makeError(ErrorCode::NotFound, "no workbook " + pathText(workbookFile));
    }
    Expected<std::unique_ptr<ZipArchive>> archive = ZipArchive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    // The name is the path inside the archive, such as "xl/styles.xml". The content comes back
    // unparsed, so a part can be inspected even if the package does not open.
    return (*archive)->read(std::string(partName));
}

Expected<std::string> readCellAlignment(const fs::path& workbookFile, int style)
{
    Expected<std::string> styles = readWorkbookPart(workbookFile, "xl/styles.xml");
    if (!styles) {
        return styles.error();
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(styles->data(), styles->size())) {
        return makeError(ErrorCode::BadData, "xl/styles.xml is no XML");
    }
    int index = 0;
    for (pugi::xml_node xf : child(child(doc, "styleSheet"), "cellXfs").children()) {
        if (localName(xf) != "xf") {
            continue;
        }
        // Counts <xf> elements from 0, as a cell's "s" attribute does: style 2 is the third. A
        // negative style matches none and ends in NotFound.
        if (index++ == style) {
            // Copied into a string because the attribute's text belongs to `doc`. A format without
            // a horizontal alignment gives an empty string, not an error.
            return std::string(child(xf, "alignment").attribute("horizontal").value());
        }
    }
    return makeError(ErrorCode::NotFound, "no cell format " + std::to_string(style));
}

Expected<std::vector<std::string>> listWorkbookParts(const fs::path& workbookFile)
{
    if (!isWorkbookPresent(workbookFile)) {
        return makeError(ErrorCode::NotFound, "no workbook " + pathText(workbookFile));
    }
    Expected<std::unique_ptr<ZipArchive>> archive = ZipArchive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    return (*archive)->names();
}

} // namespace velmaro::test_support
