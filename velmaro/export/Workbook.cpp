#include "velmaro/export/Workbook.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>
#include <zip.h>

namespace velmaro::exporting {

using common::Error;
using common::ErrorCode;
using common::Expected;
using common::makeError;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxRow = 1048576;
constexpr unsigned kMaxColumn = 16384; // XFD

// pugixml keeps whitespace-only text (a cell text " ") and the document's own declaration.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// UTF-8 on every platform, as the details are.
std::string pathText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// One open zip archive; discarded (nothing written) unless commit() succeeds.
class Archive
{
public:
    static Expected<std::unique_ptr<Archive>> open(const fs::path& file, bool readOnly)
    {
        int code = 0;
        zip_t* zip = zip_open(pathText(file).c_str(), readOnly ? ZIP_RDONLY : 0, &code);
        if (zip == nullptr) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string detail = pathText(file) + ": " + zip_error_strerror(&error);
            zip_error_fini(&error);
            return makeError(ErrorCode::BadData, detail);
        }
        return std::unique_ptr<Archive>(new Archive(zip));
    }

    ~Archive()
    {
        if (m_zip != nullptr) {
            zip_discard(m_zip);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    Expected<std::string> read(const std::string& name) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            return makeError(ErrorCode::NotFound, "no part " + name);
        }
        zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
        if (file == nullptr) {
            return makeError(ErrorCode::BadData, "cannot open part " + name);
        }
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        zip_int64_t done = 0;
        while (done < static_cast<zip_int64_t>(content.size())) {
            const zip_int64_t n = zip_fread(file, content.data() + done, content.size() - done);
            if (n <= 0) {
                break;
            }
            done += n;
        }
        zip_fclose(file);
        if (done != static_cast<zip_int64_t>(content.size())) {
            return makeError(ErrorCode::BadData, "cannot read part " + name);
        }
        return content;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0);
            if (name != nullptr) {
                out.emplace_back(name);
            }
        }
        return out;
    }

    Expected<void> write(const std::string& name, std::string content)
    {
        // libzip reads the buffer only when the archive is closed: keep it alive until then.
        const std::string& kept = m_buffers.emplace_back(std::move(content));
        zip_source_t* source = zip_source_buffer(m_zip, kept.data(), kept.size(), 0);
        if (source == nullptr) {
            return makeError(ErrorCode::WriteFailed, "cannot buffer part " + name);
        }
        if (zip_file_add(m_zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return makeError(ErrorCode::WriteFailed,
                             "cannot store part " + name + ": " + zip_strerror(m_zip));
        }
        return {};
    }

    void remove(const std::string& name)
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
        if (index >= 0) {
            zip_delete(m_zip, static_cast<zip_uint64_t>(index));
        }
    }

    Expected<void> commit()
    {
        if (zip_close(m_zip) != 0) {
            std::string detail = zip_strerror(m_zip);
            return makeError(ErrorCode::WriteFailed, "cannot write the workbook: " + detail);
        }
        m_zip = nullptr;
        return {};
    }

private:
    explicit Archive(zip_t* zip)
        : m_zip(zip)
    {}

    zip_t* m_zip;
    std::deque<std::string> m_buffers;
};

// Element names compared without their namespace prefix ("x:c" is "c").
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
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && localName(n) == local) {
            return n;
        }
    }
    return {};
}

// The relationship id attribute of a <sheet> ("r:id", whatever its prefix).
pugi::xml_attribute relationshipId(const pugi::xml_node& sheet)
{
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id") {
            return a;
        }
    }
    return {};
}

