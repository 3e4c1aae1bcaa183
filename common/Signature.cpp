/*
 * Signs and verifies data with Ed25519 and hashes it with SHA-256, both through libsodium. The
 * checks for files and for data in memory first load the key and signature with
 * readKeyAndSignature and then meet in verifyDetached, which makes the actual decision. Whole
 * files are mapped for signing and verifying, while sha256OfFile reads them in chunks through the
 * incremental Sha256 class. The signing functions call sodiumReady before they use the library,
 * and failures are returned as Expected errors with a code and a text.
 */
#include "common/Signature.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace velmaro::common {

namespace {

bool sodiumReady()
{
    // sodium_init gives 0 the first time, 1 when the library was already started and -1 on
    // failure, hence the test for not negative. The result is kept, so a failed start is not tried
    // again in this process.
    static const bool ready = sodium_init() >= 0; // thread-safe, idempotent
    return ready;
}

const unsigned char* bytes(QByteArrayView view)
{
    // Nothing is copied: the pointer is good only as long as the bytes behind the view.
    return reinterpret_cast<const unsigned char*>(view.data());
}

// The content of `file`, mapped when it is not empty, so a large executable is not copied.
class MappedFile
{
public:
    explicit MappedFile(const QString& name)
        : m_file(name)
    {}
    ~MappedFile()
    {
        // The map is null when open() failed or the file was empty. The unmapping comes before
        // m_file is destroyed, since members go after this body.
        if (m_map != nullptr) {
            m_file.unmap(m_map);
        }
    }
    // A copy would unmap the same address a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The returned view points into the mapping, so it must not be used after this object is gone.
    // Call it once per object, as QFile refuses to open a file that is already open.
    Expected<QByteArrayView> open()
    {
        if (!m_file.exists()) {
            return makeError(ErrorCode::NotFound,
                             "file not found: " + m_file.fileName().toStdString());
        }
        if (!m_file.open(QIODevice::ReadOnly)) {
            return makeError(ErrorCode::ReadFailed,
                             "cannot open: " + m_file.fileName().toStdString());
        }
        const qint64 size = m_file.size();
        // A length of zero cannot be mapped. Empty content is still a valid message, so it gives
        // an empty view and no error.
        if (size == 0) {
            return QByteArrayView();
        }
        m_map = m_file.map(0, size);
        if (m_map == nullptr) {
            return makeError(ErrorCode::ReadFailed,
                             "cannot map: " + m_file.fileName().toStdString());
        }
        return QByteArrayView(m_map, size);
    }

private:
    QFile m_file;
    uchar* m_map = nullptr;
};

} // namespace

Expected<QByteArray> decodePublicKey(const QString& base64)
{
    const QByteArray text = base64.trimmed().toLatin1();
    if (text.isEmpty()) {
        return makeError(ErrorCode::InvalidArgument, "no public key configured");
    }
    // Without the abort option Qt would skip characters outside the base64 alphabet, and a
    // mistyped key could still decode to something. A proper key of 32 bytes is 44 characters
    // long, including one "=" of padding.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeyBytes) {
        return makeError(ErrorCode::InvalidArgument, "public key is not 32 bytes of base64");
    }
    return decoded.decoded;
}

Expected<void>
verifyDetached(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey)
{
    // libsodium takes both as bare pointers and reads fixed lengths from them, so a shorter buffer
    // would be read past its end.
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes) {
        return makeError(ErrorCode::InvalidArgument, "signature or key of the wrong size");
    }
    if (!sodiumReady()) {
        return makeError(ErrorCode::Verification, "libsodium could not start");
    }
    const int rc =
        crypto_sign_verify_detached(bytes(signature), bytes(data),
                                    static_cast<unsigned long long>(data.size()), bytes(publicKey));
    if (rc != 0) {
        return makeError(ErrorCode::Verification, "signature does not match");
    }
    return {};
}

namespace {

struct KeyAndSignature
{
    QByteArray key;
    QByteArray signature;
};

// The key and the 64 bytes of the signature file, or why they cannot be had.
Expected<KeyAndSignature> readKeyAndSignature(const QString& signatureFile,
                                              const QString& publicKeyBase64)
{
    // The key comes first, so an installation without one gets that answer before any file is
    // touched.
    auto decoded = decodePublicKey(publicKeyBase64);
    if (!decoded) {
        return decoded.error();
    }
    QFile sig(signatureFile);
    if (!sig.exists()) {
        return makeError(ErrorCode::NotFound, "signature file not found");
    }
    if (!sig.open(QIODevice::ReadOnly)) {
        return makeError(ErrorCode::ReadFailed, "cannot open the signature file");
    }
    // One byte more than needed is asked for, so a longer file shows itself without being read
    // whole: a file of 100 bytes gives 65 here and is refused.
    KeyAndSignature found{*decoded, sig.read(kSignatureBytes + 1)};
    if (found.signature.size() != kSignatureBytes) {
        return makeError(ErrorCode::Verification, "signature file is not 64 bytes");
    }
    return found;
}

} // namespace

