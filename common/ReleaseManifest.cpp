/*
 * Turns release manifests into JSON text and back, and decides whether a fetched manifest may be
 * used. A fetched one passes through checkReleaseManifest, which verifies the signature over the
 * raw bytes before the parser sees them and then compares product, expiry and serial. The highest
 * serial accepted so far lives in release.state in the program folder; a caller reads it for the
 * expectation and records the new one afterwards. The last functions derive server and entry names
 * and tell which local names an update must leave alone.
 */
#include "common/ReleaseManifest.h"

#include "common/ItemFile.h"
#include "common/PathText.h"
#include "common/Signature.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <filesystem>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

Error bad(const std::string& detail)
{
    return makeError(ErrorCode::BadData, "manifest: " + detail);
}

// A JSON number that is a whole number within what a double holds exactly.
std::optional<std::int64_t> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // 9.0e15 lies just below 2^53 (9007199254740992), so each whole number that passes converts to
    // int64 without rounding. 12.5 fails the floor comparison, and the finite test keeps
    // infinities away from the cast.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> utcSeconds(const QString& text)
{
    // Only the one unambiguous form: no local time, no offsets.
    if (text.size() != 20 || !text.endsWith(u'Z')) {
        return std::nullopt;
    }
    // The trailing Z makes Qt read the text as UTC, so the seconds do not depend on the time zone
    // of the machine. The length test has already turned away fractions: "2027-07-01T00:00:00Z"
    // has 20 characters, with ".000" it would have 24.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time.toSecsSinceEpoch();
}

QString utcText(std::int64_t seconds)
{
    // This is the 20-character form that utcSeconds accepts, so an expiry survives writing and
    // reading back.
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
        .toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

QString kindText(FileKind kind)
{
    return kind == FileKind::Program ? u"program"_s : u"data"_s;
}

std::filesystem::path stateFile(const QString& programFolder)
{
    return common::fsPath(QDir(programFolder).filePath(u"release.state"_s));
}

} // namespace

const ManifestFile* ReleaseManifest::find(const QString& name, FileKind kind) const
{
    for (const ManifestFile& file : files) {
        if (file.name == name) {
            // The search ends at the first equal name even when the kind differs. The parser
            // refuses duplicate names, so in a parsed manifest no later entry could match.
            return file.kind == kind ? &file : nullptr;
        }
    }
    return nullptr;
}

Expected<ReleaseManifest> parseReleaseManifest(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return bad("no JSON object");
    }
    const QJsonObject top = document.object();
    ReleaseManifest manifest;
    if (!top.value(u"product"_s).isString() || !top.value(u"version"_s).isString()
        || !top.value(u"expires"_s).isString() || !top.value(u"files"_s).isArray()) {
        return bad("product, version, expires or files missing");
    }
    manifest.product = top.value(u"product"_s).toString();
    manifest.version = top.value(u"version"_s).toString();
    // A missing serial comes back as an undefined value, which wholeNumber refuses, so it needs no
    // test of its own above.
    const auto serial = wholeNumber(top.value(u"serial"_s));
    if (!serial || *serial < 0) {
        return bad("serial is no whole number");
    }
    manifest.serial = *serial;
    const auto expires = utcSeconds(top.value(u"expires"_s).toString());
    if (!expires) {
        return bad("expires is no UTC time");
    }
    manifest.expiresUtcSeconds = *expires;

    QSet<QString> names;
    for (const QJsonValue entry : top.value(u"files"_s).toArray()) {
        // An entry that is not an object becomes an empty one here and is then refused for its
        // empty name.
        const QJsonObject object = entry.toObject();
        ManifestFile file;
        file.name = object.value(u"name"_s).toString();
        const auto size = wholeNumber(object.value(u"size"_s));
        const QString kind = object.value(u"kind"_s).toString();
        const QByteArray hex = object.value(u"sha256"_s).toString().toLatin1();
        file.sha256 = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so the lengths alone prove little.
        // Encoding the bytes again and comparing catches it: a text with a stray "g" can never
        // equal its own re-encoding. Upper-case digits are accepted, since the comparison is made
        // in lower case.
        if (file.name.isEmpty() || !size || *size < 0 || hex.size() != 64
            || file.sha256.size() != Sha256::kBytes || file.sha256.toHex() != hex.toLower()) {
            return bad("a file without name, size or 64-digit hash");
        }
        file.size = *size;
        // Data is the default kind of ManifestFile, so only a program sets the field, and a
        // version given for a data file is ignored.
        if (kind == u"program"_s) {
            file.kind = FileKind::Program;
            file.version = object.value(u"version"_s).toString();
            if (file.version.isEmpty()) {
                return bad("a program without version");
            }
        } else if (kind != u"data"_s) {
            return bad("unknown kind");
        }
        if (names.contains(file.name)) {
            return bad("a name listed twice");
        }
        // The name must go into the set before the entry is moved, because the move may leave
        // file.name empty.
        names.insert(file.name);
        manifest.files.push_back(std::move(file));
    }
    return manifest;
}

