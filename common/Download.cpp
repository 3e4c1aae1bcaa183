#include "common/Download.h"

#include "common/PathText.h"
#include "common/Signature.h"
#include "common/platform/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

QByteArray readSmallFile(const QString& file, qint64 cap)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return in.read(cap + 1);
}

} // namespace

std::int64_t
transferDeadlineMs(std::int64_t bytes, std::int64_t minimumBytesPerSecond, std::int64_t slackMs)
{
    const std::int64_t rate = std::max<std::int64_t>(1, minimumBytesPerSecond);
    const std::int64_t size = std::max<std::int64_t>(0, bytes);
    return size / rate * 1000 + size % rate * 1000 / rate + slackMs;
}

QString createDownloadFile(const QString& folder, const QString& stem)
{
    QTemporaryFile file(QDir(folder).filePath(stem + u".XXXXXX.tmp"_s));
    file.setAutoRemove(false);
    if (!file.open()) {
        return {};
    }
    file.close();
    return file.fileName();
}

bool matchesEntry(std::int64_t bytes, const QByteArray& sha256, const ManifestFile& entry)
{
    return bytes == entry.size && sha256.size() == Sha256::kBytes && sha256 == entry.sha256;
}

Expected<void> installDownloadedFile(const QString& download,
                                     const QString& target,
                                     QFileDevice::Permissions permissions)
{
    if (!QFile::setPermissions(download, permissions)) {
        return makeError(ErrorCode::WriteFailed, "cannot set the permissions of the download");
    }
    // Renames on the same volume: the target is never missing or half written.
    const Expected<platform::ReplaceWay> replaced =
        platform::replaceFile(fsPath(download), fsPath(target));
    if (!replaced) {
        return makeError(ErrorCode::WriteFailed,
                         "cannot replace " + target.toStdString() + ": " + replaced.error().detail);
    }
    return {};
}

QFileDevice::Permissions replacementPermissions(const QString& target, bool executable)
{
    const QFileInfo existing(target);
    if (existing.isFile()) {
        return existing.permissions();
    }
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable) {
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    }
    return permissions;
}

bool isOlderVersion(const QString& candidate, const QString& installed)
{
    if (installed.isEmpty()) {
        return false;
    }
    // Compared by code unit, as the version check compares its labels.
    return QStringView(candidate).left(7).compare(QStringView(installed).left(7), Qt::CaseSensitive)
           < 0;
}

QString installedVersion(const QString& folder)
{
    const QByteArray text = readSmallFile(QDir(folder).filePath(u"Version.txt"_s), 1024);
    return QString::fromLatin1(text).trimmed();
}

Expected<void> checkWaitingProgram(const QString& folder,
                                   const QString& product,
                                   const QString& publicKeyBase64,
                                   const QString& installed)
{
    const QDir dir(folder);
    const QString manifestFile = dir.filePath(QString::fromUtf16(kNewVersionManifestName));
    const QByteArray bytes = readSmallFile(manifestFile, kSmallFileCap);
    const QByteArray signature = readSmallFile(manifestFile + u".sig"_s, kSignatureBytes);
    ManifestExpectation expected;
    expected.product = product;
    expected.publicKeyBase64 = publicKeyBase64;
    expected.lowestSerial = readAcceptedSerial(folder);
    expected.checkExpiry = false;
    const ManifestCheck check = checkReleaseManifest(bytes, signature, expected);
    if (check.verdict != ManifestVerdict::Accepted) {
        return makeError(ErrorCode::Verification, "no accepted manifest beside the new version");
    }
    const ManifestFile* entry = check.manifest.find(programEntryName(product), FileKind::Program);
    if (entry == nullptr) {
        return makeError(ErrorCode::Verification, "the manifest lists no program of the product");
    }
    const QString program = dir.filePath(QString::fromUtf16(kNewVersionFileName));
    const Expected<QByteArray> hash = sha256OfFile(program);
    if (!hash) {
        return hash.error();
    }
    if (!matchesEntry(QFileInfo(program).size(), *hash, *entry)) {
        return makeError(ErrorCode::Verification, "the new version is not the one listed");
    }
    if (isOlderVersion(entry->version, installed)) {
        return makeError(ErrorCode::Verification, "the new version is older than the installed");
    }
    return {};
}

} // namespace velmaro::common