Expected<void> verifyFileSignature(const QString& file,
                                   const QString& signatureFile,
                                   const QString& publicKeyBase64)
{
    // Done before the content is opened, so a large file is not mapped when there is no usable key
    // or signature.
    const auto ready = readKeyAndSignature(signatureFile, publicKeyBase64);
    if (!ready) {
        return ready.error();
    }
    // Must stay alive until verifyDetached returns, because data points into its mapping.
    MappedFile content(file);
    auto data = content.open();
    if (!data) {
        return data.error();
    }
    return verifyDetached(*data, ready->signature, ready->key);
}

Expected<void> verifyDataSignature(QByteArrayView data,
                                   const QString& signatureFile,
                                   const QString& publicKeyBase64)
{
    const auto ready = readKeyAndSignature(signatureFile, publicKeyBase64);
    if (!ready) {
        return ready.error();
    }
    // The verdict covers the very bytes the caller holds, so they can be used afterwards without
    // being read from disk again.
    return verifyDetached(data, ready->signature, ready->key);
}

struct Sha256::State
{
    crypto_hash_sha256_state hash;
};

Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    (void)sodiumReady();
    // Starts the first digest, so add() may follow construction directly.
    crypto_hash_sha256_init(&m_state->hash);
}

// Defined after State is complete, which the owning pointer needs in order to delete it.
Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView data)
{
    // Only the joined bytes count, not how they are split: adding "ab" and then "c" gives the
    // digest of "abc".
    crypto_hash_sha256_update(&m_state->hash, bytes(data),
                              static_cast<unsigned long long>(data.size()));
}

QByteArray Sha256::finish()
{
    QByteArray digest(kBytes, '\0');
    crypto_hash_sha256_final(&m_state->hash, reinterpret_cast<unsigned char*>(digest.data()));
    // Finalising uses up the state, so a new digest is begun and the object can be used again. A
    // second finish() without add() gives the digest of empty input.
    crypto_hash_sha256_init(&m_state->hash);
    return digest;
}

Expected<QByteArray> sha256OfFile(const QString& file)
{
    QFile in(file);
    if (!in.exists()) {
        return makeError(ErrorCode::NotFound, "file not found: " + file.toStdString());
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return makeError(ErrorCode::ReadFailed, "cannot open: " + file.toStdString());
    }
    Sha256 hash;
    // Memory use stays at 262144 bytes whatever the file size. With full reads, a file of 600000
    // bytes arrives as 262144, 262144 and 75712 bytes, and then 0 ends the loop.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        // A read error must not pass for the end of the file, or the digest of only the first part
        // would be returned as a good one.
        if (got < 0) {
            return makeError(ErrorCode::ReadFailed, "cannot read: " + file.toStdString());
        }
        if (got == 0) {
            break;
        }
        // Only the bytes just read are hashed; the rest of the buffer is uninitialised or left
        // from the chunk before.
        hash.add(QByteArrayView(chunk.constData(), got));
    }
    return hash.finish();
}

SigningKeys generateSigningKeys()
{
    SigningKeys keys;
    // Both buffers get their size first, since libsodium writes fixed lengths through the raw
    // pointers.
    keys.publicKey.resize(kPublicKeyBytes);
    keys.secretKey.resize(kSecretKeyBytes);
    if (sodiumReady()) {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                            reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    }
    return keys;
}

Expected<QByteArray> publicKeyOfSecretKey(QByteArrayView secretKey)
{
    if (secretKey.size() != kSecretKeyBytes) {
        return makeError(ErrorCode::InvalidArgument, "secret key is not 64 bytes");
    }
    if (!sodiumReady()) {
        return makeError(ErrorCode::InvalidArgument, "libsodium could not start");
    }
    QByteArray publicKey(kPublicKeyBytes, '\0');
    // No key generation happens here: libsodium's 64-byte secret key carries the public key in its
    // last 32 bytes.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 bytes(secretKey));
    return publicKey;
}

Expected<QByteArray> signDetached(QByteArrayView data, QByteArrayView secretKey)
{
    if (secretKey.size() != kSecretKeyBytes) {
        return makeError(ErrorCode::InvalidArgument, "secret key is not 64 bytes");
    }
    if (!sodiumReady()) {
        return makeError(ErrorCode::InvalidArgument, "libsodium could not start");
    }
    QByteArray signature(kSignatureBytes, '\0');
    // The null argument is where the length would be returned; it is not needed, as the buffer has
    // the fixed signature size.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytes(data),
                         static_cast<unsigned long long>(data.size()), bytes(secretKey));
    return signature;
}

Expected<void> signFile(const QString& file, const QString& signatureFile, QByteArrayView secretKey)
{
    MappedFile content(file);
    auto data = content.open();
    if (!data) {
        // A missing file is reported as ReadFailed too, with the original text kept as the detail.
        return makeError(ErrorCode::ReadFailed, data.error().detail);
    }
    auto signature = signDetached(*data, secretKey);
    if (!signature) {
        return signature.error();
    }
    // QSaveFile writes to a temporary file, and commit() puts it in place. The conditions run in
    // order, so a short write never reaches commit() and an older signature file stays as it was.
    QSaveFile out(signatureFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(*signature) != kSignatureBytes
        || !out.commit()) {
        return makeError(ErrorCode::WriteFailed, "cannot write the signature file");
    }
    return {};
}

} // namespace velmaro::common
