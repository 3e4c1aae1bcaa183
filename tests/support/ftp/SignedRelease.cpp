/*
 * Keeps a release manifest in memory and writes it, signed, into the server folder beside the
 * files it describes. Listing a file hashes its bytes, replaces its entry and signs through
 * signWith(), so the disk follows memory; edits made through manifest() reach the disk at the next
 * signing. storeWaitingProgram() builds on list() and copies the signed pair next to a program.
 */
#include "tests/support/ftp/SignedRelease.h"

#include "common/Download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmaro::test_support {

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // QSaveFile makes no folders, hence mkpath first. It writes to a temporary file and replaces
    // the target at commit(), so a failed write leaves the old file whole.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

QString liveUpdateName(const QString& name)
{
    QString text = name;
    text.replace(u'/', u'\\');
    return text;
}

} // namespace

SignedRelease::SignedRelease(QString serverRoot, QString product)
    : m_root(std::move(serverRoot))
    , m_product(std::move(product))
    , m_keys(common::generateSigningKeys())
{
    m_manifest.product = m_product;
    m_manifest.version = u"1.00.31"_s;
    m_manifest.serial = 1;
    m_manifest.expiresUtcSeconds = 4102444800; // 2100-01-01T00:00:00Z
}

QString SignedRelease::publicKey() const
{
    return QString::fromLatin1(m_keys.publicKey.toBase64());
}

QString SignedRelease::manifestPath() const
{
    // Drops the leading separator: QDir::filePath() returns an absolute path unchanged, which
    // would lose the server root.
    return common::manifestServerPath(m_product).mid(1);
}

QString SignedRelease::filePath(const QString& name) const
{
    // The name brings its own leading separator: "\Database.mdb" becomes
    // "Software/Velmaro/Database.mdb".
    return u"Software/"_s + m_product + QString(name).replace(u'\\', u'/');
}

bool SignedRelease::list(const QString& name, const QByteArray& bytes, common::FileKind kind)
{
    const QString entryName = liveUpdateName(name);
    // Listing a name again replaces its entry, and the new one goes last, which
    // storeWaitingProgram() relies on. Names compare case-sensitively.
    std::erase_if(m_manifest.files,
                  [&](const common::ManifestFile& f) { return f.name == entryName; });
    common::Sha256 hash;
    hash.add(bytes);
    m_manifest.files.push_back({entryName, bytes.size(), hash.finish(), kind, QString()});
    return sign();
}

bool SignedRelease::publish(const QString& name, const QByteArray& bytes)
{
    const bool program = name.endsWith(u".exe"_s, Qt::CaseInsensitive);
    return serveUnlisted(name, bytes)
           && list(name, bytes, program ? common::FileKind::Program : common::FileKind::Data);
}

bool SignedRelease::serveUnlisted(const QString& name, const QByteArray& bytes)
{
    return writeFile(QDir(m_root).filePath(filePath(name)), bytes);
}

bool SignedRelease::storeWaitingProgram(const QString& programFolder,
                                        const QByteArray& program,
                                        const QString& version)
{
    if (!list(common::programEntryName(m_product), program, common::FileKind::Program)) {
        return false;
    }
    // list() has just put the program last. An empty version is filled in by signWith().
    m_manifest.files.back().version = version;
    if (!sign()) {
        return false;
    }
    const QDir folder(programFolder);
    const QDir server(m_root);
    const QString manifest = server.filePath(manifestPath());
    QFile text(manifest);
    QFile signature(manifest + u".sig"_s);
    if (!text.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString stored = folder.filePath(QString::fromUtf16(common::kNewVersionManifestName));
    // The served bytes are copied as they are, so the signature still matches the stored manifest.
    return writeFile(stored, text.readAll()) && writeFile(stored + u".sig"_s, signature.readAll())
           && writeFile(folder.filePath(QString::fromUtf16(common::kNewVersionFileName)), program);
}

bool SignedRelease::sign()
{
    return signWith(m_keys.secretKey);
}

bool SignedRelease::signWith(const QByteArray& secretKey)
{
    // Versions are filled in on a copy, so m_manifest keeps them empty and a later change of the
    // manifest's version reaches those programs at the next signing.
    common::ReleaseManifest signedManifest = m_manifest;
    for (common::ManifestFile& file : signedManifest.files) {
        if (file.kind == common::FileKind::Program && file.version.isEmpty()) {
            file.version = m_manifest.version;
        }
    }
    const QByteArray text = common::releaseManifestText(signedManifest);
    const auto signature = common::signDetached(text, secretKey);
    const QString path = QDir(m_root).filePath(manifestPath());
    return signature && writeFile(path + u".sig"_s, *signature) && writeFile(path, text);
}

} // namespace velmaro::test_support
