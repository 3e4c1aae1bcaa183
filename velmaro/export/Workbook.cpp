/*
 * Produces a filled workbook by editing a temporary copy of the template as a zip archive. The
 * template's bytes go to a file beside the output, the XML parts inside are patched and committed,
 * and the result is then moved to its final name. Every step reports through Expected, and the
 * first error stops the work and becomes the result.
 */
#include "velmaro/export/Workbook.h"

#include "velmaro/export/FilePlacement.h"
#include "velmaro/export/OoxmlPackage.h"
#include "velmaro/export/SheetPatch.h"
#include "velmaro/export/ZipArchive.h"

#include <memory>
#include <system_error>

namespace velmaro::exporting {

using common::ErrorCode;
using common::Expected;
using common::makeError;
namespace fs = std::filesystem;

namespace {

Expected<void>
patchArchive(ZipArchive& archive, std::string_view sheetName, const std::vector<CellWrite>& cells)
{
    Expected<WorkbookPackage> package = openPackage(archive);
    if (!package) {
        return package.error();
    }
    Expected<std::string> target = sheetPartOrError(*package, sheetName);
    if (!target) {
        return target.error();
    }
    // The sheet name may resolve to a part that is not among the worksheets; this flag tells that
    // case apart after the loop.
    bool written = false;
    for (const std::string& part : package->partsOfType("/worksheet")) {
        Expected<std::unique_ptr<pugi::xml_document>> sheet = parsePart(archive, part);
        if (!sheet) {
            return makeError(ErrorCode::BadData, sheet.error().detail);
        }
        const pugi::xml_node worksheet = child(**sheet, "worksheet");
        const pugi::xml_node sheetData = child(worksheet, "sheetData");
        if (!sheetData) {
            return makeError(ErrorCode::BadData, part + " has no sheet data");
        }
        // Done for every worksheet, not just the target, because formulas on other sheets may
        // depend on the cells written here.
        dropCachedResults(sheetData);
        if (part == *target) {
            if (Expected<void> set = writeCells(worksheet, cells, part); !set) {
                return set;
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
    // The calculation chain lists the cells that hold formulas, and a cell that lost its formula
    // would leave a stale entry in it.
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

} // namespace

bool isWorkbookPresent(const fs::path& file)
{
    std::error_code ec;
    // The order matters: on failure file_size returns the largest possible value, which passes the
    // > 0 test, so ec is checked last.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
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
    // A failed check counts as a refusal too, since the output's absence is then unproven.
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
    // The lambda limits the archive's lifetime: its handle is closed or discarded before the file
    // is moved or removed below, which Windows may refuse for an open file.
    Expected<void> done = [&]() -> Expected<void> {
        Expected<std::unique_ptr<ZipArchive>> archive = ZipArchive::open(temporary, false);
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
    // Covers a failed patch, commit or move alike. The result of the removal is ignored, so the
    // caller gets the original error.
    if (!done) {
        fs::remove(temporary, ec);
    }
    return done;
}

} // namespace velmaro::exporting
