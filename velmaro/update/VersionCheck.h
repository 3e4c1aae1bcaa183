#pragma once

#include "common/Expected.h"

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace velmaro::update {

// The first two items of the server's version file.
struct VersionFile
{
    std::string label;       // version number in its first seven characters, then free text
    std::string description; // shown in the question
};

// Items 1 and 2 of the version file text `bytes` (item-file rules: commas or line ends, quoted
// items). BadData when it holds fewer than two items.
[[nodiscard]] common::Expected<VersionFile> parseVersionFile(std::string_view bytes);

// The same for the file `file`; NotFound or ReadFailed as the file read.
[[nodiscard]] common::Expected<VersionFile> readVersionFile(const std::filesystem::path& file);

// True when `serverLabel` announces a newer program than `ownLabel`: only the first seven
// characters of each count (a shorter label whole), compared as bytes, so "1.00.4" is newer
// than "1.00.31" and "1.00.30" is not.
bool isNewerVersion(std::string_view serverLabel, std::string_view ownLabel);

// The text of the question that offers the download: the label in parentheses, the
// description, each line break a line feed followed by a carriage return.
QString downloadQuestionText(const QString& label, const QString& description);

// The title of that question.
QString downloadQuestionTitle();

// The text of bytes read from a server file: UTF-8 when they are valid UTF-8, else Latin-1 (files
// written on Windows), so no byte is ever lost or replaced.
QString textOfBytes(std::string_view bytes);

} // namespace velmaro::update
