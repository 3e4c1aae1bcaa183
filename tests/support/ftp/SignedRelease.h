#pragma once

#include "common/ReleaseManifest.h"
#include "common/Signature.h"

#include <QByteArray>
#include <QString>

namespace velmaro::test_support {

// A product's release on a test server's folder: serves files under "Software/<product>/" and
// keeps the signed manifest "Software/<product lower case>.json" and its ".sig" in step with
// them, signed with a key pair made for the test. Every change re-signs the manifest at once.
class SignedRelease
{
public:
    // `serverRoot` is the folder the FTP server serves. The paths stay those of `product` when
    // the manifest's product is changed later.
    explicit SignedRelease(QString serverRoot, QString product = QStringLiteral("Velmaro"));

    // The public key as "Settings.ini" holds it (base64).
    QString publicKey() const;
    const common::SigningKeys& keys() const { return m_keys; }

    // Serves `bytes` as `name` (a live-update name such as "\Database.mdb" or "/Velmaro.exe")
    // and lists them in the manifest: kind program for a name ending in ".exe" (with the
    // manifest's version at signing), else data. False when a file cannot be written.
    bool publish(const QString& name, const QByteArray& bytes);
    // Lists `bytes` under `name` and `kind` without serving anything (the server may then serve
    // other bytes under that name).
    bool list(const QString& name, const QByteArray& bytes, common::FileKind kind);
    // Serves other bytes under `name` and leaves the manifest as it is.
    bool serveUnlisted(const QString& name, const QByteArray& bytes);

    // The manifest as it will be signed; change it, then call sign().
    common::ReleaseManifest& manifest() { return m_manifest; }
    // Writes the manifest and its signature (with `secretKey`, default the release's own).
    bool sign();
    bool signWith(const QByteArray& secretKey);

    // Leaves `program` in `programFolder` as the live update does: "newversion.exe" beside the
    // manifest that lists it as the product's program ("newversion.json" and its ".sig"), with
    // `version` (empty: the manifest's).
    bool storeWaitingProgram(const QString& programFolder,
                             const QByteArray& program,
                             const QString& version = QString());

    QString manifestPath() const; // relative to the server root
    QString filePath(const QString& name) const;

private:
    QString m_root;
    QString m_product;
    common::SigningKeys m_keys;
    common::ReleaseManifest m_manifest;
};

} // namespace velmaro::test_support
