// velmaro-sign: the release tool for update signatures.
//   velmaro-sign keygen SECRET_KEY_FILE        makes a key pair, prints the public key for
//                                              "Settings.ini" ([update] public_key)
//   velmaro-sign public-key SECRET_KEY_FILE    prints the public key of a secret key file
//   velmaro-sign sign SECRET_KEY_FILE FILE...  writes FILE.sig beside each FILE
//   velmaro-sign verify PUBLIC_KEY FILE...     checks FILE against FILE.sig (PUBLIC_KEY is the
//                                              base64 text or a file holding it)
// The secret key file holds the 64-byte key as base64, readable by its owner only; the key is
// never printed.

#include "common/Signature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;
using namespace velmaro::common;

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int usage()
{
    print(stderr, u"usage: velmaro-sign keygen SECRET_KEY_FILE\n"
                  "       velmaro-sign public-key SECRET_KEY_FILE\n"
                  "       velmaro-sign sign SECRET_KEY_FILE FILE...\n"
                  "       velmaro-sign verify PUBLIC_KEY FILE..."_s);
    return 2;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

int keygen(const QString& secretFile)
{
    if (QFileInfo::exists(secretFile)) {
        print(stderr, u"velmaro-sign: "_s + secretFile + u" exists; a key is never overwritten"_s);
        return 1;
    }
    const SigningKeys keys = generateSigningKeys();
    QSaveFile out(secretFile);
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(keys.secretKey.toBase64() + '\n') <= 0 || !out.commit()) {
        print(stderr, u"velmaro-sign: cannot write "_s + secretFile);
        return 1;
    }
    print(stdout, base64(keys.publicKey));
    return 0;
}

Expected<QByteArray> readSecretKey(const QString& secretFile)
{
    QFile in(secretFile);
    if (!in.open(QIODevice::ReadOnly)) {
        return makeError(ErrorCode::ReadFailed, "cannot read the secret key file");
    }
    auto decoded = QByteArray::fromBase64Encoding(in.readAll().trimmed(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSecretKeyBytes) {
        return makeError(ErrorCode::BadData, "the file holds no secret key");
    }
    return decoded.decoded;
}

int printPublicKey(const QString& secretFile)
{
    auto secret = readSecretKey(secretFile);
    auto publicKey = secret ? publicKeyOfSecretKey(*secret) : Expected<QByteArray>(secret.error());
    if (!publicKey) {
        print(stderr, u"velmaro-sign: "_s + QString::fromStdString(publicKey.error().detail));
        return 1;
    }
    print(stdout, base64(*publicKey));
    return 0;
}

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

int verify(const QString& publicKeyArgument, const QStringList& files)
{
    QString publicKey = publicKeyArgument;
    if (QFileInfo(publicKeyArgument).isFile()) {
        QFile in(publicKeyArgument);
        if (in.open(QIODevice::ReadOnly)) {
            publicKey = QString::fromLatin1(in.readAll()).trimmed();
        }
    }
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

} // namespace

int main(int argc, char** argv)
{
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
    return usage();
}
