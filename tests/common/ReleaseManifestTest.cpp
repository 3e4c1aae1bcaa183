#include "common/ReleaseManifest.h"

#include "common/Signature.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <gtest/gtest.h>

namespace velmaro::common {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

constexpr std::int64_t kNow = 1780308000; // 2026-06-01T10:00:00Z

ReleaseManifest sampleManifest()
{
    ReleaseManifest manifest;
    manifest.product = u"Velmaro"_s;
    manifest.version = u"1.00.32"_s;
    manifest.serial = 17;
    manifest.expiresUtcSeconds = 1814400000; // 2027-07-01T00:00:00Z
    manifest.files.push_back({u"\\Modelli\\Excel\\Velmaro.xlsx"_s, 18342, QByteArray(32, '\x11'),
                              FileKind::Data, QString()});
    manifest.files.push_back(
        {u"\\Velmaro.exe"_s, 19876543, QByteArray(32, '\xab'), FileKind::Program, u"1.00.32"_s});
    return manifest;
}

TEST(Sha256, StreamedPiecesGiveTheHashOfTheWhole)
{
    Sha256 hash;
    hash.add("a");
    hash.add("bc");
    const QByteArray abc =
        QByteArray::fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash.finish(), abc);

    TestProgramFolder folder;
    ASSERT_TRUE(folder.write(u"abc.txt"_s, "abc"));
    EXPECT_EQ(*sha256OfFile(folder.path(u"abc.txt"_s)), abc);
    EXPECT_EQ(sha256OfFile(folder.path(u"none.txt"_s)).error().code, ErrorCode::NotFound);
}

TEST(ReleaseManifest, TextReadsBackAsWritten)
{
    const ReleaseManifest manifest = sampleManifest();
    const QByteArray text = releaseManifestText(manifest);
    EXPECT_TRUE(text.contains("\"expires\": \"2027-07-01T00:00:00Z\"")) << text.constData();
    const auto read = parseReleaseManifest(text);
    ASSERT_TRUE(read) << read.error().detail;
    EXPECT_EQ(read->product, manifest.product);
    EXPECT_EQ(read->version, manifest.version);
    EXPECT_EQ(read->serial, manifest.serial);
    EXPECT_EQ(read->expiresUtcSeconds, manifest.expiresUtcSeconds);
    ASSERT_EQ(read->files.size(), 2U);
    EXPECT_EQ(read->files[1].name, u"\\Velmaro.exe"_s);
    EXPECT_EQ(read->files[1].size, 19876543);
    EXPECT_EQ(read->files[1].sha256, QByteArray(32, '\xab'));
    EXPECT_EQ(read->files[1].version, u"1.00.32"_s);
    // A name is found only with the kind it is listed with.
    EXPECT_NE(read->find(u"\\Velmaro.exe"_s, FileKind::Program), nullptr);
    EXPECT_EQ(read->find(u"\\Velmaro.exe"_s, FileKind::Data), nullptr);
    EXPECT_EQ(read->find(u"\\velmaro.exe"_s, FileKind::Program), nullptr);
}

