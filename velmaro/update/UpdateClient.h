#pragma once

#include "common/ReleaseManifest.h"
#include "common/Settings.h"
#include "velmaro/update/LiveUpdateFiles.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmaro::common {
class Clock;
class ProcessLauncher;
class UsageStats;
} // namespace velmaro::common

namespace velmaro::transfer {
class Inet;
struct TransferLimits;
} // namespace velmaro::transfer

namespace velmaro::update {

// How the last check or live update ended.
enum class UpdateOutcome {
    None,        // nothing has ended yet
    Unreachable, // the version file, the manifest or its signature could not be fetched
    Rejected,    // the manifest was not accepted: nothing installed this time
    AllCurrent,  // accepted, nothing to fetch
    Done,        // accepted, every pending file handled
    Interrupted, // a transfer of the live update failed or ran out of time
    HandedOver,  // Downloader was started
};

// What the update client needs from the main window; every call on the window's thread.
class UpdateUi
{
public:
    virtual ~UpdateUi() = default;
    // Sets the text of the status-bar panel "Download"; with `paintNow` the bar is repainted
    // before the call returns.
    virtual void setDownloadText(const QString& text, bool paintNow) = 0;
    // A modal Yes/No question with an information icon; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // Ends the run at once without the shut-down (the hand-over to Downloader).
    virtual void endWithoutShutDown() = 0;
    // The usage statistics of the run, where downloads are counted.
    virtual common::UsageStats& usageStats() = 0;
    // A check and its live update have ended with `outcome` (the "Download" panel already holds
    // the client's text for it, if any).
    virtual void updateEnded(UpdateOutcome /*outcome*/) {}
};

// Where the update client works.
struct UpdateEnvironment
{
    QString programFolder; // without a trailing separator
    QString workFolder;    // stands for "c:\temp"
    QString ownVersion;    // ProgramVersion of the running program
    common::UpdateServer server;
    QString publicKey; // base64 Ed25519 key; empty: nothing fetched is ever installed
    qint64 minimumRate = common::Settings::kDefaultMinimumRate; // bytes per second
    qint64 deadlineSlackMs = 60000;       // added to every transfer's deadline
    const common::Clock* clock = nullptr; // the wall clock for the manifest's expiry; null: system
};

// The version check and the live update of the main program: a chain of transfers on three
// transfer components (Inet1 for the version file, the release manifest "/Software/velmaro.json"
// and its signature; Inet3 for data files; Inet6 for the new executable), each step started by
// the completion of the one before. Widget-free; lives on the window's thread.
//
// Nothing is installed unless the manifest is accepted (its signature verifies with the public
// key, it is for "Velmaro", it has not expired, its serial is not below the one in
// "release.state") and lists the file under its name and kind with the size and SHA-256 of the
// bytes that arrived. Every download goes to a file of its own beside its target (the version
// file and the manifest to the work folder), stops at its listed size + 1 byte (1 MiB for the
// version file and the manifest) and at its deadline (size at the minimum rate plus the slack),
// and is removed whenever it is not installed. The version offered is the manifest's; a new
// executable is fetched only when the manifest lists one newer than the running program.
class UpdateClient : public QObject
{
    Q_OBJECT

public:
    UpdateClient(UpdateEnvironment environment,
                 UpdateUi& ui,
                 common::ProcessLauncher& launcher,
                 QObject* parent = nullptr);
    ~UpdateClient() override;

    // Starts a version check and returns at once. Dropped silently while the version file is
    // still being fetched, and while a live update is still transferring.
    void ControlliInternet();
    // Builds the pending list from "lastupdate.txt" and "liveupdate.txt" and starts the first
    // transfer; called by the check when it has not handed over.
    void StartLiveUpdate();

    // -1 when the user declined a newer version at the last check, else 0.
    std::int16_t NewVersionDeclined() const { return m_newVersionDeclined; }
    // True from the start of a live update until its chain has ended or stopped.
    bool isLiveUpdateRunning() const { return m_liveUpdateRunning; }
    // The pending list of the last start (names and stamps in server order).
    const std::vector<FileStamp>& pendingFiles() const { return m_pending; }
    std::int16_t PendingCount() const { return static_cast<std::int16_t>(m_pending.size()); }
    // 1-based index of the file being fetched.
    std::int16_t CurrentFile() const { return m_currentFile; }
    // The last text this client gave the "Download" panel.
    QString lastDownloadText() const { return m_lastText; }
    // How the last check or live update ended.
    UpdateOutcome lastOutcome() const { return m_outcome; }
    // The accepted manifest of the last check, if any.
    const std::optional<common::ReleaseManifest>& acceptedManifest() const { return m_manifest; }

    // The three transfer components, for settings such as time-outs.
    transfer::Inet& Inet1() { return *m_inet1; }
    transfer::Inet& Inet3() { return *m_inet3; }
    transfer::Inet& Inet6() { return *m_inet6; }

    // The file the running download is written to; empty when none runs.
    QString currentDownloadFile() const;

private:
    enum class CheckPhase { Idle, VersionFile, Manifest, Signature };

    void onInet1(int state);
    void onInet3(int state);
    void onInet6(int state);

    void setText(const QString& text, bool paintNow);
    // Fetches the next file of the check (the manifest, then its signature) into the work folder.
    bool fetchCheckFile(const QString& remote, const QString& stem, qint64 cap);
    void decide();
    void endCheck(UpdateOutcome outcome);
    void sendDataFile();
    void finishDataFile();
    void discardDataFile(const QString& text);
    void nextDataFile();
    void sendNewVersion();
    void finishNewVersion();
    void stopChain(UpdateOutcome outcome);
    transfer::TransferLimits limitsFor(qint64 bytes) const;

    UpdateEnvironment m_env;
    UpdateUi& m_ui;
    common::ProcessLauncher& m_launcher;
    transfer::Inet* m_inet1;
    transfer::Inet* m_inet3;
    transfer::Inet* m_inet6;

    std::int16_t m_newVersionDeclined = 0;
    std::vector<FileStamp> m_pending;
    std::vector<QString> m_pendingTargets;
    std::vector<common::ManifestFile> m_pendingEntries;
    std::int16_t m_currentFile = 0;
    CheckPhase m_checkPhase = CheckPhase::Idle;
    QString m_checkFile; // the download of the running check step
    std::string m_versionBytes;
    std::string m_versionDescription;
    QByteArray m_manifestBytes;
    QByteArray m_manifestSignature;
    std::optional<common::ReleaseManifest> m_manifest;
    QString m_dataFile; // the running data download
    QString m_exeFile;  // the running executable download
    bool m_dataRunning = false;
    bool m_exeRunning = false;
    bool m_liveUpdateRunning = false;
    QString m_lastText;
    UpdateOutcome m_outcome = UpdateOutcome::None;
};

} // namespace velmaro::update
