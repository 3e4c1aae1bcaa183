// velmaro-sign: the release tool for update signatures.
//   velmaro-sign keygen SECRET_KEY_FILE        makes a key pair, prints the public key for
//                                              "Settings.ini" ([update] public_key)
//   velmaro-sign public-key SECRET_KEY_FILE    prints the public key of a secret key file
//   velmaro-sign sign SECRET_KEY_FILE FILE...  writes FILE.sig beside each FILE
//   velmaro-sign verify PUBLIC_KEY FILE...     checks FILE against FILE.sig (PUBLIC_KEY is the
//                                              base64 text or a file holding it)
//   velmaro-sign manifest SECRET_KEY_FILE FOLDER --version V [--serial N] [--product P]
//                [--expires YYYY-MM-DDTHH:MM:SSZ | --days N] [--output DIR]
//                                              writes the release manifest of the files under
//                                              FOLDER (DIR/p.json, default DIR: FOLDER's parent,
//                                              P: FOLDER's name) and its signature p.json.sig
//   velmaro-sign check PUBLIC_KEY MANIFEST [FOLDER]
//                                              checks the manifest's signature and that every
//                                              file it lists lies in FOLDER as listed
// The secret key file holds the 64-byte key as base64, readable by its owner only; the key is
// never printed.

#include "common/ReleaseManifest.h"
#include "common/Signature.h"
#include "common/platform/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <map>
#include <optional>

namespace {

using namespace Qt::StringLiterals;
using namespace velmaro::common;

// Writes one line and adds the line break itself. The UTF-8 bytes are a temporary that lives until
// fputs has returned; keeping the pointer for later would leave it dangling.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// Returns 2, so that callers can end with `return usage()` and scripts can tell a wrong call from
// a failed operation, which gives 1.
int usage()
{
    print(stderr, u"usage: velmaro-sign keygen SECRET_KEY_FILE\n"
                  "       velmaro-sign public-key SECRET_KEY_FILE\n"
                  "       velmaro-sign sign SECRET_KEY_FILE FILE...\n"
                  "       velmaro-sign verify PUBLIC_KEY FILE...\n"
                  "       velmaro-sign manifest SECRET_KEY_FILE FOLDER --version V [--serial N]\n"
                  "                    [--product P] [--expires UTC | --days N] [--output DIR]\n"
                  "       velmaro-sign check PUBLIC_KEY MANIFEST [FOLDER]"_s);
    return 2;
}

// Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Stores the secret key and prints the public one. The public key is printed after the commit, so
// a key that appears on stdout has its secret half on disk.
int keygen(const QString& secretFile)
{
    if (QFileInfo::exists(secretFile)) {
        print(stderr, u"velmaro-sign: "_s + secretFile + u" exists; a key is never overwritten"_s);
        return 1;
    }
    const SigningKeys keys = generateSigningKeys();
    QSaveFile out(secretFile);
    // The order matters: permissions are narrowed to the owner before the key is written.
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure in this
    // chain leaves no half-written key under the final name.
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(keys.secretKey.toBase64() + '\n') <= 0 || !out.commit()) {
        print(stderr, u"velmaro-sign: cannot write "_s + secretFile);
        return 1;
    }
    print(stdout, base64(keys.publicKey));
    return 0;
}

