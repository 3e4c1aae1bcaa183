#include "common/ItemFile.h"

#include "common/PathText.h"
#include "common/platform/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velmaro::common {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isSeparator(char c)
{
    return c == ',' || isLineEnd(c);
}

// One write under a temporary name and its rename; `renameRefused` tells a failed rename apart.
Expected<void>
writeFileOnce(const std::filesystem::path& file, std::string_view bytes, bool& renameRefused)
{
    QSaveFile out(pathQString(file));
    if (!out.open(QIODevice::WriteOnly)) {
        return makeError(ErrorCode::WriteFailed, "cannot create " + common::pathText(file) + ": "
                                                     + out.errorString().toStdString());
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (out.write(bytes.data(), size) != size) {
        out.cancelWriting();
        return makeError(ErrorCode::WriteFailed, "cannot write " + common::pathText(file));
    }
    if (!out.commit()) {
        renameRefused = true;
        return makeError(ErrorCode::WriteFailed, "cannot replace " + common::pathText(file) + ": "
                                                     + out.errorString().toStdString());
    }
    return {};
}

} // namespace

ItemReader::ItemReader(std::string_view text)
    : m_text(text)
{
    // Editors on Windows like to start a UTF-8 file with a byte-order mark; it is not an item.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (m_text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        m_pos = kByteOrderMark.size();
    }
}

void ItemReader::skipToNextItem()
{
    while (m_pos < m_text.size() && isBlank(m_text[m_pos])) {
        ++m_pos;
    }
}

void ItemReader::skipSeparator()
{
    if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') {
        ++m_pos;
    }
    ++m_pos;
}

bool ItemReader::atEnd()
{
    // Blank lines and trailing blanks hold no item; a pending comma still owes one.
    std::size_t pos = m_pos;
    if (m_afterComma) {
        return false;
    }
    while (pos < m_text.size() && (isBlank(m_text[pos]) || isLineEnd(m_text[pos]))) {
        ++pos;
    }
    return pos >= m_text.size();
}

std::optional<std::string> ItemReader::next()
{
    for (;;) {
        skipToNextItem();
        if (m_pos >= m_text.size()) {
            if (m_afterComma) {
                m_afterComma = false;
                return std::string();
            }
            return std::nullopt;
        }
        if (!isLineEnd(m_text[m_pos])) {
            break;
        }
        const bool owed = m_afterComma;
        m_afterComma = false;
        skipSeparator();
        if (owed) {
            return std::string();
        }
    }

    std::string item;
    if (m_text[m_pos] == '"') {
        const std::size_t close = m_text.find('"', m_pos + 1);
        const std::size_t stop = close == std::string_view::npos ? m_text.size() : close;
        item.assign(m_text.substr(m_pos + 1, stop - m_pos - 1));
        m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
        // What follows the closing quote on the same item is not part of it.
        while (m_pos < m_text.size() && !isSeparator(m_text[m_pos])) {
            ++m_pos;
        }
    } else {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isSeparator(m_text[m_pos])) {
            ++m_pos;
        }
        std::size_t end = m_pos;
        while (end > start && isBlank(m_text[end - 1])) {
            --end;
        }
        item.assign(m_text.substr(start, end - start));
    }

    m_afterComma = m_pos < m_text.size() && m_text[m_pos] == ',';
    if (m_pos < m_text.size()) {
        skipSeparator();
    }
    return item;
}

std::vector<std::string> parseItems(std::string_view text)
{
    std::vector<std::string> items;
    ItemReader reader(text);
    while (std::optional<std::string> item = reader.next()) {
        items.push_back(std::move(*item));
    }
    return items;
}

Expected<std::string> readFileBytes(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return makeError(ErrorCode::NotFound, "no file " + common::pathText(file));
    }
    if (std::filesystem::is_directory(file, ec)) {
        return makeError(ErrorCode::ReadFailed, "a folder stands at " + common::pathText(file));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return makeError(ErrorCode::ReadFailed, "cannot open " + common::pathText(file));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return makeError(ErrorCode::ReadFailed, "cannot read " + common::pathText(file));
    }
    return bytes;
}

Expected<std::vector<std::string>> readItemFile(const std::filesystem::path& file)
{
    Expected<std::string> bytes = readFileBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    return parseItems(*bytes);
}

std::string quoteItem(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char c : text) {
        if (c != '"') {
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string quotedPairLine(std::string_view first, std::string_view second)
{
    return quoteItem(first) + "," + quoteItem(second) + "\r\n";
}

Expected<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
#ifdef Q_OS_WIN
    // A read-only target refuses the final rename; an antivirus or indexer holds a fresh file for a
    // moment, so a refused rename is tried again a few times.
    (void)platform::systemFileOps().makeWritable(file);
    constexpr int kAttempts = 8;
#else
    constexpr int kAttempts = 1;
#endif
    std::chrono::milliseconds pause(25);
    for (int attempt = 1;; ++attempt) {
        bool renameRefused = false;
        Expected<void> written = writeFileOnce(file, bytes, renameRefused);
        if (written || !renameRefused || attempt == kAttempts) {
            return written;
        }
        platform::systemFileOps().pause(pause);
        pause *= 2;
    }
}

Expected<void> copyFileAtomically(const std::filesystem::path& from,
                                  const std::filesystem::path& to)
{
    const Expected<std::string> bytes = readFileBytes(from);
    if (!bytes) {
        return bytes.error();
    }
    if (!QFileInfo(pathQString(from)).isFile()) {
        return makeError(ErrorCode::ReadFailed, "no regular file at " + common::pathText(from));
    }
    Expected<void> written = writeFileAtomically(to, *bytes);
    if (!written) {
        return written;
    }
    QFile::setPermissions(pathQString(to), QFile::permissions(pathQString(from)));
    return {};
}

} // namespace velmaro::common
