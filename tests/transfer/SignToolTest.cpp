#include "common/Settings.h"
#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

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
