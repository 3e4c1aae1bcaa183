/*
 * Reads whole files and gives finished ones their final name in two steps, so that a half-written
 * file does not show under that name. makeTemporaryBeside writes the bytes under a hidden name in
 * the target's own folder, and moveIntoPlace then moves that file to its final name. Sharing the
 * folder keeps both names on one file system, which a hard link needs.
 */
#include "velmaro/export/FilePlacement.h"

#include "common/PathText.h"

#include <QTemporaryFile>

#include <fstream>
#include <sstream>
#include <system_error>

namespace velmaro::exporting {

using common::ErrorCode;
using common::Expected;
using common::makeError;
namespace fs = std::filesystem;

Expected<std::string> readWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + pathText(file));
    }
    std::ostringstream content;
    // For an empty file this insertion sets failbit on content, not on in, so the file still comes
    // back as an empty string.
    content << in.rdbuf();
    if (in.bad()) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + pathText(file));
    }
    return content.str();
}

fs::path makeTemporaryBeside(const fs::path& outputFile, const std::string& bytes)
{
    const fs::path pattern =
        outputFile.parent_path() / (u"." + outputFile.filename().u16string() + u".XXXXXX.part");
    QTemporaryFile out(common::pathQString(pattern));
    // Otherwise the destructor of out would delete the file on return.
    out.setAutoRemove(false);
    if (!out.open()) {
        return {};
    }
    // A workbook for the user and the programs that open it, not a private temporary file.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    const fs::path made = common::fsPath(out.fileName());
    const auto size = static_cast<qint64>(bytes.size());
    const bool written = out.write(bytes.data(), size) == size && out.flush();
    out.close();
    if (!written) {
        std::error_code ec;
        fs::remove(made, ec);
        return {};
    }
    return made;
}

Expected<void> moveIntoPlace(const fs::path& temporary, const fs::path& outputFile)
{
    std::error_code ec;
    // Linking fails when the name exists, so test and creation are one step and a file already
    // there is not replaced.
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

} // namespace velmaro::exporting
