#pragma once

#include "common/Expected.h"
#include "common/PathText.h"

#include <filesystem>
#include <string>

namespace velmaro::exporting {

using common::pathText;

// The whole content of `file`; ReadFailed when it cannot be read.
[[nodiscard]] common::Expected<std::string> readWholeFile(const std::filesystem::path& file);

// A fresh hidden file beside `outputFile` holding `bytes`, for a copy in progress; empty when
// none can be made (nothing is left behind then).
std::filesystem::path makeTemporaryBeside(const std::filesystem::path& outputFile,
                                          const std::string& bytes);

// Moves the finished `temporary` to `outputFile` unless a file holds that name already
// (WriteFailed then, and `temporary` stays for the caller to remove).
[[nodiscard]] common::Expected<void> moveIntoPlace(const std::filesystem::path& temporary,
                                                   const std::filesystem::path& outputFile);

} // namespace velmaro::exporting
