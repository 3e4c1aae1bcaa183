#pragma once

#include "common/PathText.h"

#include <QString>

#include <filesystem>
#include <string>

namespace velmaro::spectra {

// The path as a QString; std::string of a path is the ANSI code page on Windows.
inline QString pathString(const std::filesystem::path& file)
{
    return QString::fromStdU16String(file.u16string());
}

using common::pathText;

} // namespace velmaro::spectra
