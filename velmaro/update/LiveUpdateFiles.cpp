/*
 * Decides which data files of the live update need fetching and where each one may be written.
 * Both item files become lists of name and stamp pairs; isCurrent compares a server entry with the
 * local record, and confinedTarget and serverPathOfName turn its name into a local and a remote
 * path. After an installation recordInstalled changes the caller's record in memory, and
 * localRecordText turns that record into text. Nothing here downloads or writes a file or keeps
 * state between calls. The remaining functions build the Italian status texts.
 */
#include "velmaro/update/LiveUpdateFiles.h"

#include "common/ItemFile.h"
#include "common/PathText.h"
#include "velmaro/update/VersionCheck.h"

#include <QDir>

#include <system_error>

namespace velmaro::update {

using namespace Qt::StringLiterals;

namespace {

std::vector<FileStamp> pairsOf(const std::vector<std::string>& items, std::size_t first)
{
    std::vector<FileStamp> pairs;
    // Testing i + 1 keeps both reads in range and drops an unpaired last item: with first = 2 and
    // five items, only items[2] and items[3] form a pair.
    for (std::size_t i = first; i + 1 < items.size(); i += 2) {
        pairs.push_back({items[i], items[i + 1]});
    }
    return pairs;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Windows opens a device, not a file in the folder, for these names with any extension.
bool isDeviceName(std::string_view part)
{
    // Cutting at the first dot and then trimming blanks reduces "nul .txt" to "nul", which the
    // list below catches.
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (equalsIgnoringCase(base, device)) {
            return true;
        }
    }
    if (base.size() < 4
        || !(equalsIgnoringCase(base.substr(0, 3), "com")
             || equalsIgnoringCase(base.substr(0, 3), "lpt"))) {
        return false;
    }
    // Only a single digit counts, so "com10" leaves "10" and passes as an ordinary name.
    const std::string_view number = base.substr(3);
    // A digit, or a superscript one, two or three in UTF-8 or in Latin-1.
    return (number.size() == 1
            && ((number[0] >= '0' && number[0] <= '9') || number == "\xb9" || number == "\xb2"
                || number == "\xb3"))
           || number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";
}

bool isPlainPart(std::string_view part)
{
    // The empty test must come first, since part.back() at the end needs at least one character.
    if (part.empty() || part == "." || part == ".." || isDeviceName(part)) {
        return false;
    }
    for (const char c : part) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, so
        // accented names would be refused without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == ':') {
            return false;
        }
    }
    // Windows drops trailing dots and blanks, which would turn ".. " into "..".
    return part.back() != '.' && part.back() != ' ';
}

using common::fsPath;

// Compares whole path components, so "/app2/x" is not inside "/app" as a plain text prefix test
// would say. Both paths must already be resolved.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == path.end() || *f != *p) {
            return false;
        }
    }
    return p != path.end(); // the folder itself is no file inside it
}

} // namespace

std::optional<std::vector<FileStamp>> readLocalRecord(const std::filesystem::path& file)
{
    auto items = common::readItemFile(file);
    if (!items) {
        return std::nullopt;
    }
    return pairsOf(*items, 0);
}

std::vector<FileStamp> readServerList(const std::filesystem::path& file)
{
    auto items = common::readItemFile(file);
    if (!items) {
        return {};
    }
    return pairsOf(*items, 2);
}

bool isCurrent(const std::vector<FileStamp>& record, const FileStamp& serverEntry)
{
    for (const FileStamp& local : record) {
        // Stamps compare as text, so "9" ranks above "10". A name match with an older stamp
        // doesn't end the search; a later duplicate can still count as current.
        if (local.name == serverEntry.name && local.stamp >= serverEntry.stamp) {
            return true;
        }
    }
    return false;
}

bool isRecordable(const FileStamp& entry)
{
    return entry.name.find('"') == std::string::npos && entry.stamp.find('"') == std::string::npos;
}

