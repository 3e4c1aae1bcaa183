#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace velmaro::common {

// The path as UTF-8 text: for the C interfaces that take a char path (SQLite, libzip, curl) and for
// messages. path::string() gives the ANSI code page on Windows and throws where a character does
// not fit it, so it is never used for text.
inline std::string pathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path named by a UTF-8 text (a command-line argument, a setting); a path built from a plain
// std::string would read it in the ANSI code page on Windows.
inline std::filesystem::path pathFromText(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path of a file name Qt gives, every character kept on every platform.
inline std::filesystem::path fsPath(const QString& file)
{
    return std::filesystem::path(file.toStdU16String());
}

// The path as a file name for Qt.
inline QString pathQString(const std::filesystem::path& file)
{
    return QString::fromStdU16String(file.u16string());
}

} // namespace velmaro::common
