#include "common/ReleaseManifest.h"
#include "common/Settings.h"
#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace velmaro::common {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

struct ToolRun
{
    int exitCode = -1;
    QString out;
};

ToolRun signTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromUtf8(VELMARO_SIGN_TOOL), arguments);
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(SignTool, ReleaseStepsGiveFilesTheClientAccepts)
{
    TestProgramFolder folder;
    const QString secret = folder.path(u"release.key"_s);
    const ToolRun keygen = signTool({u"keygen"_s, secret});
    ASSERT_EQ(keygen.exitCode, 0);
    const QString publicKey = keygen.out.trimmed();
    ASSERT_TRUE(decodePublicKey(publicKey)) << publicKey.toStdString();
    EXPECT_EQ(QFile::permissions(secret)
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(keygen.out.contains(QString::fromLatin1(folder.read(u"release.key"_s).trimmed())))
        << "the secret key is never printed";

    const QByteArray before = folder.read(u"release.key"_s);
    EXPECT_EQ(signTool({u"keygen"_s, secret}).exitCode, 1);
    EXPECT_EQ(folder.read(u"release.key"_s), before) << "an existing key is never overwritten";
    EXPECT_EQ(signTool({u"public-key"_s, secret}).out.trimmed(), publicKey);

    ASSERT_TRUE(folder.write(u"Database.mdb"_s, "data"));
    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "MZ"));
    ASSERT_EQ(
        signTool({u"sign"_s, secret, folder.path(u"Database.mdb"_s), folder.path(u"Velmaro.exe"_s)})
            .exitCode,
        0);
    EXPECT_TRUE(verifyFileSignature(folder.path(u"Database.mdb"_s),
                                    folder.path(u"Database.mdb.sig"_s), publicKey));
    EXPECT_TRUE(verifyFileSignature(folder.path(u"Velmaro.exe"_s),
                                    folder.path(u"Velmaro.exe.sig"_s), publicKey));
    EXPECT_EQ(signTool({u"verify"_s, publicKey, folder.path(u"Database.mdb"_s)}).exitCode, 0);

    ASSERT_TRUE(folder.write(u"Velmaro.exe"_s, "MZ changed"));
    const ToolRun tampered = signTool({u"verify"_s, publicKey, folder.path(u"Velmaro.exe"_s)});
    EXPECT_EQ(tampered.exitCode, 1);
    EXPECT_TRUE(tampered.out.contains(u"FAILED"_s));
    EXPECT_EQ(signTool({u"sign"_s}).exitCode, 2);
}

// The release steps: a folder of release files gives a signed manifest the client accepts, and
// every new publication gets a higher serial.
TEST(SignTool, ManifestListsTheReleaseFolderWithARisingSerial)
{
    TestProgramFolder folder;
    const QString secret = folder.path(u"release.key"_s);
    const QString publicKey = signTool({u"keygen"_s, secret}).out.trimmed();
    ASSERT_TRUE(folder.writeServer(u"Software/Velmaro/Velmaro.exe"_s, "MZ new"));
    ASSERT_TRUE(folder.writeServer(u"Software/Velmaro/Modelli/Excel/Velmaro.xlsx"_s, "PK"));
    const QString release = folder.serverPath(u"Software/Velmaro"_s);

    const ToolRun first = signTool({u"manifest"_s, secret, release, u"--version"_s, u"1.00.32"_s});
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    const QString manifestFile = folder.serverPath(u"Software/velmaro.json"_s);
    QFile manifest(manifestFile);
    QFile signature(manifestFile + u".sig"_s);
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly) && signature.open(QIODevice::ReadOnly));
    const QByteArray bytes = manifest.readAll();
    ManifestExpectation expected;
    expected.product = u"Velmaro"_s;
    expected.publicKeyBase64 = publicKey;
    expected.nowUtcSeconds = QDateTime::currentSecsSinceEpoch();
    const ManifestCheck check = checkReleaseManifest(bytes, signature.readAll(), expected);
    ASSERT_EQ(check.verdict, ManifestVerdict::Accepted);
    EXPECT_EQ(check.manifest.serial, 1);
    EXPECT_EQ(check.manifest.version, u"1.00.32"_s);
    ASSERT_EQ(check.manifest.files.size(), 2U);
    const ManifestFile* program = check.manifest.find(u"\\Velmaro.exe"_s, FileKind::Program);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->size, 6);
    EXPECT_EQ(program->version, u"1.00.32"_s);
    EXPECT_EQ(program->sha256, *sha256OfFile(folder.serverPath(u"Software/Velmaro/Velmaro.exe"_s)));
    EXPECT_NE(check.manifest.find(u"\\Modelli\\Excel\\Velmaro.xlsx"_s, FileKind::Data), nullptr);
    EXPECT_EQ(signTool({u"check"_s, publicKey, manifestFile}).exitCode, 0);

    // The next publication counts on; a serial given by hand must not go back.
    ASSERT_EQ(signTool({u"manifest"_s, secret, release, u"--version"_s, u"1.00.32"_s}).exitCode, 0);
    manifest.close();
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(parseReleaseManifest(manifest.readAll())->serial, 2);
    EXPECT_EQ(signTool({u"manifest"_s, secret, release, u"--version"_s, u"1.00.32"_s, u"--serial"_s,
                        u"2"_s})
                  .exitCode,
              1);

    // A file changed after signing fails the check; a state file is never listed as data.
    ASSERT_TRUE(folder.writeServer(u"Software/Velmaro/Velmaro.exe"_s, "MZ evil"));
    EXPECT_EQ(signTool({u"check"_s, publicKey, manifestFile}).exitCode, 1);
    EXPECT_EQ(signTool({u"manifest"_s, secret, release, u"--version"_s, u"1.00.33"_s,
                        u"--expires"_s, u"2099-07-01T00:00:00"_s})
                  .exitCode,
              1)
        << "an expiry without Z is no UTC time";
    ASSERT_TRUE(folder.writeServer(u"Software/Velmaro/Settings.ini"_s, "[update]"));
    EXPECT_EQ(signTool({u"manifest"_s, secret, release, u"--version"_s, u"1.00.33"_s}).exitCode, 1);
}

} // namespace
} // namespace velmaro::common

namespace velmaro::common {
namespace {

TEST(PasswordTool, SaysWhereThePasswordComesFromWithoutShowingIt)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kUpdatePasswordVariable), u"pw-not-to-show"_s);
    tool.setProcessEnvironment(env);
    tool.start(QString::fromUtf8(VELMARO_PASSWORD_TOOL), {u"check"_s, u"velmaro"_s});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QByteArray out = tool.readAllStandardOutput() + tool.readAllStandardError();
    EXPECT_TRUE(out.contains("VELMARO_UPDATE_PASSWORD")) << out.constData();
    EXPECT_FALSE(out.contains("pw-not-to-show"));

    // The password is never an argument: a third argument is a usage error.
    tool.start(QString::fromUtf8(VELMARO_PASSWORD_TOOL), {u"set"_s, u"velmaro"_s, u"secret"_s});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 2);
}

} // namespace
} // namespace velmaro::common
