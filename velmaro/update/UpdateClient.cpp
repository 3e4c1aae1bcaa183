#include "velmaro/update/UpdateClient.h"

#include "common/Clock.h"
#include "common/Download.h"
#include "common/ItemFile.h"
#include "common/PathText.h"
#include "common/ProcessLauncher.h"
#include "common/Signature.h"
#include "common/UsageStats.h"
#include "transfer/Inet.h"
#include "velmaro/update/VersionCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace velmaro::update {

using namespace Qt::StringLiterals;
using transfer::Inet;

namespace {

constexpr char16_t kProduct[] = u"Velmaro";

using common::fsPath;

// Paths are built with "/"; Qt turns them into the platform's form.
QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// At most `cap` bytes of a small downloaded file, which the transfer has already capped.
QByteArray readSmall(const QString& file, qint64 cap)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return in.read(cap);
}

void removeIfSet(QString& file)
{
    if (!file.isEmpty()) {
        QFile::remove(file);
        file.clear();
    }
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

UpdateClient::~UpdateClient()
{
    // The transfers end first, so no worker writes a download again after it is removed.
    delete m_inet1;
    delete m_inet3;
    delete m_inet6;
    // A download cut short by the end of the run is never left behind.
    for (const QString& file : {m_checkFile, m_dataFile, m_exeFile}) {
        if (!file.isEmpty()) {
            QFile::remove(file);
        }
    }
}

QString UpdateClient::currentDownloadFile() const
{
    if (!m_checkFile.isEmpty()) {
        return m_checkFile;
    }
    return m_dataFile.isEmpty() ? m_exeFile : m_dataFile;
}

transfer::TransferLimits UpdateClient::limitsFor(qint64 bytes) const
{
    return {bytes, common::transferDeadlineMs(bytes, m_env.minimumRate, m_env.deadlineSlackMs)};
}

void UpdateClient::setText(const QString& text, bool paintNow)
{
    m_lastText = text;
    m_ui.setDownloadText(text, paintNow);
}

void UpdateClient::ControlliInternet()
{
    // A new check would rebuild the pending list under a running chain: it is dropped instead.
    if (m_liveUpdateRunning || m_inet1->isBusy() || m_checkPhase != CheckPhase::Idle) {
        return;
    }
    m_checkPhase = CheckPhase::VersionFile;
    if (!fetchCheckFile(u"/Software/velmaro.txt"_s, u"velmaro.txt"_s, common::kSmallFileCap)) {
        endCheck(UpdateOutcome::Unreachable);
    }
}

bool UpdateClient::fetchCheckFile(const QString& remote, const QString& stem, qint64 cap)
{
    m_checkFile = common::createDownloadFile(m_env.workFolder, stem);
    if (m_checkFile.isEmpty()) {
        return false;
    }
    if (!m_inet1->get(m_env.server, remote, m_checkFile, limitsFor(cap))) {
        removeIfSet(m_checkFile);
        return false;
    }
    return true;
}

void UpdateClient::endCheck(UpdateOutcome outcome)
{
    removeIfSet(m_checkFile);
    m_checkPhase = CheckPhase::Idle;
    m_outcome = outcome;
    m_ui.updateEnded(outcome);
}

void UpdateClient::onInet1(int state)
{
    if (m_checkPhase == CheckPhase::Idle
        || (state != Inet::kResponseCompleted && state != Inet::kError)) {
        return;
    }
    if (state == Inet::kError) {
        // A server without a manifest (or one that sends too much) offers nothing signed.
        const common::ErrorCode code = m_inet1->lastError().code;
        if (m_checkPhase != CheckPhase::VersionFile
            && (code == common::ErrorCode::NotFound || code == common::ErrorCode::Verification)) {
            setText(rejectedText(common::ManifestVerdict::BadSignature), false);
            endCheck(UpdateOutcome::Rejected);
        } else {
            endCheck(UpdateOutcome::Unreachable);
        }
        return;
    }
    const QByteArray bytes = readSmall(m_checkFile, common::kSmallFileCap);
    removeIfSet(m_checkFile);
    switch (m_checkPhase) {
    case CheckPhase::VersionFile: {
        // Read once: the bytes parsed are the bytes kept as lastupdate.txt.
        const auto versionFile = parseVersionFile(std::string_view(bytes.data(), bytes.size()));
        if (!versionFile) {
            // Unreadable or too short: treated as a failed check, lastupdate.txt keeps its content.
            endCheck(UpdateOutcome::Unreachable);
            return;
        }
        m_versionBytes = bytes.toStdString();
        m_versionDescription = versionFile->description;
        m_checkPhase = CheckPhase::Manifest;
        if (!fetchCheckFile(common::manifestServerPath(QString::fromUtf16(kProduct)),
                            u"velmaro.json"_s, common::kSmallFileCap)) {
            endCheck(UpdateOutcome::Unreachable);
        }
        return;
    }
    case CheckPhase::Manifest:
        m_manifestBytes = bytes;
        m_checkPhase = CheckPhase::Signature;
        if (!fetchCheckFile(common::manifestServerPath(QString::fromUtf16(kProduct)) + u".sig"_s,
                            u"velmaro.json.sig"_s, common::kSignatureBytes)) {
            endCheck(UpdateOutcome::Unreachable);
        }
        return;
    case CheckPhase::Signature:
        m_manifestSignature = bytes;
        m_checkPhase = CheckPhase::Idle;
        decide();
        return;
    case CheckPhase::Idle:
        return;
    }
}

void UpdateClient::decide()
{
    common::ManifestExpectation expected;
    expected.product = QString::fromUtf16(kProduct);
    expected.publicKeyBase64 = m_env.publicKey;
    expected.nowUtcSeconds =
        m_env.clock != nullptr ? m_env.clock->utcSeconds() : QDateTime::currentSecsSinceEpoch();
    expected.lowestSerial = common::readAcceptedSerial(m_env.programFolder);
    common::ManifestCheck check =
        common::checkReleaseManifest(m_manifestBytes, m_manifestSignature, expected);
    if (check.verdict != common::ManifestVerdict::Accepted) {
        m_manifest.reset();
        setText(rejectedText(check.verdict), false);
        endCheck(UpdateOutcome::Rejected);
        return;
    }
    // A record that cannot be written only weakens the next check, never this one.
    (void)common::recordAcceptedSerial(m_env.programFolder, check.manifest.serial);
    m_manifest = std::move(check.manifest);

    (void)common::writeFileAtomically(fsPath(joined(m_env.programFolder, u"lastupdate.txt"_s)),
                                      m_versionBytes);
    m_newVersionDeclined = 0;
    // The signed version decides and is shown; the version file's own label is never trusted.
    if (isNewerVersion(m_manifest->version.toStdString(), m_env.ownVersion.toStdString())) {
        const QString text =
            downloadQuestionText(m_manifest->version, textOfBytes(m_versionDescription));
        if (m_ui.askYesNo(downloadQuestionTitle(), text)) {
            const QString downloader =
                QDir::toNativeSeparators(joined(m_env.programFolder, u"Downloader.exe"_s));
            if (m_launcher.startDetached(downloader, {QString::fromUtf16(kProduct)})) {
                m_outcome = UpdateOutcome::HandedOver;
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
    m_pending.clear();
    m_pendingTargets.clear();
    m_pendingEntries.clear();
    m_currentFile = 0;
    if (!m_manifest) {
        stopChain(UpdateOutcome::Rejected); // nothing is installed without an accepted manifest
        return;
    }
    const QString recordFile = joined(m_env.programFolder, u"liveupdate.txt"_s);
    auto record = readLocalRecord(fsPath(recordFile));
    if (!record) {
        (void)common::writeFileAtomically(fsPath(recordFile), std::string_view());
        record.emplace();
    }

    for (const FileStamp& entry :
         readServerList(fsPath(joined(m_env.programFolder, u"lastupdate.txt"_s)))) {
        // An entry the record cannot hold would be fetched again at every check.
        if (isCurrent(*record, entry) || !isRecordable(entry)) {
            continue;
        }
        // A name that could leave the program folder is never fetched nor recorded.
        auto target = confinedTarget(m_env.programFolder, entry.name);
        const QString name = textOfBytes(entry.name);
        // Only what the signed list names as data, and never a program or a state file.
        const common::ManifestFile* listed = m_manifest->find(name, common::FileKind::Data);
        if (!target || listed == nullptr || common::isProtectedName(name)) {
            continue;
        }
        if (m_pending.size()
            >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
            break;
        }
        m_pending.push_back(entry);
        m_pendingTargets.push_back(*target);
        m_pendingEntries.push_back(*listed);
    }

    if (m_pending.empty()) {
        if (m_newVersionDeclined == -1) {
            setText(newVersionDownloadText(), false);
            sendNewVersion();
        } else {
            setText(allCurrentText(), false);
            stopChain(UpdateOutcome::AllCurrent);
        }
        return;
    }
    setText(filesFoundText(PendingCount()), false);
    m_currentFile = 1;
    sendDataFile();
}

void UpdateClient::sendDataFile()
{
    const std::size_t i = static_cast<std::size_t>(m_currentFile - 1);
    const QFileInfo target(m_pendingTargets[i]);
    m_liveUpdateRunning = true;
    // Beside its target, so the install is one rename on the same volume.
    m_dataFile = common::createDownloadFile(target.absolutePath(), target.fileName());
    if (m_dataFile.isEmpty()) {
        discardDataFile(discardedOpenText());
        return;
    }
    m_dataRunning = true;
    if (!m_inet3->get(m_env.server, serverPathOfName(m_pending[i].name), m_dataFile,
                      limitsFor(m_pendingEntries[i].size))) {
        removeIfSet(m_dataFile);
        setText(interruptedText(), false);
        stopChain(UpdateOutcome::Interrupted);
    }
}

void UpdateClient::onInet3(int state)
{
    if (!m_dataRunning || (state != Inet::kResponseCompleted && state != Inet::kError)) {
        return;
    }
    m_dataRunning = false;
    if (state == Inet::kError) {
        removeIfSet(m_dataFile);
        if (m_inet3->lastError().code == common::ErrorCode::Verification) {
            // More bytes than listed: not the signed file; the others may still be.
            discardDataFile(discardedSignatureText());
        } else {
            setText(interruptedText(), false); // the file stays pending for the next check
            stopChain(UpdateOutcome::Interrupted);
        }
        return;
    }
    finishDataFile();
}

void UpdateClient::discardDataFile(const QString& text)
{
    removeIfSet(m_dataFile);
    setText(text, true);
    const std::size_t i = static_cast<std::size_t>(m_currentFile - 1);
    setText(fileDoneText(m_currentFile, PendingCount(), m_pending[i].name), true);
    nextDataFile();
}

void UpdateClient::finishDataFile()
{
    const std::size_t i = static_cast<std::size_t>(m_currentFile - 1);
    const FileStamp entry = m_pending[i];
    if (!common::matchesEntry(m_inet3->lastBytes(), m_inet3->lastSha256(), m_pendingEntries[i])) {
        discardDataFile(discardedSignatureText());
        return;
    }
    const qint64 bytes = m_inet3->lastBytes();
    const QString& target = m_pendingTargets[i];
    if (!common::installDownloadedFile(m_dataFile, target,
                                       common::replacementPermissions(target, false))) {
        discardDataFile(discardedOpenText());
        return;
    }
    m_dataFile.clear();
    m_ui.usageStats().countDownload(bytes);
    const QString recordFile = joined(m_env.programFolder, u"liveupdate.txt"_s);
    std::vector<FileStamp> record =
        readLocalRecord(fsPath(recordFile)).value_or(std::vector<FileStamp>());
    recordInstalled(record, entry);
    // A record that cannot be written leaves the file pending again at the next check.
    (void)common::writeFileAtomically(fsPath(recordFile), localRecordText(record));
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
    setText(allDoneText(), false);
    stopChain(UpdateOutcome::Done);
}

void UpdateClient::sendNewVersion()
{
    const common::ManifestFile* program = m_manifest->find(
        common::programEntryName(QString::fromUtf16(kProduct)), common::FileKind::Program);
    // Never an older program, nor the same one again.
    if (program == nullptr
        || !isNewerVersion(program->version.toStdString(), m_env.ownVersion.toStdString())) {
        setText(allDoneText(), false);
        stopChain(UpdateOutcome::Done);
        return;
    }
    m_liveUpdateRunning = true;
    m_exeFile = common::createDownloadFile(m_env.programFolder,
                                           QString::fromUtf16(common::kNewVersionFileName));
    if (m_exeFile.isEmpty()) {
        setText(interruptedText(), false);
        stopChain(UpdateOutcome::Interrupted);
        return;
    }
    m_exeRunning = true;
    if (!m_inet6->get(m_env.server, u"/Software/Velmaro/Velmaro.exe"_s, m_exeFile,
                      limitsFor(program->size))) {
        removeIfSet(m_exeFile);
        setText(interruptedText(), false);
        stopChain(UpdateOutcome::Interrupted);
    }
}

void UpdateClient::onInet6(int state)
{
    if (!m_exeRunning || (state != Inet::kResponseCompleted && state != Inet::kError)) {
        return;
    }
    m_exeRunning = false;
    if (state == Inet::kError) {
        removeIfSet(m_exeFile); // nothing reaches the program folder
        setText(interruptedText(), false);
        stopChain(UpdateOutcome::Interrupted);
        return;
    }
    finishNewVersion();
}

void UpdateClient::finishNewVersion()
{
    const common::ManifestFile* program = m_manifest->find(
        common::programEntryName(QString::fromUtf16(kProduct)), common::FileKind::Program);
    const QDir folder(m_env.programFolder);
    const QString target = folder.filePath(QString::fromUtf16(common::kNewVersionFileName));
    const QString manifestCopy =
        folder.filePath(QString::fromUtf16(common::kNewVersionManifestName));
    const qint64 bytes = m_inet6->lastBytes();
    if (program == nullptr || !common::matchesEntry(bytes, m_inet6->lastSha256(), *program)) {
        // An executable that is not the listed one is never written into the program folder.
        removeIfSet(m_exeFile);
        setText(discardedSignatureText(), true);
        stopChain(UpdateOutcome::Done);
        return;
    }
    // The manifest first, so Starter never finds the program without the list that names it.
    const bool stored =
        common::writeFileAtomically(fsPath(manifestCopy), m_manifestBytes.toStdString())
        && common::writeFileAtomically(fsPath(manifestCopy + u".sig"_s),
                                       m_manifestSignature.toStdString());
    if (!stored
        || !common::installDownloadedFile(m_exeFile, target,
                                          common::replacementPermissions(QString(), true))) {
        removeIfSet(m_exeFile);
        QFile::remove(target); // no older copy is left in its place either
        setText(discardedOpenText(), true);
        stopChain(UpdateOutcome::Done);
        return;
    }
    m_exeFile.clear();
    // A new version is a new attempt: the next start hands over to Starter again.
    QFile::remove(folder.filePath(QString::fromUtf16(common::kFailedHandoverMarkerName)));
    setText(allDoneText(), false);
    m_ui.usageStats().countDownload(bytes);
    stopChain(UpdateOutcome::Done);
}

void UpdateClient::stopChain(UpdateOutcome outcome)
{
    m_dataRunning = false;
    m_exeRunning = false;
    m_liveUpdateRunning = false;
    m_outcome = outcome;
    m_ui.updateEnded(outcome);
}

} // namespace velmaro::update