Expected<std::unique_ptr<pugi::xml_document>> parse(const Archive& archive, const std::string& part)
{
    Expected<std::string> content = archive.read(part);
    if (!content) {
        return content.error();
    }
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
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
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
    const std::string joined =
        !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..") {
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

std::string relsPartOf(const std::string& part)
{
    const std::string folder = folderOf(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

bool typeEndsWith(const pugi::xml_node& relationship, std::string_view suffix)
{
    const std::string_view type = relationship.attribute("Type").value();
    return type.size() >= suffix.size() && type.substr(type.size() - suffix.size()) == suffix;
}

// The package as far as a workbook goes: where its parts are and which sheet is which.
struct Package
{
    std::string workbookPart;
    std::unique_ptr<pugi::xml_document> workbook;
    std::string workbookRelsPart;
    std::unique_ptr<pugi::xml_document> workbookRels;

    // The part of the named sheet; empty when there is none.
    std::string sheetPart(std::string_view sheetName) const
    {
        const pugi::xml_node sheets = child(child(*workbook, "workbook"), "sheets");
        for (pugi::xml_node sheet = sheets.first_child(); sheet; sheet = sheet.next_sibling()) {
            if (localName(sheet) != "sheet" || sheetName != sheet.attribute("name").value()) {
                continue;
            }
            const std::string_view id = relationshipId(sheet).value();
            for (pugi::xml_node rel : child(*workbookRels, "Relationships").children()) {
                if (!id.empty() && id == rel.attribute("Id").value()) {
                    return resolveTarget(folderOf(workbookPart), rel.attribute("Target").value());
                }
            }
        }
        return {};
    }

    // The parts that workbook relationships of this type point to.
    std::vector<std::string> partsOfType(std::string_view typeSuffix) const
    {
        std::vector<std::string> out;
        for (pugi::xml_node rel : child(*workbookRels, "Relationships").children()) {
            if (typeEndsWith(rel, typeSuffix)
                && std::string_view(rel.attribute("TargetMode").value()) != "External") {
                out.push_back(
                    resolveTarget(folderOf(workbookPart), rel.attribute("Target").value()));
            }
        }
        return out;
    }
};

Expected<Package> openPackage(const Archive& archive)
{
    Expected<std::unique_ptr<pugi::xml_document>> rootRels = parse(archive, "_rels/.rels");
    if (!rootRels) {
        return makeError(ErrorCode::BadData, "no workbook package: " + rootRels.error().detail);
    }
    Package package;
    for (pugi::xml_node rel : child(**rootRels, "Relationships").children()) {
        if (typeEndsWith(rel, "/officeDocument")) {
            package.workbookPart = resolveTarget("", rel.attribute("Target").value());
            break;
        }
    }
    if (package.workbookPart.empty()) {
        return makeError(ErrorCode::BadData, "the package holds no workbook");
    }
    Expected<std::unique_ptr<pugi::xml_document>> workbook = parse(archive, package.workbookPart);
    if (!workbook) {
        return makeError(ErrorCode::BadData, workbook.error().detail);
    }
    package.workbook = std::move(*workbook);
    package.workbookRelsPart = relsPartOf(package.workbookPart);
    Expected<std::unique_ptr<pugi::xml_document>> rels = parse(archive, package.workbookRelsPart);
    if (!rels) {
        return makeError(ErrorCode::BadData, rels.error().detail);
    }
    package.workbookRels = std::move(*rels);
    return package;
}

Expected<std::string> sheetPartOrError(const Package& package, std::string_view sheetName)
{
    std::string part = package.sheetPart(sheetName);
    if (part.empty()) {
        return makeError(ErrorCode::NotFound, "no sheet \"" + std::string(sheetName) + "\"");
    }
    return part;
}

// Gives every row and cell of the sheet its explicit "r", so that inserting one cannot shift
// the implicit positions of the others.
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
                if (at->row != rowNumber) {
                    return false;
                }
                column = at->column;
            } else {
                ++column;
                const std::string name = cellName({rowNumber, column});
                (cr ? cr : c.prepend_attribute("r")).set_value(name.c_str());
            }
        }
    }
    return true;
}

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
        char buffer[32];
        // The shortest text that reads back as the same double.
        const std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer, *number);
        cell.append_child((prefix + "v").c_str()).text().set(std::string(buffer, done.ptr).c_str());
        return;
    }
    const std::string& text = std::get<std::string>(value);
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t =
        cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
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
    std::optional<CellPosition> first = parseCellName(text.substr(0, colon));
    std::optional<CellPosition> last =
        colon == std::string_view::npos ? first : parseCellName(text.substr(colon + 1));
    if (!first || !last) {
        return;
    }
    first = CellPosition{std::min(first->row, at.row), std::min(first->column, at.column)};
    last = CellPosition{std::max(last->row, at.row), std::max(last->column, at.column)};
    ref.set_value((cellName(*first) + ":" + cellName(*last)).c_str());
}