void recordInstalled(std::vector<FileStamp>& record, const FileStamp& entry)
{
    for (FileStamp& local : record) {
        if (local.name == entry.name) {
            local.stamp = entry.stamp;
            return;
        }
    }
    record.push_back(entry);
}

std::string localRecordText(const std::vector<FileStamp>& record)
{
    std::string text;
    for (const FileStamp& entry : record) {
        text += common::quotedPairLine(entry.name, entry.stamp);
    }
    return text;
}

std::optional<QString> confinedTarget(const QString& programFolder, std::string_view name)
{
    if (name.empty() || !isSeparator(name.front())) {
        return std::nullopt;
    }
    QStringList parts;
    std::size_t start = 1;
    // Splits at either separator: "\data\a.txt" gives "data" and "a.txt". A trailing separator
    // leaves an empty last part, so "\data\" is refused, as is "\" alone.
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) {
            ++end;
        }
        const std::string_view part = name.substr(start, end - start);
        if (!isPlainPart(part)) {
            return std::nullopt;
        }
        parts.append(textOfBytes(part));
        if (end >= name.size()) {
            break;
        }
        start = end + 1;
    }
    const QString target = QDir(programFolder).filePath(parts.join(u'/'));

    // A symbolic link inside the folder could still lead out of it.
    std::error_code error;
    // weakly_canonical accepts a path whose end doesn't exist yet, as with a new file. The folder
    // is resolved too, because it may itself be reached through a link and would then never match
    // the resolved target.
    const auto folder = std::filesystem::weakly_canonical(fsPath(programFolder), error);
    if (error) {
        return std::nullopt;
    }
    const auto resolved = std::filesystem::weakly_canonical(fsPath(target), error);
    if (error || !isInside(folder, resolved)) {
        return std::nullopt;
    }
    return target;
}

QString serverPathOfName(std::string_view name)
{
    // The name brings its own leading separator, so none is added. Nothing is checked here;
    // confinedTarget does the refusing.
    QString path = u"/Software/Velmaro"_s + textOfBytes(name);
    path.replace(u'\\', u'/');
    return path;
}

QString allCurrentText()
{
    return u"tutti i files sono aggiornati"_s;
}

QString newVersionDownloadText()
{
    return u"download nuova versione..."_s;
}

QString filesFoundText(int count)
{
    if (count == 1) {
        return u"rilevato 1 file da aggiornare, inizio download..."_s;
    }
    return u"rilevati "_s + QString::number(count) + u" files da aggiornare, inizio download..."_s;
}

QString discardedOpenText()
{
    return u"file scartato, file aperto..."_s;
}

QString discardedSignatureText()
{
    return u"file scartato, firma non valida..."_s;
}

QString interruptedText()
{
    return u"download interrotto"_s;
}

QString rejectedText(common::ManifestVerdict verdict)
{
    QString why;
    switch (verdict) {
    case common::ManifestVerdict::BadData:
        why = u"elenco dei file non leggibile"_s;
        break;
    case common::ManifestVerdict::OtherProduct:
        why = u"elenco dei file di un altro prodotto"_s;
        break;
    case common::ManifestVerdict::Expired:
        why = u"elenco dei file scaduto"_s;
        break;
    case common::ManifestVerdict::OlderSerial:
        why = u"elenco dei file più vecchio di quello già installato"_s;
        break;
    // Accepted has no reason of its own and shares this text, so the message never ends after the
    // colon for it.
    case common::ManifestVerdict::BadSignature:
    case common::ManifestVerdict::Accepted:
        why = u"firma non valida"_s;
        break;
    }
    return u"aggiornamento rifiutato: "_s + why;
}

QString fileDoneText(int index, int count, std::string_view name)
{
    // The index is shown as given, so it should count from 1: 2, 5 and "\Data\A.txt" give
    // "download file 2 di 5 completato (\data\a.txt)".
    return u"download file "_s + QString::number(index) + u" di "_s + QString::number(count)
           + u" completato ("_s + textOfBytes(name).toLower() + u")"_s;
}

QString allDoneText()
{
    return u"download files completato"_s;
}

} // namespace velmaro::update
