#include "velmaro/update/UpdateClient.h"

#include "common/ItemFile.h"
#include "common/ProcessLauncher.h"
#include "common/UsageStats.h"
#include "transfer/Inet.h"
#include "velmaro/update/VersionCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace velmaro::update {

using namespace Qt::StringLiterals;
using transfer::Inet;

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Paths are built with "/"; Qt turns them into the platform's form.
QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

} // namespace

UpdateClient::UpdateClient(UpdateEnvironment environment,
                           UpdateUi& ui,
                           common::ProcessLauncher& launcher,
                           QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_ui(ui)
    , m_launcher(launcher)
    , m_inet1(new Inet(this))
    , m_inet3(new Inet(this))
    , m_inet6(new Inet(this))
{
    connect(m_inet1, &Inet::stateChanged, this, &UpdateClient::onInet1);
    connect(m_inet3, &Inet::stateChanged, this, &UpdateClient::onInet3);
    connect(m_inet6, &Inet::stateChanged, this, &UpdateClient::onInet6);
}

UpdateClient::~UpdateClient() = default;

QString UpdateClient::versionWorkFile() const
{
    return joined(m_env.workFolder, u"velmaro.txt"_s);
}

QString UpdateClient::tempFile() const
{
    return joined(m_env.workFolder, u"velmaro.tmp"_s);
}

QString UpdateClient::tempSignatureFile() const
{
    return joined(m_env.workFolder, u"velmaro.tmp.sig"_s);
}

void UpdateClient::setText(const QString& text, bool paintNow)
{
    m_lastText = text;
    m_ui.setDownloadText(text, paintNow);
}

void UpdateClient::ControlliInternet()
{
    // A new check would rebuild the pending list under a running chain: it is dropped instead.
    if (m_liveUpdateRunning || m_inet1->isBusy()) {
        return;
    }
    QFile::remove(versionWorkFile());
    (void)m_inet1->get(m_env.server, u"/Software/velmaro.txt"_s, versionWorkFile());
}

void UpdateClient::onInet1(int state)
{
    if (state != Inet::kResponseCompleted) {
        return;
    }
    // Read once: the bytes parsed are the bytes kept as lastupdate.txt.
    const auto bytes = common::readFileBytes(fsPath(versionWorkFile()));
    const auto versionFile = bytes ? parseVersionFile(*bytes) : bytes.error();
    if (!versionFile) {
        // Unreadable or too short: treated as a failed check, lastupdate.txt keeps its content.
        QFile::remove(versionWorkFile());
        return;
    }
    (void)common::writeFileAtomically(fsPath(joined(m_env.programFolder, u"lastupdate.txt"_s)),
                                      *bytes);
    QFile::remove(versionWorkFile());

    m_newVersionDeclined = 0;
    if (isNewerVersion(versionFile->label, m_env.ownVersion.toStdString())) {
        const QString text = downloadQuestionText(textOfBytes(versionFile->label),
                                                  textOfBytes(versionFile->description));
        if (m_ui.askYesNo(downloadQuestionTitle(), text)) {
            const QString downloader =
                QDir::toNativeSeparators(joined(m_env.programFolder, u"Downloader.exe"_s));
            if (m_launcher.startDetached(downloader, {u"Velmaro"_s})) {
                m_ui.endWithoutShutDown();
                return;
            }
            // Downloader could not start: the new version is fetched in the background instead.
        }
        m_newVersionDeclined = -1;
    }
    StartLiveUpdate();
}

void UpdateClient::StartLiveUpdate()
{
    const QString recordFile = joined(m_env.programFolder, u"liveupdate.txt"_s);
    auto record = readLocalRecord(fsPath(recordFile));
    if (!record) {
        (void)common::writeFileAtomically(fsPath(recordFile), std::string_view());
        record.emplace();
    }

    m_pending.clear();
    m_pendingTargets.clear();
    m_currentFile = 0;
    for (const FileStamp& entry :
         readServerList(fsPath(joined(m_env.programFolder, u"lastupdate.txt"_s)))) {
        // An entry the record cannot hold would be fetched again at every check.
        if (isCurrent(*record, entry) || !isRecordable(entry)) {
            continue;
        }
        // A name that could leave the program folder is never fetched nor recorded.
        auto target = confinedTarget(m_env.programFolder, entry.name);
        if (!target) {
            continue;
        }
        if (m_pending.size()
            >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
            break;
        }
        m_pending.push_back(entry);
        m_pendingTargets.push_back(*target);
    }

    if (m_pending.empty()) {
        if (m_newVersionDeclined == -1) {
            setText(newVersionDownloadText(), false);
            sendNewVersion();
        } else {
            setText(allCurrentText(), false);
        }
        return;
    }
    setText(filesFoundText(PendingCount()), false);
    m_currentFile = 1;
    QFile::remove(tempFile());
    sendDataFile();
}

void UpdateClient::sendDataFile()
{
    const FileStamp& entry = m_pending[static_cast<std::size_t>(m_currentFile - 1)];
    m_dataPhase = Phase::File;
    m_liveUpdateRunning = true;
    if (!m_inet3->get(m_env.server, serverPathOfName(entry.name), tempFile())) {
        stopChain();
    }
}

void UpdateClient::onInet3(int state)
{
    if (m_dataPhase == Phase::Idle
        || (state != Inet::kResponseCompleted && state != Inet::kError)) {
        return;
    }
    if (m_dataPhase == Phase::File) {
        if (state == Inet::kError) {
            stopChain(); // the file stays pending for the next check
            return;
        }
        if (m_env.publicKey.isEmpty()) {
            finishDataFile(false);
            return;
        }
        const FileStamp& entry = m_pending[static_cast<std::size_t>(m_currentFile - 1)];
        m_dataPhase = Phase::Signature;
        QFile::remove(tempSignatureFile());
        if (!m_inet3->get(m_env.server, serverPathOfName(entry.name) + u".sig"_s,
                          tempSignatureFile())) {
            stopChain();
        }
        return;
    }
    // The signature: a missing one counts as a bad one, any other failure stops the chain.
    if (state == Inet::kError) {
        if (m_inet3->lastError().code == common::ErrorCode::NotFound) {
            finishDataFile(false);
        } else {
            QFile::remove(tempFile());
            stopChain();
        }
        return;
    }
    finishDataFile(true);
}

void UpdateClient::finishDataFile(bool hasSignature)
{
    m_dataPhase = Phase::Idle;
    const std::size_t i = static_cast<std::size_t>(m_currentFile - 1);
    const FileStamp entry = m_pending[i];
    qint64 bytes = 0;
    const InstallOutcome outcome =
        hasSignature ? installVerified(tempFile(), tempSignatureFile(), m_env.publicKey,
                                       m_pendingTargets[i], &bytes)
                     : InstallOutcome::BadSignature;
    QFile::remove(tempSignatureFile());
    if (outcome == InstallOutcome::BadSignature) {
        // Unverified content is never left where it could be taken for a fetched file.
        QFile::remove(tempFile());
        setText(discardedSignatureText(), true);
    } else if (outcome == InstallOutcome::NotReplaced) {
        setText(discardedOpenText(), true);
    } else {
        m_ui.usageStats().countDownload(bytes);
        QFile::remove(tempFile());
        const QString recordFile = joined(m_env.programFolder, u"liveupdate.txt"_s);
        std::vector<FileStamp> record =
            readLocalRecord(fsPath(recordFile)).value_or(std::vector<FileStamp>());
        recordInstalled(record, entry);
        // A record that cannot be written leaves the file pending again at the next check.
        (void)common::writeFileAtomically(fsPath(recordFile), localRecordText(record));
    }
    setText(fileDoneText(m_currentFile, PendingCount(), entry.name), true);
    nextDataFile();
}

void UpdateClient::nextDataFile()
{
    ++m_currentFile;
    if (m_currentFile <= PendingCount()) {
        sendDataFile();
        return;
    }
    if (m_newVersionDeclined == -1) {
        sendNewVersion();
        return;
    }
    m_liveUpdateRunning = false;
    setText(allDoneText(), false);
}

void UpdateClient::sendNewVersion()
{
    m_exePhase = Phase::File;
    m_liveUpdateRunning = true;
    if (!m_inet6->get(m_env.server, u"/Software/Velmaro/Velmaro.exe"_s, tempFile())) {
        stopChain();
    }
}

void UpdateClient::onInet6(int state)
{
    if (m_exePhase == Phase::Idle || (state != Inet::kResponseCompleted && state != Inet::kError)) {
        return;
    }
    if (state == Inet::kError) {
        if (m_exePhase == Phase::Signature) {
            QFile::remove(tempFile()); // never kept without its signature
        }
        stopChain(); // nothing reaches the program folder
        return;
    }
    if (m_exePhase == Phase::File) {
        if (m_env.publicKey.isEmpty()) {
            QFile::remove(tempFile());
            stopChain();
            return;
        }
        m_exePhase = Phase::Signature;
        QFile::remove(tempSignatureFile());
        if (!m_inet6->get(m_env.server, u"/Software/Velmaro/Velmaro.exe.sig"_s,
                          tempSignatureFile())) {
            stopChain();
        }
        return;
    }
    finishNewVersion();
}

void UpdateClient::finishNewVersion()
{
    const QString target = joined(m_env.programFolder, u"newversion.exe"_s);
    const InstallOutcome outcome =
        installVerified(tempFile(), tempSignatureFile(), m_env.publicKey, target);
    QFile::remove(tempSignatureFile());
    if (outcome == InstallOutcome::BadSignature) {
        // An executable that does not verify is never written into the program folder.
        QFile::remove(tempFile());
        stopChain();
        return;
    }
    if (outcome == InstallOutcome::NotReplaced) {
        QFile::remove(target); // no older copy is left in its place either
    }
    setText(allDoneText(), false);
    m_ui.usageStats().countDownload(QFileInfo(tempFile()).size());
    QFile::remove(tempFile());
    stopChain();
}

void UpdateClient::stopChain()
{
    m_dataPhase = Phase::Idle;
    m_exePhase = Phase::Idle;
    m_liveUpdateRunning = false;
}

} // namespace velmaro::update
