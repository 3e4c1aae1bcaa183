#include "common/Settings.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/folders/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <utility>

namespace velmaro::common {
namespace {

using namespace Qt::StringLiterals;
using test_support::TestProgramFolder;

TEST(Settings, MissingKeysGetTheirDefaultsAndUnknownKeysStay)
{
    TestProgramFolder folder;
    ASSERT_TRUE(
        folder.write(u"Settings.ini"_s, "[update]\nuser=corvanti\nmirror=keep me\n[other]\nx=1\n"));

    const Settings settings = Settings::load(folder.programFolder());
    EXPECT_EQ(settings.updateUser(), u"corvanti"_s);
    EXPECT_EQ(settings.updateUrl(), Settings::defaultUpdateUrl());
    EXPECT_EQ(settings.updateTls(), TlsMode::WhenOffered);
    EXPECT_EQ(settings.makerWeb(), Settings::defaultMakerWeb());
    EXPECT_EQ(settings.publicKey(), QString());

    QSettings ini(folder.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(u"update/url"_s).toString(), Settings::defaultUpdateUrl());
    EXPECT_EQ(ini.value(u"update/tls"_s).toString(), u"when-offered"_s);
    EXPECT_TRUE(ini.contains(u"update/public_key"_s));
    EXPECT_EQ(ini.value(u"update/mirror"_s).toString(), u"keep me"_s);
    EXPECT_EQ(ini.value(u"other/x"_s).toString(), u"1"_s);
    // The password has no key at all: it lives in the keychain or the environment.
    for (const QString& key : ini.allKeys()) {
        EXPECT_FALSE(key.contains(u"pass"_s, Qt::CaseInsensitive)) << key.toStdString();
    }
}

TEST(Settings, WorkFolderSettingWins)
{
    TestProgramFolder folder; // writes paths/work
    const Settings settings = Settings::load(folder.programFolder());
    EXPECT_EQ(settings.workFolder(), folder.workFolder());
    folder.setSetting(u"paths/work"_s, QString());
    EXPECT_FALSE(Settings::load(folder.programFolder()).workFolder().isEmpty());
}

// Downloads into the program folder itself could land on an installed file.
TEST(Settings, WorkFolderEqualToTheProgramFolderIsRefusedForDownloads)
{
    TestProgramFolder folder;
    EXPECT_EQ(Settings::load(folder.programFolder()).downloadWorkFolder(folder.programFolder()),
              folder.workFolder());
    for (const QString& same : {folder.programFolder(), folder.programFolder() + u"/"_s,
                                folder.programFolder() + u"/sub/.."_s}) {
        SCOPED_TRACE(same.toStdString());
        folder.setSetting(u"paths/work"_s, same);
        const QString used =
            Settings::load(folder.programFolder()).downloadWorkFolder(folder.programFolder());
        EXPECT_NE(QDir::cleanPath(used), QDir::cleanPath(folder.programFolder()));
        EXPECT_FALSE(used.isEmpty());
    }
}

TEST(Settings, MinimumRateHasADefaultAndRefusesNonsense)
{
    TestProgramFolder folder;
    EXPECT_EQ(Settings::load(folder.programFolder()).minimumRate(), 8000);
    QSettings ini(folder.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(u"update/min_rate"_s).toString(), u"8000"_s);
    for (const auto& [text, rate] : {std::pair{u"20000"_s, 20000}, std::pair{u"0"_s, 8000},
                                     std::pair{u"-5"_s, 8000}, std::pair{u"fast"_s, 8000}}) {
        SCOPED_TRACE(text.toStdString());
        folder.setSetting(u"update/min_rate"_s, text);
        EXPECT_EQ(Settings::load(folder.programFolder()).minimumRate(), rate);
    }
}

TEST(Settings, SiteDatumIsEd50UnlessTheFileSaysWgs84)
{
    TestProgramFolder folder;
    EXPECT_EQ(Settings::load(folder.programFolder()).siteDatum(), u"ED50"_s);
    EXPECT_EQ(QSettings(folder.settingsFile(), QSettings::IniFormat).value(u"site/datum"_s),
              u"ED50"_s); // the default is written for the user to see
    ASSERT_TRUE(Settings::storeSiteDatum(folder.programFolder(), u"WGS84"_s));
    EXPECT_EQ(Settings::load(folder.programFolder()).siteDatum(), u"WGS84"_s);
    folder.setSetting(u"site/datum"_s, u"wgs84"_s); // not a value of the key: the default
    EXPECT_EQ(Settings::load(folder.programFolder()).siteDatum(), u"ED50"_s);
    EXPECT_EQ(Settings::load(folder.programFolder()).updateUrl(), Settings::defaultUpdateUrl());

    TestProgramFolder unwritable;
    ASSERT_TRUE(QFile::remove(unwritable.settingsFile()));
    ASSERT_TRUE(unwritable.makeFolder(u"Settings.ini"_s));
    EXPECT_FALSE(Settings::storeSiteDatum(unwritable.programFolder(), u"WGS84"_s));
}

TEST(Settings, UnreadableFileGivesDefaultsInMemory)
{
    TestProgramFolder folder;
    ASSERT_TRUE(QFile::remove(folder.settingsFile()));
    ASSERT_TRUE(folder.makeFolder(u"Settings.ini"_s)); // a folder where the file should be
    const Settings settings = Settings::load(folder.programFolder());
    EXPECT_EQ(settings.updateUrl(), Settings::defaultUpdateUrl());
    EXPECT_TRUE(settings.updateServer().isValid());
}

TEST(Settings, ServerAddressFromTheUrl)
{
    struct Case
    {
        QString url;
        QString user;
        bool valid;
        QString scheme;
        QString host;
        int port;
        QString expectedUser;
        const char* why;
    };
    const Case cases[] = {
        {u"ftp://updates.example.it:2121"_s, u"velmaro"_s, true, u"ftp"_s, u"updates.example.it"_s,
         2121, u"velmaro"_s, "the plain form"},
        {u"ftp://updates.example.it"_s, u"v"_s, true, u"ftp"_s, u"updates.example.it"_s, 21, u"v"_s,
         "no port: 21"},
        {u"ftps://updates.example.it"_s, u"v"_s, true, u"ftps"_s, u"updates.example.it"_s, 990,
         u"v"_s, "implicit TLS: 990"},
        {u"ftp://anna:secret@host.it:21"_s, QString(), true, u"ftp"_s, u"host.it"_s, 21, u"anna"_s,
         "a user in the text is taken, its password dropped"},
        {u"http://host.it"_s, u"v"_s, false, u"http"_s, u"host.it"_s, 21, u"v"_s,
         "only ftp and ftps"},
        {u"ftp://"_s, u"v"_s, false, u"ftp"_s, QString(), 21, u"v"_s, "no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const UpdateServer server = parseUpdateUrl(c.url, c.user, TlsMode::Required);
        EXPECT_EQ(server.isValid(), c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(server.scheme, c.scheme);
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
        EXPECT_EQ(server.user, c.expectedUser);
        EXPECT_EQ(server.tls, TlsMode::Required);
        EXPECT_FALSE(server.displayText().contains(u"secret"_s));
        EXPECT_FALSE(server.displayText().contains(u"@"_s));
    }
}

TEST(Settings, TlsModeTexts)
{
    EXPECT_EQ(tlsModeFromText(u"required"_s), TlsMode::Required);
    EXPECT_EQ(tlsModeFromText(u" OFF "_s), TlsMode::Off);
    EXPECT_EQ(tlsModeFromText(u"when-offered"_s), TlsMode::WhenOffered);
    EXPECT_EQ(tlsModeFromText(u""_s), TlsMode::WhenOffered);
    EXPECT_EQ(tlsModeFromText(u"maybe"_s), TlsMode::Required); // unknown: fail closed
    EXPECT_EQ(tlsModeFromText(u"requierd"_s), TlsMode::Required);
    for (TlsMode mode : {TlsMode::Required, TlsMode::WhenOffered, TlsMode::Off}) {
        EXPECT_EQ(tlsModeFromText(tlsModeText(mode)), mode);
    }
}

TEST(Settings, PasswordFromTheEnvironmentEvenWhenEmpty)
{
    qputenv(kUpdatePasswordVariable, "from env");
    EXPECT_EQ(readUpdatePassword(u"velmaro"_s), u"from env"_s);
    qputenv(kUpdatePasswordVariable, "");
    EXPECT_EQ(readUpdatePassword(u"velmaro"_s), QString());
    qunsetenv(kUpdatePasswordVariable);
    EXPECT_EQ(readUpdatePassword(QString()), QString()); // anonymous: nothing to look up
}

} // namespace
} // namespace velmaro::common
