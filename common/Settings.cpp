/*
 * Loads the settings of an installation from its INI file, works out the server and work folder
 * from them, and handles the update password apart from that file. Settings::load fills in missing
 * keys and returns a plain value object; later changes to the file do not reach objects already
 * loaded. updateServer and the folder methods compute their results from those stored values on
 * each call. The password comes from process memory, then the environment, then the keychain,
 * whose asynchronous jobs runJob turns into blocking calls with a time limit.
 */
#include "common/Settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>
#include <qt6keychain/keychain.h>

#include <optional>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

// QSettings takes the part before the slash as the INI group, so this is the key url under
// [update].
const QString kUrlKey = u"update/url"_s;
const QString kUserKey = u"update/user"_s;
const QString kTlsKey = u"update/tls"_s;
const QString kPublicKeyKey = u"update/public_key"_s;
const QString kCaFileKey = u"update/ca_file"_s;
const QString kWebKey = u"maker/web"_s;
const QString kWorkKey = u"paths/work"_s;
const QString kMinimumRateKey = u"update/min_rate"_s;

// The password taken out of the environment; guarded, since transfers read it on their threads.
struct TakenPassword
{
    QMutex mutex;
    // An empty optional means nothing was taken, while an empty text is a real answer that keeps
    // readUpdatePassword from asking the keychain.
    std::optional<QString> value;
};

TakenPassword& takenPassword()
{
    static TakenPassword taken;
    return taken;
}
const QString kDatumKey = u"site/datum"_s;

// Reads `key`, writing `fallback` into the file first when the key is missing.
QString valueOrDefault(QSettings& ini, const QString& key, const QString& fallback)
{
    // Only a missing key gets the default. A key that is present but empty is returned as empty
    // text, which is how an empty work folder or CA file stays a deliberate choice.
    if (!ini.contains(key)) {
        ini.setValue(key, fallback);
        return fallback;
    }
    return ini.value(key).toString().trimmed();
}

// Starts `job` and waits for its end, or until `timeout`, on a local event loop. The job deletes
// itself when it ends, also after a timeout, so a late answer of the keychain finds it alive.
bool runJob(QKeychain::Job* job, std::chrono::milliseconds timeout, QString* text)
{
    QEventLoop loop;
    bool succeeded = false;
    bool finished = false;
    // The loop is the context object, so the connection ends with it. After a timeout the job may
    // still finish, and the lambda must not then write to locals that are gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        succeeded = done->error() == QKeychain::NoError;
        if (succeeded && text != nullptr) {
            // A write job has no text to hand back; the cast then gives null and the text stays as
            // it was.
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
                *text = read->textData();
            }
        }
        loop.quit();
    });
    // Tied to the loop too, so the timer does nothing once the job has finished and this function
    // has returned.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // If the job ended within start(), quit() came before the loop ran and had no effect; exec()
    // would then wait out the whole timeout.
    if (!finished) {
        loop.exec();
    }
    return succeeded;
}

} // namespace

QString tlsModeText(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Required:
        return u"required"_s;
    case TlsMode::Off:
        return u"off"_s;
    case TlsMode::WhenOffered:
        // Leaves the switch for the return below, so the function has a result on every path.
        break;
    }
    return u"when-offered"_s;
}

TlsMode tlsModeFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"required"_s) {
        return TlsMode::Required;
    }
    if (t == u"off"_s) {
        return TlsMode::Off;
    }
    if (t.isEmpty() || t == u"when-offered"_s) {
        return TlsMode::WhenOffered;
    }
    // A misspelt "required" must not quietly weaken the connection.
    return TlsMode::Required;
}

bool UpdateServer::isValid() const
{
    return (scheme == u"ftp"_s || scheme == u"ftps"_s) && !host.isEmpty() && port > 0
           && port <= 65535;
}

QString UpdateServer::displayText() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    return url.toString();
}

UpdateServer parseUpdateUrl(const QString& url, const QString& user, TlsMode tls)
{
    UpdateServer server;
    server.tls = tls;
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) {
        // The default scheme is "ftp", so it is cleared; together with the empty host this makes
        // isValid() false.
        server.scheme.clear();
        return server;
    }
    server.scheme = parsed.scheme().toLower();
    server.host = parsed.host();
    server.port = parsed.port(server.scheme == u"ftps"_s ? 990 : 21);
    server.user = user.isEmpty() ? parsed.userName() : user;
    return server;
}

