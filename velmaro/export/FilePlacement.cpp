#include "velmaro/export/FilePlacement.h"

#include "common/PathText.h"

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
    content << in.rdbuf();
    if (in.bad()) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + pathText(file));
    }
    return content.str();
}

fs::path makeTemporaryBeside(const fs::path& outputFile, const std::string& bytes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built as a path, not as text: a site name outside the ANSI code page stays intact.
        fs::path name(u8".");
        name += outputFile.filename();
        name += "." + std::to_string(attempt) + ".part";
        const fs::path candidate = outputFile.parent_path() / name;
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

} // namespace velmaro::exporting