// Returns the decoded key bytes, or an error whose text says what went wrong without quoting the
// file's content.
Expected<QByteArray> readSecretKey(const QString& secretFile)
{
    QFile in(secretFile);
    if (!in.open(QIODevice::ReadOnly)) {
        return makeError(ErrorCode::ReadFailed, "cannot read the secret key file");
    }
    // trimmed() removes the line break that keygen appends. Without the abort option Qt would skip
    // characters that are not base64 and decode a damaged file to something else.
    auto decoded = QByteArray::fromBase64Encoding(in.readAll().trimmed(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // The length is checked as well, because a shorter base64 text, such as a public key, can
    // decode without an error.
    if (!decoded || decoded.decoded.size() != kSecretKeyBytes) {
        return makeError(ErrorCode::BadData, "the file holds no secret key");
    }
    return decoded.decoded;
}

int printPublicKey(const QString& secretFile)
{
    auto secret = readSecretKey(secretFile);
    // Carries a read error over into the result type of the second step, so the one check below
    // covers both; the public key is derived only when the secret could be read.
    auto publicKey = secret ? publicKeyOfSecretKey(*secret) : Expected<QByteArray>(secret.error());
    if (!publicKey) {
        print(stderr, u"velmaro-sign: "_s + QString::fromStdString(publicKey.error().detail));
        return 1;
    }
    print(stdout, base64(*publicKey));
    return 0;
}

// A file that fails does not stop the others; it is reported on stderr and the exit code becomes
// 1. The ".sig" ending is the one verify and checkManifest look for.
int sign(const QString& secretFile, const QStringList& files)
{
    auto secret = readSecretKey(secretFile);
    if (!secret) {
        print(stderr, u"velmaro-sign: "_s + QString::fromStdString(secret.error().detail));
        return 1;
    }
    int failures = 0;
    for (const QString& file : files) {
        const auto signedFile = signFile(file, file + u".sig"_s, *secret);
        if (signedFile) {
            print(stdout, file + u".sig"_s);
        } else {
            print(stderr, u"velmaro-sign: "_s + file + u": "_s
                              + QString::fromStdString(signedFile.error().detail));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// An existing file of that name wins over reading the argument as the key itself. The file's text
// is trimmed, so a final line break does no harm.
QString publicKeyText(const QString& argument)
{
    if (QFileInfo(argument).isFile()) {
        QFile in(argument);
        if (in.open(QIODevice::ReadOnly)) {
            return QString::fromLatin1(in.readAll()).trimmed();
        }
    }
    return argument;
}

// Goes through the whole list even after a failure. Results, good or bad, go to stdout as one line
// per file; the exit code is 1 as soon as one of them failed.
int verify(const QString& publicKeyArgument, const QStringList& files)
{
    const QString publicKey = publicKeyText(publicKeyArgument);
    int failures = 0;
    for (const QString& file : files) {
        const auto checked = verifyFileSignature(file, file + u".sig"_s, publicKey);
        if (checked) {
            print(stdout, file + u": ok"_s);
        } else {
            print(stdout,
                  file + u": FAILED ("_s + QString::fromStdString(checked.error().detail) + u")"_s);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Prints the message and returns 1, so that callers can write `return fail(...)`.
int fail(const QString& text)
{
    print(stderr, u"velmaro-sign: "_s + text);
    return 1;
}

// "--name value" pairs after the positional arguments; nothing when one is unknown or lacks its
// value.
std::optional<std::map<QString, QString>> options(const QStringList& args, const QStringList& known)
{
    std::map<QString, QString> found;
    // Steps by pairs. With "--version 1.2 --days" the third word is known but index 3 is past the
    // end, so the result is nothing. No words at all give an empty map, and of a repeated option
    // the last value stays.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!known.contains(args[i]) || i + 1 >= args.size()) {
            return std::nullopt;
        }
        found[args[i]] = args[i + 1];
    }
    return found;
}

// The live-update name of a file below `folder`: "\" and its relative path, "\" separated.
QString entryName(const QDir& folder, const QString& file)
{
    // For the folder /rel the file /rel/data/a.csv becomes "\data\a.csv". checkManifest undoes
    // this by dropping the first character and turning the separators back; the two must change
    // together.
    return u"\\"_s + folder.relativeFilePath(file).replace(u'/', u'\\');
}

bool isProgramName(const QString& name)
{
    return name.endsWith(u".exe"_s, Qt::CaseInsensitive);
}

// Checks the options, key, folder, serial and expiry first, then lists and hashes the files, and
// writes at the very end. An error before that point leaves an earlier manifest and its signature
// as they were.
int writeManifest(const QString& secretFile, const QString& folderArgument, const QStringList& rest)
{
    const auto given = options(rest, {u"--version"_s, u"--serial"_s, u"--product"_s, u"--expires"_s,
                                      u"--days"_s, u"--output"_s});
    if (!given || !given->contains(u"--version"_s)) {
        return usage();
    }
    // The value given on the command line, or the fallback when the option is absent.
    const auto option = [&](const QString& name, const QString& fallback) {
        const auto found = given->find(name);
        return found == given->end() ? fallback : found->second;
    };
    const auto secret = readSecretKey(secretFile);
    if (!secret) {
        return fail(QString::fromStdString(secret.error().detail));
    }
    const QFileInfo folderInfo(folderArgument);
    if (!folderInfo.isDir()) {
        return fail(folderArgument + u" is no folder"_s);
    }
    const QDir folder(folderInfo.absoluteFilePath());
    ReleaseManifest manifest;
    manifest.product = option(u"--product"_s, folderInfo.fileName());
    manifest.version = option(u"--version"_s, QString());
    // absolutePath() is the parent of FOLDER, so by default the manifest lies beside the folder it
    // describes, where checkManifest looks for it by default.
    const QString output = option(u"--output"_s, folderInfo.absolutePath());
    const QString manifestFile =
        QDir(output).filePath(QFileInfo(manifestServerPath(manifest.product)).fileName());

    // A new publication always gets a higher serial than the manifest it replaces.
    std::int64_t previous = 0;
    // When there is no manifest yet, or it cannot be read or parsed, `previous` stays 0 and the
    // first serial is 1. After serial 7 the default is 8.
    if (QFile old(manifestFile); old.open(QIODevice::ReadOnly)) {
        if (const auto read = parseReleaseManifest(old.readAll())) {
            previous = read->serial;
        }
    }
    bool ok = true;
    manifest.serial = option(u"--serial"_s, QString::number(previous + 1)).toLongLong(&ok);
    // Catches text that is not a number as well as a serial that does not rise: after 7, "--serial
    // 7" is refused.
    if (!ok || manifest.serial <= previous) {
        return fail(u"the serial must be a number above "_s + QString::number(previous));
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // When both are given, --expires decides and --days is not looked at.
    if (given->contains(u"--expires"_s)) {
        const QString text = option(u"--expires"_s, {});
        const QDateTime expires = QDateTime::fromString(text, Qt::ISODate);
        // Only UTC: a local time would mean another instant on every machine.
        if (!text.endsWith(u'Z') || !expires.isValid() || expires.toSecsSinceEpoch() <= now) {
            return fail(u"--expires needs a future UTC time such as 2027-07-01T00:00:00Z"_s);
        }
        manifest.expiresUtcSeconds = expires.toSecsSinceEpoch();
    } else {
        const int days = option(u"--days"_s, u"180"_s).toInt(&ok);
        if (!ok || days <= 0) {
            return fail(u"--days needs a number of days above 0"_s);
        }
        // The cast comes before the multiplication; in 32 bits it would overflow from 24856 days
        // on. The default of 180 days adds 15552000 seconds.
        manifest.expiresUtcSeconds = now + static_cast<qint64>(days) * 86400;
    }

    QStringList files;
    // Hidden files are listed too, since they would otherwise be left out of the manifest without
    // notice.
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    // The iterator's order depends on the file system; sorting gives the same order of entries for
    // the same tree.
    files.sort();
    for (const QString& file : files) {
        ManifestFile entry;
        entry.name = entryName(folder, file);
        entry.size = QFileInfo(file).size();
        const auto hash = sha256OfFile(file);
        if (!hash) {
            return fail(QString::fromStdString(hash.error().detail));
        }
        entry.sha256 = *hash;
        // Programs are tested first, so a name ending in .exe does not reach the protected-name
        // test. Among the other files a protected name stops the whole run instead of being
        // skipped. Only programs get the release version.
        if (isProgramName(entry.name)) {
            entry.kind = FileKind::Program;
            entry.version = manifest.version;
        } else if (isProtectedName(entry.name)) {
            return fail(entry.name + u" can never be a live-update file"_s);
        }
        manifest.files.push_back(entry);
    }

    // The same bytes are signed and written. Building the text a second time for the file could
    // break the signature if a single byte differed.
    const QByteArray text = releaseManifestText(manifest);
    const auto signature = signDetached(text, *secret);
    if (!signature) {
        return fail(QString::fromStdString(signature.error().detail));
    }
    // The signature first: a manifest without its matching signature is never left behind.
    for (const auto& [name, bytes] :
         {std::pair{manifestFile + u".sig"_s, *signature}, std::pair{manifestFile, text}}) {
        // QSaveFile replaces the target at commit; on a failed open or write the temporary file is
        // dropped and the target keeps its old content.
        QSaveFile out(name);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            return fail(u"cannot write "_s + name);
        }
    }
    print(stdout, manifestFile + u" serial "_s + QString::number(manifest.serial) + u", "_s
                      + QString::number(manifest.files.size()) + u" files"_s);
    return 0;
}

// Judges the manifest first and then compares the listed files with the folder. `folder` is passed
// by value because an empty one is filled in below.
int checkManifest(const QString& publicKeyArgument, const QString& manifestFile, QString folder)
{
    QFile in(manifestFile);
    QFile sig(manifestFile + u".sig"_s);
    if (!in.open(QIODevice::ReadOnly) || !sig.open(QIODevice::ReadOnly)) {
        return fail(u"cannot read "_s + manifestFile + u" and its .sig"_s);
    }
    const QByteArray bytes = in.readAll();
    const auto read = parseReleaseManifest(bytes);
    ManifestExpectation expected;
    // The tool has no product name of its own to compare with, so it expects the one the manifest
    // states. The raw bytes, not the parsed form, go into the check, as the signature covers them.
    expected.product = read ? read->product : QString();
    expected.publicKeyBase64 = publicKeyText(publicKeyArgument);
    expected.nowUtcSeconds = QDateTime::currentSecsSinceEpoch();
    const ManifestCheck check = checkReleaseManifest(bytes, sig.readAll(), expected);
    // Stops before the file list is used, so the names and hashes compared below come from an
    // accepted manifest.
    if (check.verdict != ManifestVerdict::Accepted) {
        print(stdout,
              manifestFile + u": FAILED ("_s
                  + (check.verdict == ManifestVerdict::Expired ? u"expired"_s : u"bad signature"_s)
                  + u")"_s);
        return 1;
    }
    // By default the folder named after the product beside the manifest, which matches the default
    // output of writeManifest.
    if (folder.isEmpty()) {
        folder = QFileInfo(manifestFile).dir().filePath(check.manifest.product);
    }
    int failures = 0;
    for (const ManifestFile& file : check.manifest.files) {
        // "\data\a.csv" becomes "data/a.csv"; without mid(1) the path would start with a separator
        // and count as absolute instead of lying in the folder.
        const QString path = QDir(folder).filePath(file.name.mid(1).replace(u'\\', u'/'));
        const auto hash = sha256OfFile(path);
        // A missing or unreadable file has no hash, so the first test is false, the hash is not
        // dereferenced, and the file is reported as FAILED.
        const bool same = hash && *hash == file.sha256 && QFileInfo(path).size() == file.size;
        print(stdout, file.name + (same ? u": ok"_s : u": FAILED"_s));
        failures += same ? 0 : 1;
    }
    print(stdout, manifestFile + u": serial "_s + QString::number(check.manifest.serial)
                      + u", version "_s + check.manifest.version);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Messages go out as UTF-8; the console shows them as such (Windows: its code page is set).
    velmaro::common::platform::useUtf8Console();
    // The application object must exist before arguments() is called; mid(1) then drops the
    // program's own name.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == u"keygen"_s) {
        return keygen(args[1]);
    }
    if (args.size() == 2 && args[0] == u"public-key"_s) {
        return printPublicKey(args[1]);
    }
    if (args.size() >= 3 && args[0] == u"sign"_s) {
        return sign(args[1], args.mid(2));
    }
    if (args.size() >= 3 && args[0] == u"verify"_s) {
        return verify(args[1], args.mid(2));
    }
    // The words after the folder are passed on unread; writeManifest checks them and falls back to
    // the usage text, for instance when --version is missing.
    if (args.size() >= 3 && args[0] == u"manifest"_s) {
        return writeManifest(args[1], args[2], args.mid(3));
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == u"check"_s) {
        // value(3) gives an empty string when no folder was named, which checkManifest takes as a
        // request for its default.
        return checkManifest(args[1], args[2], args.value(3));
    }
    // Reached by an unknown command as well as by a known one with the wrong number of arguments.
    return usage();
}