// Formula cells keep their formula and lose the cached result, which would otherwise be shown
// as it is by programs that do not recalculate on open.
void dropCachedResults(const pugi::xml_node& sheetData)
{
    for (pugi::xml_node row : sheetData.children()) {
        for (pugi::xml_node c : row.children()) {
            if (localName(c) != "c" || !child(c, "f")) {
                continue;
            }
            while (pugi::xml_node v = child(c, "v")) {
                c.remove_child(v);
            }
            c.remove_attribute("t");
            c.remove_attribute("vm");
        }
    }
}

// The children of <workbook> that must follow <calcPr>.
bool followsCalcPr(std::string_view local)
{
    static constexpr std::string_view kAfter[] = {
        "oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
        "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};
    return std::find(std::begin(kAfter), std::end(kAfter), local) != std::end(kAfter);
}

void requestFullRecalculation(const pugi::xml_document& workbookDoc)
{
    pugi::xml_node workbook = child(workbookDoc, "workbook");
    pugi::xml_node calcPr = child(workbook, "calcPr");
    if (!calcPr) {
        pugi::xml_node before;
        for (pugi::xml_node n : workbook.children()) {
            if (n.type() == pugi::node_element && followsCalcPr(localName(n))) {
                before = n;
                break;
            }
        }
        const std::string name = prefixOf(workbook) + "calcPr";
        calcPr = before ? workbook.insert_child_before(name.c_str(), before)
                        : workbook.append_child(name.c_str());
    }
    pugi::xml_attribute full = calcPr.attribute("fullCalcOnLoad");
    (full ? full : calcPr.append_attribute("fullCalcOnLoad")).set_value("1");
}

// Removes the calculation chain (part, relationship, content type): it lists the formula cells
// with cached results and would not match the patched sheet.
Expected<void> dropCalcChain(Archive& archive, Package& package)
{
    const std::vector<std::string> chains = package.partsOfType("/calcChain");
    if (chains.empty()) {
        return {};
    }
    pugi::xml_node rels = child(*package.workbookRels, "Relationships");
    for (pugi::xml_node rel = rels.first_child(); rel;) {
        const pugi::xml_node next = rel.next_sibling();
        if (typeEndsWith(rel, "/calcChain")) {
            rels.remove_child(rel);
        }
        rel = next;
    }
    Expected<std::unique_ptr<pugi::xml_document>> types = parse(archive, "[Content_Types].xml");
    if (!types) {
        return makeError(ErrorCode::BadData, types.error().detail);
    }
    pugi::xml_node typesRoot = child(**types, "Types");
    for (const std::string& part : chains) {
        archive.remove(part);
        const std::string partName = "/" + part;
        for (pugi::xml_node n = typesRoot.first_child(); n;) {
            const pugi::xml_node next = n.next_sibling();
            if (localName(n) == "Override" && partName == n.attribute("PartName").value()) {
                typesRoot.remove_child(n);
            }
            n = next;
        }
    }
    return archive.write("[Content_Types].xml", serialize(**types));
}

Expected<void>
patchArchive(Archive& archive, std::string_view sheetName, const std::vector<CellWrite>& cells)
{
    Expected<Package> package = openPackage(archive);
    if (!package) {
        return package.error();
    }
    Expected<std::string> target = sheetPartOrError(*package, sheetName);
    if (!target) {
        return target.error();
    }
    bool written = false;
    for (const std::string& part : package->partsOfType("/worksheet")) {
        Expected<std::unique_ptr<pugi::xml_document>> sheet = parse(archive, part);
        if (!sheet) {
            return makeError(ErrorCode::BadData, sheet.error().detail);
        }
        const pugi::xml_node worksheet = child(**sheet, "worksheet");
        const pugi::xml_node sheetData = child(worksheet, "sheetData");
        if (!sheetData) {
            return makeError(ErrorCode::BadData, part + " has no sheet data");
        }
        dropCachedResults(sheetData);
        if (part == *target) {
            if (!numberRowsAndCells(sheetData)) {
                return makeError(ErrorCode::BadData, part + " has cells outside their rows");
            }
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
            written = true;
        }
        if (Expected<void> stored = archive.write(part, serialize(**sheet)); !stored) {
            return stored;
        }
    }
    if (!written) {
        return makeError(ErrorCode::NotFound, *target + " is no worksheet");
    }
    if (Expected<void> dropped = dropCalcChain(archive, *package); !dropped) {
        return dropped;
    }
    requestFullRecalculation(*package->workbook);
    if (Expected<void> stored = archive.write(package->workbookPart, serialize(*package->workbook));
        !stored) {
        return stored;
    }
    return archive.write(package->workbookRelsPart, serialize(*package->workbookRels));
}

Expected<std::string> readWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + pathText(file));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + pathText(file));
    }
    return content.str();
}

