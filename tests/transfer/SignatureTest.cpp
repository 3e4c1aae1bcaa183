#include "common/Signature.h"

#include "tests/support/folders/TestProgramFolder.h"

#include <gtest/gtest.h>

namespace velmaro::common {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

TEST(Signature, SignedFileVerifiesAndAnyChangeFails)
{
    TestProgramFolder folder;
    const SigningKeys keys = generateSigningKeys();
    const SigningKeys other = generateSigningKeys();
    const QByteArray content("\"1.00.32\",\"nuovi dati\"\r\n\"\\Database.mdb\",\"2014-01-01\"\r\n");
    ASSERT_TRUE(folder.write(u"f.bin"_s, content));
    ASSERT_TRUE(signFile(folder.path(u"f.bin"_s), folder.path(u"f.bin.sig"_s), keys.secretKey));
    EXPECT_EQ(folder.read(u"f.bin.sig"_s).size(), kSignatureBytes);
    EXPECT_TRUE(verifyFileSignature(folder.path(u"f.bin"_s), folder.path(u"f.bin.sig"_s),
                                    base64(keys.publicKey)));

    struct Case
    {
        const char* why;
        QByteArray file;
        QByteArray signature; // empty: no signature file
        QString key;
        ErrorCode code;
    };
    QByteArray flipped = content;
    flipped[5] = static_cast<char>(flipped[5] ^ 1);
    const QByteArray good = folder.read(u"f.bin.sig"_s);
    const Case cases[] = {
        {"one bit changed", flipped, good, base64(keys.publicKey), ErrorCode::Verification},
        {"truncated", content.left(content.size() - 1), good, base64(keys.publicKey),
         ErrorCode::Verification},
        {"another key", content, good, base64(other.publicKey), ErrorCode::Verification},
        {"short signature file", content, good.left(63), base64(keys.publicKey),
         ErrorCode::Verification},
        {"long signature file", content, good + "x", base64(keys.publicKey),
         ErrorCode::Verification},
        {"no signature file", content, QByteArray(), base64(keys.publicKey), ErrorCode::NotFound},
        {"no key configured", content, good, QString(), ErrorCode::InvalidArgument},
        {"a key that is no key", content, good, u"not base64!"_s, ErrorCode::InvalidArgument},
        {"a key of the wrong length", content, good, base64(keys.publicKey.left(31)),
         ErrorCode::InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestProgramFolder f;
        ASSERT_TRUE(f.write(u"x"_s, c.file));
        if (!c.signature.isEmpty()) {
            ASSERT_TRUE(f.write(u"x.sig"_s, c.signature));
        }
        const auto checked = verifyFileSignature(f.path(u"x"_s), f.path(u"x.sig"_s), c.key);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().code, c.code) << checked.error().detail;
    }
}

TEST(Signature, EmptyFileCanBeSignedAndChecked)
{
    TestProgramFolder folder;
    const SigningKeys keys = generateSigningKeys();
    ASSERT_TRUE(folder.write(u"empty"_s, QByteArray()));
    ASSERT_TRUE(signFile(folder.path(u"empty"_s), folder.path(u"empty.sig"_s), keys.secretKey));
    EXPECT_TRUE(verifyFileSignature(folder.path(u"empty"_s), folder.path(u"empty.sig"_s),
                                    base64(keys.publicKey)));
}

TEST(Signature, DetachedSignatureIsLibsodiumsOwn)
{
    const SigningKeys keys = generateSigningKeys();
    ASSERT_EQ(keys.publicKey.size(), kPublicKeyBytes);
    ASSERT_EQ(keys.secretKey.size(), kSecretKeyBytes);
    auto signature = signDetached("data", keys.secretKey);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(verifyDetached("data", *signature, keys.publicKey));
    EXPECT_FALSE(verifyDetached("Data", *signature, keys.publicKey));
    EXPECT_FALSE(signDetached("data", keys.publicKey)); // a public key is no secret key
    auto decoded = decodePublicKey(u"  "_s + base64(keys.publicKey) + u"\n"_s);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, keys.publicKey);
}

} // namespace
} // namespace velmaro::common