QByteArray releaseManifestText(const ReleaseManifest& manifest)
{
    QJsonArray files;
    for (const ManifestFile& file : manifest.files) {
        // JSON numbers are doubles here, so sizes and serials keep their exact value only up to
        // the limit that wholeNumber enforces on reading.
        QJsonObject object{{u"name"_s, file.name},
                           {u"size"_s, static_cast<double>(file.size)},
                           {u"sha256"_s, QString::fromLatin1(file.sha256.toHex())},
                           {u"kind"_s, kindText(file.kind)}};
        if (file.kind == FileKind::Program) {
            object.insert(u"version"_s, file.version);
        }
        files.append(object);
    }
    const QJsonObject top{{u"product"_s, manifest.product},
                          {u"version"_s, manifest.version},
                          {u"serial"_s, static_cast<double>(manifest.serial)},
                          {u"expires"_s, utcText(manifest.expiresUtcSeconds)},
                          {u"files"_s, files}};
    // QJsonObject orders its keys itself, so the text does not follow the insertion order above. A
    // signature has to be made over exactly these bytes; indenting them differently afterwards
    // would break it.
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ManifestCheck checkReleaseManifest(QByteArrayView bytes,
                                   QByteArrayView signature,
                                   const ManifestExpectation& expected)
{
    ManifestCheck check;
    const Expected<QByteArray> key = decodePublicKey(expected.publicKeyBase64);
    // An unusable key and a signature that does not match end in the same verdict, and unsigned
    // bytes never reach the JSON parser.
    if (!key || !verifyDetached(bytes, signature, *key)) {
        check.verdict = ManifestVerdict::BadSignature;
        return check;
    }
    Expected<ReleaseManifest> manifest = parseReleaseManifest(bytes);
    if (!manifest) {
        check.verdict = ManifestVerdict::BadData;
    } else if (manifest->product != expected.product) {
        check.verdict = ManifestVerdict::OtherProduct;
    } else if (expected.checkExpiry && manifest->expiresUtcSeconds <= expected.nowUtcSeconds) {
        check.verdict = ManifestVerdict::Expired;
    } else if (manifest->serial < expected.lowestSerial) {
        check.verdict = ManifestVerdict::OlderSerial;
    } else {
        check.verdict = ManifestVerdict::Accepted;
        check.manifest = std::move(*manifest);
    }
    return check;
}

std::int64_t readAcceptedSerial(const QString& programFolder)
{
    const Expected<std::string> text = readFileBytes(stateFile(programFolder));
    if (!text) {
        return 0;
    }
    std::int64_t serial = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    // from_chars has to stop exactly at the end, so the newline that recordAcceptedSerial writes
    // is cut off first. "42\n" gives 42, while "42x", " 42" and a number too large for int64 give
    // 0.
    while (end > begin && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ')) {
        --end;
    }
    const auto [stop, error] = std::from_chars(begin, end, serial);
    return error == std::errc() && stop == end && serial > 0 ? serial : 0;
}

Expected<void> recordAcceptedSerial(const QString& programFolder, std::int64_t serial)
{
    // An equal or lower serial counts as success without a write, so the recorded value does not
    // go down.
    if (serial <= readAcceptedSerial(programFolder)) {
        return {};
    }
    return writeFileAtomically(stateFile(programFolder), std::to_string(serial) + "\n");
}

QString manifestServerPath(const QString& product)
{
    return u"/Software/"_s + product.toLower() + u".json"_s;
}

QString programEntryName(const QString& product)
{
    return u"\\"_s + product + u".exe"_s;
}

bool isProtectedName(const QString& name)
{
    QString path = name.toLower();
    path.replace(u'/', u'\\');
    // Lower case, one separator and no empty parts make spellings equal: "\Sub/Tool.EXE" becomes
    // "sub" and "tool.exe".
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Folder names are tested as well as the file name, so anything below a folder called
        // "x.dll" is protected too.
        if (part.endsWith(u".exe"_s) || part.endsWith(u".exe.bak"_s) || part.endsWith(u".dll"_s)
            || part == u"settings.ini"_s) {
            return true;
        }
    }
    // The names below count only directly in the program folder: "\version.txt" is protected,
    // "\docs\version.txt" is not. An empty name has no parts and ends here as well.
    if (parts.size() != 1) {
        return false;
    }
    const QString& file = parts.front();
    return file == u"release.state"_s || file == u"liveupdate.txt"_s || file == u"lastupdate.txt"_s
           || file == u"uso.dat"_s || file == u"version.txt"_s || file.startsWith(u"newversion."_s);
}

} // namespace velmaro::common
