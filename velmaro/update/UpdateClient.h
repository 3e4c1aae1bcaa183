#pragma once

#include "common/Settings.h"
#include "velmaro/update/LiveUpdateFiles.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace velmaro::common {
class ProcessLauncher;
class UsageStats;
} // namespace velmaro::common

namespace velmaro::transfer {
class Inet;
}

namespace velmaro::update {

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
};

// Where the update client works.
struct UpdateEnvironment
{
    QString programFolder; // without a trailing separator
    QString workFolder;    // stands for "c:\temp"
    QString ownVersion;    // ProgramVersion of the running program
    common::UpdateServer server;
    QString publicKey; // base64 Ed25519 key; empty: nothing fetched is ever installed
};

// The version check and the live update of the main program: a chain of transfers on three
// transfer components (Inet1 for the version file, Inet3 for data files, Inet6 for the new
// executable), each step started by the completion of the one before. Widget-free; lives on the
// window's thread. Every fetched file is installed only after its detached signature, fetched
// from the server path + ".sig", verifies against the public key.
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

    // The three transfer components, for settings such as time-outs.
    transfer::Inet& Inet1() { return *m_inet1; }
    transfer::Inet& Inet3() { return *m_inet3; }
    transfer::Inet& Inet6() { return *m_inet6; }

    // Work files: "velmaro.txt", "velmaro.tmp" and the signature beside it.
    QString versionWorkFile() const;
    QString tempFile() const;
    QString tempSignatureFile() const;

private:
    enum class Phase { Idle, File, Signature };

    void onInet1(int state);
    void onInet3(int state);
    void onInet6(int state);

    void setText(const QString& text, bool paintNow);
    void sendDataFile();
    // Installs the fetched file when its signature arrived and verifies, or discards it.
    void finishDataFile(bool hasSignature);
    void nextDataFile();
    void sendNewVersion();
    void finishNewVersion();
    void stopChain();

    UpdateEnvironment m_env;
    UpdateUi& m_ui;
    common::ProcessLauncher& m_launcher;
    transfer::Inet* m_inet1;
    transfer::Inet* m_inet3;
    transfer::Inet* m_inet6;

    std::int16_t m_newVersionDeclined = 0;
    std::vector<FileStamp> m_pending;
    std::vector<QString> m_pendingTargets;
    std::int16_t m_currentFile = 0;
    Phase m_dataPhase = Phase::Idle;
    Phase m_exePhase = Phase::Idle;
    bool m_liveUpdateRunning = false;
    QString m_lastText;
};

} // namespace velmaro::update
