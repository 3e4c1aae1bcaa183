#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace velmaro::spectra {

// The path as a QString and as UTF-8 text; std::string of a path is the ANSI code page on Windows.
inline QString pathString(const std::filesystem::path& file)
{
    return QString::fromStdU16String(file.u16string());
}

inline std::string pathText(const std::filesystem::path& file)
{
    return pathString(file).toStdString();
}

} // namespace velmaro::spectra
