#include "common/Download.h"

#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velmaro::common {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

QByteArray sha(const QByteArray& bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.finish();
}

TEST(Download, EachDownloadGetsAPrivateFileOfItsOwn)
{
    TestProgramFolder folder;
    const QString a = createDownloadFile(folder.workFolder(), u"velmaro.txt"_s);
    const QString b = createDownloadFile(folder.workFolder(), u"velmaro.txt"_s);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(u"velmaro.txt."_s));
    EXPECT_TRUE(a.endsWith(u".tmp"_s));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(QFile::permissions(a)
                  & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                     | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    ASSERT_TRUE(folder.write(u"plain.txt"_s, "x"));
    EXPECT_TRUE(createDownloadFile(folder.path(u"plain.txt"_s), u"a"_s).isEmpty());
}

TEST(Download, OnlyTheListedBytesMatchTheirEntry)
{
    const ManifestFile entry{u"\\a.dat"_s, 4, sha("data"), FileKind::Data, QString()};
    EXPECT_TRUE(matchesEntry(4, sha("data"), entry));
    EXPECT_FALSE(matchesEntry(4, sha("date"), entry));
    EXPECT_FALSE(matchesEntry(5, sha("data"), entry));
    EXPECT_FALSE(matchesEntry(4, QByteArray(), entry));
}

TEST(Download, InstallReplacesTheTargetInOneStepOrNotAtAll)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.write(u"Database.mdb"_s, "old"));
    QFile::setPermissions(folder.path(u"Database.mdb"_s), QFileDevice::ReadOwner
                                                              | QFileDevice::WriteOwner
                                                              | QFileDevice::ReadOther);
    const QString download = createDownloadFile(folder.programFolder(), u"Database.mdb"_s);
    ASSERT_TRUE(folder.write(QFileInfo(download).fileName(), "new"));
    const QString target = folder.path(u"Database.mdb"_s);
    ASSERT_TRUE(installDownloadedFile(download, target, replacementPermissions(target, false)));
    EXPECT_EQ(folder.read(u"Database.mdb"_s), "new");
    EXPECT_FALSE(QFile::exists(download));
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::ReadOther);

    // A folder in the target's place stands for a file held open: the download stays for the
    // caller, the target as it was.
    ASSERT_TRUE(folder.makeFolder(u"Locked.dat"_s));
    ASSERT_TRUE(folder.makeFolder(u"Locked.dat/inside"_s));
    const QString second = createDownloadFile(folder.programFolder(), u"Locked.dat"_s);
    const auto failed = installDownloadedFile(second, folder.path(u"Locked.dat"_s),
                                              replacementPermissions(QString(), false));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ErrorCode::WriteFailed);
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(QFileInfo(folder.path(u"Locked.dat"_s)).isDir());

    EXPECT_TRUE(replacementPermissions(QString(), true) & QFileDevice::ExeOwner);
    EXPECT_FALSE(replacementPermissions(QString(), false) & QFileDevice::ExeOwner);
}

TEST(Download, DeadlineIsTheSizeAtTheMinimumRatePlusTheSlack)
{
    EXPECT_EQ(transferDeadlineMs(80000, 8000), 70000); // 10 s at 8 kB/s and a minute
    EXPECT_EQ(transferDeadlineMs(0, 8000), 60000);
    EXPECT_EQ(transferDeadlineMs(1500, 1000, 0), 1500);
    EXPECT_EQ(transferDeadlineMs(100, 0, 0), 100000); // no rate counts as one byte a second
}

TEST(Download, VersionsCompareByTheirFirstSevenCharacters)
{
    EXPECT_TRUE(isOlderVersion(u"1.00.30"_s, u"1.00.31 del 29/06/2013"_s));
    EXPECT_FALSE(isOlderVersion(u"1.00.31 del 01/01/2000"_s, u"1.00.31 del 29/06/2013"_s));
    EXPECT_FALSE(isOlderVersion(u"1.00.4"_s, u"1.00.31"_s)); // text order, as the check has it
    EXPECT_FALSE(isOlderVersion(u"0.1"_s, QString()));       // nothing known is installed
}

} // namespace
} // namespace velmaro::common