// A fresh file beside `outputFile` for the copy in progress; empty when none can be made.
fs::path makeTemporaryBeside(const fs::path& outputFile, const std::string& bytes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            outputFile.parent_path()
            / ("." + outputFile.filename().string() + "." + std::to_string(attempt) + ".part");
        std::error_code ec;
        if (fs::exists(candidate, ec) || ec) {
            continue;
        }
        std::ofstream out(candidate, std::ios::binary | std::ios::trunc);
        if (!out) {
            return {};
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(candidate, ec);
            return {};
        }
        return candidate;
    }
    return {};
}

// Moves the finished copy to its name unless a file holds that name already.
Expected<void> moveIntoPlace(const fs::path& temporary, const fs::path& outputFile)
{
    std::error_code ec;
    fs::create_hard_link(temporary, outputFile, ec);
    if (!ec) {
        fs::remove(temporary, ec);
        return {};
    }
    if (ec == std::errc::file_exists) {
        return makeError(ErrorCode::WriteFailed, pathText(outputFile) + " exists already");
    }
    // Folders without hard links: test, then rename.
    std::error_code existsError;
    if (fs::exists(outputFile, existsError) || existsError) {
        return makeError(ErrorCode::WriteFailed, pathText(outputFile) + " exists already");
    }
    fs::rename(temporary, outputFile, ec);
    if (ec) {
        return makeError(ErrorCode::WriteFailed,
                         "cannot write " + pathText(outputFile) + ": " + ec.message());
    }
    return {};
}

std::string innerText(const pugi::xml_node& node)
{
    // Rich text runs hold their pieces in <r><t>; phonetic runs (<rPh>) are not part of the text.
    std::string out;
    for (pugi::xml_node n : node.children()) {
        if (localName(n) == "t") {
            out += n.text().get();
        } else if (localName(n) == "r") {
            out += innerText(n);
        }
    }
    return out;
}

std::vector<std::string> readSharedStrings(const Archive& archive, const Package& package)
{
    std::vector<std::string> out;
    for (const std::string& part : package.partsOfType("/sharedStrings")) {
        Expected<std::unique_ptr<pugi::xml_document>> doc = parse(archive, part);
        if (!doc) {
            continue;
        }
        for (pugi::xml_node si : child(**doc, "sst").children()) {
            if (localName(si) == "si") {
                out.push_back(innerText(si));
            }
        }
    }
    return out;
}

} // namespace

