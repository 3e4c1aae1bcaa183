#pragma once

#include "common/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace velmaro::common {

// Sizes of Ed25519 keys and detached signatures, in bytes.
inline constexpr qsizetype kPublicKeyBytes = 32;
inline constexpr qsizetype kSecretKeyBytes = 64;
inline constexpr qsizetype kSignatureBytes = 64;

// The 32 raw bytes of a standard base64 public key text (blanks around it ignored).
// InvalidArgument when the text is empty, not base64 or not 32 bytes long.
Expected<QByteArray> decodePublicKey(const QString& base64);

// Checks that `signature` (64 raw bytes) is the Ed25519 detached signature of `data` made with
// the secret key of `publicKey` (32 raw bytes). Verification when it is not; InvalidArgument
// when a size is wrong.
Expected<void>
verifyDetached(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey);

// Checks the whole content of `file` against the signature stored in `signatureFile` (exactly
// 64 raw bytes) and the base64 public key `publicKeyBase64`. Fails with InvalidArgument when no
// usable key is given, NotFound or ReadFailed when a file cannot be read, Verification when the
// signature file has another size or the signature does not match.
Expected<void> verifyFileSignature(const QString& file,
                                   const QString& signatureFile,
                                   const QString& publicKeyBase64);

// The same check for `data` already in memory, so the bytes checked are the bytes a caller then
// installs (a file could change between a check and a later read).
Expected<void> verifyDataSignature(QByteArrayView data,
                                   const QString& signatureFile,
                                   const QString& publicKeyBase64);

// SHA-256 of bytes that arrive in pieces, so a large file is hashed while it is written or read
// without being held in memory. Not thread-safe; one object per stream.
class Sha256
{
public:
    static constexpr qsizetype kBytes = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView data);
    // The 32 raw bytes of the hash of everything added; the stream starts afresh afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The SHA-256 (32 raw bytes) of the whole content of `file`, read in pieces. NotFound or
// ReadFailed when it cannot be read.
Expected<QByteArray> sha256OfFile(const QString& file);

// A fresh Ed25519 key pair: `publicKey` 32 raw bytes, `secretKey` 64 raw bytes.
struct SigningKeys
{
    QByteArray publicKey;
    QByteArray secretKey;
};
SigningKeys generateSigningKeys();

// The 32-byte public key held in an Ed25519 secret key (64 raw bytes); InvalidArgument when the
// key has another size.
Expected<QByteArray> publicKeyOfSecretKey(QByteArrayView secretKey);

// The 64-byte detached signature of `data` with `secretKey` (64 raw bytes); InvalidArgument
// when the key has another size.
Expected<QByteArray> signDetached(QByteArrayView data, QByteArrayView secretKey);

// Writes the detached signature of the whole content of `file` to `signatureFile` (64 raw bytes,
// replaced atomically). Fails with ReadFailed, WriteFailed or InvalidArgument.
Expected<void>
signFile(const QString& file, const QString& signatureFile, QByteArrayView secretKey);

} // namespace velmaro::common
