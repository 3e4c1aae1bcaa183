/*
 * Finds its way through an OOXML package: from the root relationships to the workbook part, from
 * there to the workbook's own relationships, and through these from a sheet name to the part
 * holding that sheet. openPackage does the first two steps and keeps both documents parsed in a
 * WorkbookPackage, which the sheet lookup, partsOfType and dropCalcChain then share. Elements are
 * compared by local name, so a workbook that writes "x:sheet" is read like one that writes
 * "sheet". Edits change the parsed documents in memory; only the content types are written back to
 * the archive here.
 */
#include "velmaro/export/OoxmlPackage.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace velmaro::exporting {

using common::ErrorCode;
using common::Expected;
using common::makeError;

namespace {

// pugixml keeps whitespace-only text (a cell text " ") and the document's own declaration.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// The relationship id attribute of a <sheet> ("r:id", whatever its prefix).
pugi::xml_attribute relationshipId(const pugi::xml_node& sheet)
{
    // The colon is part of the match, so the neighbouring "sheetId" attribute is not taken for the
    // relationship id.
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id") {
            return a;
        }
    }
    return {};
}

// The folder part of a part name, with its trailing "/" ("xl/" for "xl/workbook.xml").
std::string folderOf(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved to a part name: relative to `folder`, or from the root when it
// starts with "/"; "." and ".." segments folded.
std::string resolveTarget(const std::string& folder, const std::string& target)
{
    // With folder "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../docProps/app.xml" gives "docProps/app.xml", and "/xl/styles.xml" gives "xl/styles.xml"
    // whatever the folder.
    const std::string joined =
        !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        // The last segment has no slash after it; the minimum turns npos into the text's length,
        // so start then passes the end and the loop stops.
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..") {
            // A ".." above the package root is dropped, as there is nothing left to remove.
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& s : segments) {
        out += out.empty() ? s : "/" + s;
    }
    return out;
}

// The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels".
std::string relsPartOf(const std::string& part)
{
    const std::string folder = folderOf(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Relationship types are long URIs whose base differs between the transitional and the strict form
// of OOXML, so only the ending is compared.
bool typeEndsWith(const pugi::xml_node& relationship, std::string_view suffix)
{
    const std::string_view type = relationship.attribute("Type").value();
    return type.size() >= suffix.size() && type.substr(type.size() - suffix.size()) == suffix;
}

// The children of <workbook> that must follow <calcPr>.
bool followsCalcPr(std::string_view local)
{
    static constexpr std::string_view kAfter[] = {
        "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
        "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};
    return std::find(std::begin(kAfter), std::end(kAfter), local) != std::end(kAfter);
}

} // namespace

// The view points into the node's own name, so it must not outlive that node or a change of its
// name.
std::string_view localName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string prefixOf(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view local)
{
    // An empty parent has no children and gives an empty node again, so lookups can be chained and
    // tested once at the end.
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && localName(n) == local) {
            return n;
        }
    }
    return {};
}

Expected<std::unique_ptr<pugi::xml_document>> parsePart(const ZipArchive& archive,
                                                        const std::string& part)
{
    Expected<std::string> content = archive.read(part);
    if (!content) {
        return content.error();
    }
    // Held by pointer because node handles refer into the document: its address stays the same
    // when the owning package is moved.
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        doc->load_buffer(content->data(), content->size(), kParseOptions, pugi::encoding_auto);
    if (!result) {
        return makeError(ErrorCode::BadData, part + ": " + result.description());
    }
    return doc;
}