TEST(ReleaseManifest, MalformedManifestsAreBadData)
{
    const QByteArray hash(64, 'a');
    const auto withFile = [&](const QByteArray& file) {
        return "{\"product\":\"Velmaro\",\"version\":\"1.00.32\",\"serial\":3,"
               "\"expires\":\"2027-07-01T00:00:00Z\",\"files\":["
               + file + "]}";
    };
    const struct Case
    {
        const char* label;
        QByteArray json;
    } cases[] = {
        {"no JSON", "not json"},
        {"an array", "[]"},
        {"no serial", "{\"product\":\"V\",\"version\":\"1\",\"expires\":\"2027-07-01T00:00:00Z\","
                      "\"files\":[]}"},
        {"a fractional serial",
         "{\"product\":\"V\",\"version\":\"1\",\"serial\":1.5,\"expires\":\"2027-07-01T00:00:00Z\","
         "\"files\":[]}"},
        // A local time would mean another instant on every machine.
        {"an expiry without Z",
         "{\"product\":\"V\",\"version\":\"1\",\"serial\":1,\"expires\":\"2027-07-01T00:00:00\","
         "\"files\":[]}"},
        {"a short hash", withFile("{\"name\":\"\\\\a\",\"size\":1,\"sha256\":\"abcd\","
                                  "\"kind\":\"data\"}")},
        {"a negative size", withFile("{\"name\":\"\\\\a\",\"size\":-1,\"sha256\":\"" + hash
                                     + "\",\"kind\":\"data\"}")},
        {"an unknown kind", withFile("{\"name\":\"\\\\a\",\"size\":1,\"sha256\":\"" + hash
                                     + "\",\"kind\":\"script\"}")},
        {"a program without version", withFile("{\"name\":\"\\\\a.exe\",\"size\":1,\"sha256\":\""
                                               + hash + "\",\"kind\":\"program\"}")},
        // Two entries of one name would let the client pick the one that suits a server.
        {"a name twice", withFile("{\"name\":\"\\\\a\",\"size\":1,\"sha256\":\"" + hash
                                  + "\",\"kind\":\"data\"},{\"name\":\"\\\\a\",\"size\":2,"
                                    "\"sha256\":\""
                                  + hash + "\",\"kind\":\"data\"}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = parseReleaseManifest(c.json);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, ErrorCode::BadData);
    }
    EXPECT_TRUE(parseReleaseManifest(
        withFile("{\"name\":\"\\\\a\",\"size\":1,\"sha256\":\"" + hash + "\",\"kind\":\"data\"}")));
}

TEST(ReleaseManifest, OnlyASignedCurrentManifestOfTheProductIsAccepted)
{
    const SigningKeys keys = generateSigningKeys();
    const SigningKeys stranger = generateSigningKeys();
    const QByteArray text = releaseManifestText(sampleManifest());
    const QByteArray signature = *signDetached(text, keys.secretKey);
    QByteArray tampered = text;
    tampered.replace("18342", "18343");
    const QByteArray notJson = "signed nonsense";

    ManifestExpectation base;
    base.product = u"Velmaro"_s;
    base.publicKeyBase64 = QString::fromLatin1(keys.publicKey.toBase64());
    base.nowUtcSeconds = kNow;
    base.lowestSerial = 17;

    const struct Case
    {
        const char* label;
        QByteArray bytes;
        QByteArray signature;
        ManifestExpectation expected;
        ManifestVerdict verdict;
    } cases[] = {
        {"signed, same serial as before", text, signature, base, ManifestVerdict::Accepted},
        {"another key", text, *signDetached(text, stranger.secretKey), base,
         ManifestVerdict::BadSignature},
        {"bytes changed after signing", tampered, signature, base, ManifestVerdict::BadSignature},
        {"a short signature", text, signature.left(63), base, ManifestVerdict::BadSignature},
        {"signed but no manifest", notJson, *signDetached(notJson, keys.secretKey), base,
         ManifestVerdict::BadData},
        {"for another product", text, signature,
         [&] {
             ManifestExpectation e = base;
             e.product = u"Kimu"_s;
             return e;
         }(),
         ManifestVerdict::OtherProduct},
        {"expired", text, signature,
         [&] {
             ManifestExpectation e = base;
             e.nowUtcSeconds = 1814400000;
             return e;
         }(),
         ManifestVerdict::Expired},
        {"a stored copy is not checked for expiry", text, signature,
         [&] {
             ManifestExpectation e = base;
             e.nowUtcSeconds = 1814400000;
             e.checkExpiry = false;
             return e;
         }(),
         ManifestVerdict::Accepted},
        {"lower serial than accepted", text, signature,
         [&] {
             ManifestExpectation e = base;
             e.lowestSerial = 18;
             return e;
         }(),
         ManifestVerdict::OlderSerial},
        {"no key configured", text, signature,
         [&] {
             ManifestExpectation e = base;
             e.publicKeyBase64.clear();
             return e;
         }(),
         ManifestVerdict::BadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ManifestCheck check = checkReleaseManifest(c.bytes, c.signature, c.expected);
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.verdict == ManifestVerdict::Accepted) {
            EXPECT_EQ(check.manifest.serial, 17);
        }
    }
}

TEST(ReleaseState, KeepsTheHighestSerialAccepted)
{
    TestProgramFolder folder;
    EXPECT_EQ(readAcceptedSerial(folder.programFolder()), 0);
    ASSERT_TRUE(recordAcceptedSerial(folder.programFolder(), 17));
    EXPECT_EQ(folder.read(u"release.state"_s), "17\n");
    ASSERT_TRUE(recordAcceptedSerial(folder.programFolder(), 5));
    EXPECT_EQ(readAcceptedSerial(folder.programFolder()), 17);
    ASSERT_TRUE(folder.write(u"release.state"_s, "garbage"));
    EXPECT_EQ(readAcceptedSerial(folder.programFolder()), 0);

    TestProgramFolder blocked;
    ASSERT_TRUE(blocked.makeFolder(u"release.state"_s));
    const auto written = recordAcceptedSerial(blocked.programFolder(), 3);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ErrorCode::WriteFailed);
}

TEST(ReleaseManifest, ProtectedNamesAreNeverDataTargets)
{
    const struct Case
    {
        QString name;
        bool isProtected;
    } cases[] = {
        {u"\\Velmaro.exe"_s, true},
        {u"\\Starter.EXE"_s, true},   // letter case does not hide it
        {u"\\Sub\\tool.exe"_s, true}, // nor does a subfolder
        {u"\\Velmaro.exe.bak"_s, true},
        {u"\\Settings.ini"_s, true},
        {u"\\Modelli\\settings.ini"_s, true}, // QSettings could be pointed there later
        {u"\\release.state"_s, true},
        {u"\\liveupdate.txt"_s, true},
        {u"\\LASTUPDATE.TXT"_s, true},
        {u"\\Uso.dat"_s, true},
        {u"\\newversion.exe"_s, true},
        {u"\\newversion.json"_s, true},
        {u"\\Database.mdb"_s, false},
        {u"\\Modelli\\Excel\\Velmaro.xlsx"_s, false},
        {u"\\Dati\\Uso.dat"_s, false}, // only the program folder's own state file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isProtectedName(c.name), c.isProtected);
    }
}

} // namespace
} // namespace velmaro::common
