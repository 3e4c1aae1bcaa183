#pragma once

#include "common/Expected.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaro::common {

// Reads the items of a sequential text file one after the other. Items are separated by a comma
// or a line end (CR, LF or CRLF); blanks (spaces, tabs) before an item are skipped. An item that
// begins with a double quote runs to the next double quote and is taken without the quotes, so it
// may hold commas and line ends; anything after the closing quote up to the next separator is
// dropped. Blanks after an unquoted item are dropped. Empty lines give no item; two commas in a
// row, or a comma before a line end, give an empty item. The reader keeps a view of `text`, which
// must outlive it. Never fails.
class ItemReader
{
public:
    explicit ItemReader(std::string_view text);

    // The next item, or nothing when the text holds no more items.
    std::optional<std::string> next();
    // True when no item is left.
    bool atEnd();

private:
    void skipToNextItem();
    // Steps over the comma or line end at the position; CR LF counts as one line end.
    void skipSeparator();

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_afterComma = false;
};

// Every item of `text`, in order, by the rules of ItemReader.
std::vector<std::string> parseItems(std::string_view text);

// Reads the whole file as bytes. Fails with NotFound when it does not exist and ReadFailed when
// it cannot be opened or read.
Expected<std::string> readFileBytes(const std::filesystem::path& file);

// Every item of the file, in order. Fails as readFileBytes does; an empty file gives no items.
Expected<std::vector<std::string>> readItemFile(const std::filesystem::path& file);

// `text` in double quotes, as the reader takes it back whole. A double quote inside `text` cannot
// be represented and is left out.
std::string quoteItem(std::string_view text);

// One line of two quoted items: "first","second" followed by CR LF.
std::string quotedPairLine(std::string_view first, std::string_view second);

// Writes `bytes` to `file` through a temporary file in the same folder that is renamed into place,
// so the file is either the old one or the whole new one. Fails with WriteFailed.
Expected<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Copies the regular file `from` over `to` as writeFileAtomically does and gives the copy the
// permissions of `from`. Fails as readFileBytes does (ReadFailed too when `from` is no regular
// file) or with WriteFailed.
Expected<void> copyFileAtomically(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

} // namespace velmaro::common