std::string serialize(const pugi::xml_document& doc)
{
    // The raw format adds no indentation, which would otherwise become extra text beside the
    // whitespace that parsePart keeps.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string WorkbookPackage::sheetPart(std::string_view sheetName) const
{
    const pugi::xml_node sheets = child(child(*workbook, "workbook"), "sheets");
    for (pugi::xml_node sheet = sheets.first_child(); sheet; sheet = sheet.next_sibling()) {
        if (localName(sheet) != "sheet" || sheetName != sheet.attribute("name").value()) {
            continue;
        }
        // Two lookups: the sheet's name gives its relationship id, and the relationship with that
        // id gives the target.
        const std::string_view id = relationshipId(sheet).value();
        for (pugi::xml_node rel : child(*workbookRels, "Relationships").children()) {
            // Missing attributes read as "", so without the test for an empty id a sheet lacking
            // one would match a relationship lacking its Id.
            if (!id.empty() && id == rel.attribute("Id").value()) {
                return resolveTarget(folderOf(workbookPart), rel.attribute("Target").value());
            }
        }
    }
    return {};
}

std::vector<std::string> WorkbookPackage::partsOfType(std::string_view typeSuffix) const
{
    std::vector<std::string> out;
    for (pugi::xml_node rel : child(*workbookRels, "Relationships").children()) {
        // External targets are addresses outside the package and have no part to name.
        if (typeEndsWith(rel, typeSuffix)
            && std::string_view(rel.attribute("TargetMode").value()) != "External") {
            out.push_back(resolveTarget(folderOf(workbookPart), rel.attribute("Target").value()));
        }
    }
    return out;
}

Expected<WorkbookPackage> openPackage(const ZipArchive& archive)
{
    Expected<std::unique_ptr<pugi::xml_document>> rootRels = parsePart(archive, "_rels/.rels");
    if (!rootRels) {
        // Errors here become BadData whatever their cause. A NotFound passed on from parsePart
        // would read as a missing sheet in the export's statusOf.
        return makeError(ErrorCode::BadData, "no workbook package: " + rootRels.error().detail);
    }
    WorkbookPackage package;
    for (pugi::xml_node rel : child(**rootRels, "Relationships").children()) {
        // The first relationship of this type wins; its target is relative to the package root,
        // hence the empty folder.
        if (typeEndsWith(rel, "/officeDocument")) {
            package.workbookPart = resolveTarget("", rel.attribute("Target").value());
            break;
        }
    }
    if (package.workbookPart.empty()) {
        return makeError(ErrorCode::BadData, "the package holds no workbook");
    }
    Expected<std::unique_ptr<pugi::xml_document>> workbook =
        parsePart(archive, package.workbookPart);
    if (!workbook) {
        return makeError(ErrorCode::BadData, workbook.error().detail);
    }
    package.workbook = std::move(*workbook);
    package.workbookRelsPart = relsPartOf(package.workbookPart);
    Expected<std::unique_ptr<pugi::xml_document>> rels =
        parsePart(archive, package.workbookRelsPart);
    if (!rels) {
        return makeError(ErrorCode::BadData, rels.error().detail);
    }
    package.workbookRels = std::move(*rels);
    return package;
}

Expected<std::string> sheetPartOrError(const WorkbookPackage& package, std::string_view sheetName)
{
    std::string part = package.sheetPart(sheetName);
    if (part.empty()) {
        return makeError(ErrorCode::NotFound, "no sheet \"" + std::string(sheetName) + "\"");
    }
    return part;
}

// The document can be const because pugixml nodes are handles: changing a node through its handle
// changes the document all the same.
void requestFullRecalculation(const pugi::xml_document& workbookDoc)
{
    pugi::xml_node workbook = child(workbookDoc, "workbook");
    pugi::xml_node calcPr = child(workbook, "calcPr");
    if (!calcPr) {
        // The schema fixes the order of the workbook's children, so a new calcPr goes before the
        // first child that must follow it, or to the end when there is none.
        pugi::xml_node before;
        for (pugi::xml_node n : workbook.children()) {
            if (n.type() == pugi::node_element && followsCalcPr(localName(n))) {
                before = n;
                break;
            }
        }
        // The new element takes the workbook's prefix, so that it lands in the same namespace as
        // its siblings.
        const std::string name = prefixOf(workbook) + "calcPr";
        calcPr = before ? workbook.insert_child_before(name.c_str(), before)
                        : workbook.append_child(name.c_str());
    }
    pugi::xml_attribute full = calcPr.attribute("fullCalcOnLoad");
    (full ? full : calcPr.append_attribute("fullCalcOnLoad")).set_value("1");
}

// The chain lists formula cells with cached results and would not match a patched sheet.
Expected<void> dropCalcChain(ZipArchive& archive, WorkbookPackage& package)
{
    // Collected first, because the loop below removes the relationships that name these parts.
    const std::vector<std::string> chains = package.partsOfType("/calcChain");
    if (chains.empty()) {
        return {};
    }
    pugi::xml_node rels = child(*package.workbookRels, "Relationships");
    for (pugi::xml_node rel = rels.first_child(); rel;) {
        // Fetched before the removal, after which rel can no longer lead to its sibling.
        const pugi::xml_node next = rel.next_sibling();
        if (typeEndsWith(rel, "/calcChain")) {
            rels.remove_child(rel);
        }
        rel = next;
    }
    Expected<std::unique_ptr<pugi::xml_document>> types = parsePart(archive, "[Content_Types].xml");
    if (!types) {
        return makeError(ErrorCode::BadData, types.error().detail);
    }
    pugi::xml_node typesRoot = child(**types, "Types");
    for (const std::string& part : chains) {
        archive.remove(part);
        // Content types name parts from the root with a leading slash, so "xl/calcChain.xml" is
        // listed as "/xl/calcChain.xml".
        const std::string partName = "/" + part;
        for (pugi::xml_node n = typesRoot.first_child(); n;) {
            const pugi::xml_node next = n.next_sibling();
            if (localName(n) == "Override" && partName == n.attribute("PartName").value()) {
                typesRoot.remove_child(n);
            }
            n = next;
        }
    }
    // An Override left for a removed part would make the package inconsistent. The changed
    // relationships stay in package.workbookRels for the caller to serialize.
    return archive.write("[Content_Types].xml", serialize(**types));
}

} // namespace velmaro::exporting