Settings Settings::load(const QString& programFolder)
{
    Settings s;
    s.m_fileName = QDir(programFolder).filePath(u"Settings.ini"_s);
    QSettings ini(s.m_fileName, QSettings::IniFormat);
    s.m_updateUrl = valueOrDefault(ini, kUrlKey, defaultUpdateUrl());
    s.m_updateUser = valueOrDefault(ini, kUserKey, defaultUpdateUser());
    s.m_updateTls =
        tlsModeFromText(valueOrDefault(ini, kTlsKey, tlsModeText(TlsMode::WhenOffered)));
    s.m_publicKey = valueOrDefault(ini, kPublicKeyKey, QString());
    s.m_caFile = valueOrDefault(ini, kCaFileKey, QString());
    s.m_makerWeb = valueOrDefault(ini, kWebKey, defaultMakerWeb());
    s.m_workFolder = valueOrDefault(ini, kWorkKey, QString());
    bool numeric = false;
    const qint64 rate = valueOrDefault(ini, kMinimumRateKey, QString::number(kDefaultMinimumRate))
                            .toLongLong(&numeric);
    // "fast", "0" and "-5" all give the default rate, so users of the value may divide by it. The
    // unusable text stays in the file, since only missing keys are written.
    s.m_minimumRate = numeric && rate > 0 ? rate : kDefaultMinimumRate;
    const QString datum = valueOrDefault(ini, kDatumKey, u"ED50"_s);
    // The comparison is exact, so "wgs84" gives ED50.
    s.m_siteDatum = datum == u"WGS84"_s ? datum : u"ED50"_s;
    ini.sync(); // a read-only folder keeps the values in memory only
    return s;
}

bool Settings::storeSiteDatum(const QString& programFolder, const QString& datum)
{
    QSettings ini(QDir(programFolder).filePath(u"Settings.ini"_s), QSettings::IniFormat);
    ini.setValue(kDatumKey, datum);
    // setValue only changes the copy in memory; the status tells whether the file was written only
    // after sync().
    ini.sync();
    return ini.status() == QSettings::NoError;
}

UpdateServer Settings::updateServer() const
{
    UpdateServer server = parseUpdateUrl(m_updateUrl, m_updateUser, m_updateTls);
    // parseUpdateUrl knows nothing of the certificate file, so it is added here.
    server.caFile = m_caFile;
    return server;
}

QString Settings::workFolder() const
{
    if (!m_workFolder.isEmpty()) {
        return QDir::cleanPath(m_workFolder);
    }
#ifdef Q_OS_WIN
    // A folder in the root of C: is writable by every local user: keep downloads per user.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(local.isEmpty() ? QDir::tempPath() : local).filePath(u"Velmaro/work"_s);
#else
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache.isEmpty() ? QDir::tempPath() : cache).filePath(u"velmaro/work"_s);
#endif
}

QString Settings::downloadWorkFolder(const QString& programFolder) const
{
    QString folder = workFolder();
    const QFileInfo work(folder);
    const QFileInfo program(programFolder);
    // The text comparison also works for folders that do not exist yet. The canonical one sees
    // through symbolic links, but it gives an empty path for a missing folder, so without the
    // exists() tests two missing folders would count as the same.
    const bool same =
        QDir::cleanPath(work.absoluteFilePath()) == QDir::cleanPath(program.absoluteFilePath())
        || (work.exists() && program.exists()
            && work.canonicalFilePath() == program.canonicalFilePath());
    if (!same) {
        return folder;
    }
    // Clearing the setting in a copy makes workFolder() take its platform default, and this object
    // stays unchanged.
    Settings defaults = *this;
    defaults.m_workFolder.clear();
    return defaults.workFolder();
}

QString Settings::defaultUpdateUrl()
{
    return u"ftp://updates.example.it:21"_s;
}

QString Settings::defaultUpdateUser()
{
    return u"velmaro"_s;
}

QString Settings::defaultMakerWeb()
{
    return u"www.example.it"_s;
}

bool createWorkFolder(const QString& folder)
{
    // A folder that already exists is accepted as it is, and its permissions are not touched.
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // The work folder receives downloads before they are verified: nobody else may write there.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void takeUpdatePasswordFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(kUpdatePasswordVariable)) {
        return;
    }
    TakenPassword& taken = takenPassword();
    {
        QMutexLocker lock(&taken.mutex);
        // The value has to be copied before the variable is removed below, since it cannot be read
        // afterwards.
        taken.value = qEnvironmentVariable(kUpdatePasswordVariable);
    }
    qunsetenv(kUpdatePasswordVariable);
}

QString readUpdatePassword(const QString& user, std::chrono::milliseconds keychainTimeout)
{
    {
        TakenPassword& taken = takenPassword();
        QMutexLocker lock(&taken.mutex);
        if (taken.value) {
            return *taken.value;
        }
    }
    if (qEnvironmentVariableIsSet(kUpdatePasswordVariable)) {
        return qEnvironmentVariable(kUpdatePasswordVariable);
    }
    // The user name is the keychain account, so without one there is nothing to look up.
    if (user.isEmpty()) {
        return {};
    }
    // Not deleted here: runJob makes the job delete itself when it ends.
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kUpdateKeychainService));
    job->setInsecureFallback(false); // never a clear-text fallback file
    job->setKey(user);
    QString password;
    // A refusal, a missing entry and a timeout all give an empty text, so the caller cannot tell
    // them apart from having no password.
    if (!runJob(job, keychainTimeout, &password)) {
        return {};
    }
    return password;
}

bool storeUpdatePassword(const QString& user,
                         const QString& password,
                         std::chrono::milliseconds timeout)
{
    if (user.isEmpty()) {
        return false;
    }
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kUpdateKeychainService));
    job->setInsecureFallback(false);
    job->setKey(user);
    job->setTextData(password);
    // False can also mean that the time ran out. The job lives on after that, so the password may
    // still be stored later.
    return runJob(job, timeout, nullptr);
}

} // namespace velmaro::common
