#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace velmaro::common {

// How explicit TLS (AUTH TLS on an ftp:// address) is used. An ftps:// address always uses
// implicit TLS, whatever this says.
enum class TlsMode {
    Required,    // refuse to log in unless the server agrees to TLS
    WhenOffered, // use TLS when the server offers it, else go on in the clear
    Off,         // never ask for TLS
};

// The setting text of a mode: "required", "when-offered", "off".
QString tlsModeText(TlsMode mode);
// The mode of a setting text (letter case ignored); an unknown text gives WhenOffered.
TlsMode tlsModeFromText(const QString& text);

// Where and as whom the update server is reached. It carries no password: the transfer
// component asks for it (see readUpdatePassword) only when it logs in to `host`.
struct UpdateServer
{
    QString scheme = QStringLiteral("ftp"); // "ftp" or "ftps" (implicit TLS)
    QString host;
    int port = 21;
    QString user; // empty: anonymous
    TlsMode tls = TlsMode::WhenOffered;
    QString caFile; // PEM file of extra trusted certificates; empty: the system's store only

    // True when the scheme is ftp or ftps, the host is not empty and the port is 1 to 65535.
    bool isValid() const;
    // "scheme://host:port", never with a user or password: safe to show or log.
    QString displayText() const;
};

// Parses an "ftp://host:port" or "ftps://host:port" text. A user name in the text is taken when
// `user` is empty; a password in the text is ignored, since passwords never live in settings.
// A text without a port gets 21 for ftp and 990 for ftps. An unusable text gives an invalid value.
UpdateServer parseUpdateUrl(const QString& url, const QString& user, TlsMode tls);

// The settings of an installation, kept in "Settings.ini" in the program folder and shared by
// the three programs. Keys (INI groups):
//   [update] url, user, tls, public_key, ca_file
//   [maker]  web
//   [paths]  work
//   [site]   datum (ED50 or WGS84: the datum of typed coordinates in the main window)
// Reading writes the default of every missing key back into the file and keeps unknown keys.
// The update password is never read from or written to this file.
class Settings
{
public:
    // The settings of `programFolder` + "/Settings.ini". Never fails: a file that cannot be read
    // or written gives the defaults (and what could be read) in memory.
    static Settings load(const QString& programFolder);

    // The full path of the settings file.
    QString fileName() const { return m_fileName; }

    QString updateUrl() const { return m_updateUrl; }
    QString updateUser() const { return m_updateUser; }
    TlsMode updateTls() const { return m_updateTls; }
    QString caFile() const { return m_caFile; }
    // The Ed25519 public key for update signatures as its base64 text; empty: none configured,
    // and then no fetched file is ever installed.
    QString publicKey() const { return m_publicKey; }
    QString makerWeb() const { return m_makerWeb; }
    // The work folder as written in the file; empty means the platform default.
    QString workFolderSetting() const { return m_workFolder; }
    // [update] min_rate: the lowest transfer rate in bytes per second that an update download
    // may keep up; a download that takes longer than its size at this rate plus a minute ends.
    // A missing, non-numeric or non-positive value gives kDefaultMinimumRate.
    qint64 minimumRate() const { return m_minimumRate; }
    static constexpr qint64 kDefaultMinimumRate = 8000;
    // "WGS84" when [site] datum says so (exactly), else "ED50", the default.
    QString siteDatum() const { return m_siteDatum; }
    // Writes `datum` as [site] datum into `programFolder` + "/Settings.ini", keeping every other
    // key. False when the file cannot be written.
    static bool storeSiteDatum(const QString& programFolder, const QString& datum);

    // The update server built from url, user, tls and ca_file.
    UpdateServer updateServer() const;
    // The work folder to use: the setting when not empty (it may name "c:\temp"), else a per-user
    // folder: "Velmaro\work" under the local application data on Windows, "velmaro/work" under the
    // user's cache location elsewhere. The folder is not created here.
    QString workFolder() const;
    // The work folder for downloads of the programs in `programFolder`: workFolder(), unless that
    // is the program folder itself (a download there could land on an installed file), in which
    // case the platform default.
    QString downloadWorkFolder(const QString& programFolder) const;

    // The default values written for missing keys.
    static QString defaultUpdateUrl();
    static QString defaultUpdateUser();
    static QString defaultMakerWeb();

private:
    QString m_fileName;
    QString m_updateUrl;
    QString m_updateUser;
    TlsMode m_updateTls = TlsMode::WhenOffered;
    QString m_caFile;
    QString m_publicKey;
    QString m_makerWeb;
    QString m_workFolder;
    qint64 m_minimumRate = kDefaultMinimumRate;
    QString m_siteDatum;
};

// Creates `folder` and its missing parents; a folder made here is open to its owner only. True
// when the folder exists afterwards.
bool createWorkFolder(const QString& folder);

// The environment variable that, when set, holds the update password.
inline constexpr char kUpdatePasswordVariable[] = "VELMARO_UPDATE_PASSWORD";
// The keychain service under which the update password is kept, with the user name as account.
inline constexpr char kUpdateKeychainService[] = "Velmaro update";

// Reads VELMARO_UPDATE_PASSWORD once, keeps it in this process's memory for readUpdatePassword
// and removes it from the process environment, so no program started later inherits it. Call it
// first thing in main(), before any thread starts. Does nothing when the variable is not set.
void takeUpdatePasswordFromEnvironment();

// The update password of `user`: the value takeUpdatePasswordFromEnvironment took, else the
// environment variable VELMARO_UPDATE_PASSWORD when it is set (even to an empty text), else the
// system keychain entry of service "Velmaro update" and account `user`; empty when there is none
// (anonymous login). The keychain is asked with a local event loop that ends after
// `keychainTimeout`, so call it on a thread that may block that long (the transfer component calls
// it on its worker thread). Never logs or stores the password.
QString readUpdatePassword(const QString& user,
                           std::chrono::milliseconds keychainTimeout = std::chrono::seconds(5));

// Stores the update password of `user` in the system keychain (for set-up tools). Returns false
// when no keychain is available or it refused. Blocks at most `timeout`.
bool storeUpdatePassword(const QString& user,
                         const QString& password,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace velmaro::common