bool isWorkbookPresent(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

std::optional<CellPosition> parseCellName(std::string_view name)
{
    std::size_t i = 0;
    unsigned column = 0;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z' && i < 3) {
        column = column * 26 + static_cast<unsigned>(name[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || column > kMaxColumn || i == name.size() || name[i] == '0') {
        return std::nullopt;
    }
    unsigned row = 0;
    const std::from_chars_result read =
        std::from_chars(name.data() + i, name.data() + name.size(), row);
    if (read.ec != std::errc() || read.ptr != name.data() + name.size() || row == 0
        || row > kMaxRow) {
        return std::nullopt;
    }
    return CellPosition{row, column};
}

std::string cellName(CellPosition position)
{
    std::string letters;
    for (unsigned c = position.column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(position.row);
}

Expected<void> fillWorkbookCopy(const fs::path& templateFile,
                                std::string_view sheetName,
                                const std::vector<CellWrite>& cells,
                                const fs::path& outputFile)
{
    if (!isWorkbookPresent(templateFile)) {
        return makeError(ErrorCode::NotFound, "no template " + pathText(templateFile));
    }
    std::error_code ec;
    if (fs::exists(outputFile, ec) || ec) {
        return makeError(ErrorCode::WriteFailed, pathText(outputFile) + " exists already");
    }
    Expected<std::string> bytes = readWholeFile(templateFile);
    if (!bytes) {
        return bytes.error();
    }
    // The template is read once into memory and never opened for writing.
    const fs::path temporary = makeTemporaryBeside(outputFile, *bytes);
    if (temporary.empty()) {
        return makeError(ErrorCode::WriteFailed,
                         "cannot write in " + pathText(outputFile.parent_path()));
    }
    Expected<void> done = [&]() -> Expected<void> {
        Expected<std::unique_ptr<Archive>> archive = Archive::open(temporary, false);
        if (!archive) {
            return makeError(ErrorCode::BadData, archive.error().detail);
        }
        if (Expected<void> patched = patchArchive(**archive, sheetName, cells); !patched) {
            return patched;
        }
        return (*archive)->commit();
    }();
    if (done) {
        done = moveIntoPlace(temporary, outputFile);
    }
    if (!done) {
        fs::remove(temporary, ec);
    }
    return done;
}

Expected<std::map<std::string, StoredCell>> readSheetCells(const fs::path& workbookFile,
                                                           std::string_view sheetName)
{
    if (!isWorkbookPresent(workbookFile)) {
        return makeError(ErrorCode::NotFound, "no workbook " + pathText(workbookFile));
    }
    Expected<std::unique_ptr<Archive>> archive = Archive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    Expected<Package> package = openPackage(**archive);
    if (!package) {
        return package.error();
    }
    Expected<std::string> part = sheetPartOrError(*package, sheetName);
    if (!part) {
        return part.error();
    }
    Expected<std::unique_ptr<pugi::xml_document>> sheet = parse(**archive, *part);
    if (!sheet) {
        return makeError(ErrorCode::BadData, sheet.error().detail);
    }
    const pugi::xml_node sheetData = child(child(**sheet, "worksheet"), "sheetData");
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
            if (pugi::xml_node f = child(c, "f")) {
                cell.formula = f.text().get();
            }
            if (pugi::xml_node is = child(c, "is")) {
                cell.value = innerText(is);
                cell.hasValue = true;
            } else if (pugi::xml_node v = child(c, "v")) {
                cell.value = v.text().get();
                cell.hasValue = true;
                if (cell.type == "s") {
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
    Expected<std::unique_ptr<Archive>> archive = Archive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    return (*archive)->read(std::string(partName));
}

Expected<std::vector<std::string>> listWorkbookParts(const fs::path& workbookFile)
{
    if (!isWorkbookPresent(workbookFile)) {
        return makeError(ErrorCode::NotFound, "no workbook " + pathText(workbookFile));
    }
    Expected<std::unique_ptr<Archive>> archive = Archive::open(workbookFile, true);
    if (!archive) {
        return archive.error();
    }
    return (*archive)->names();
}

} // namespace velmaro::exporting
