#pragma once

#include "common/ReleaseManifest.h"
#include "downloader/ProgressDisplay.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace velmaro::common {
class Clock;
class ProcessLauncher;
namespace gui {
class Dialogs;
}
} // namespace velmaro::common

namespace velmaro::downloader {

class Transfer;

// Where Downloader works: the product's folder (its own), the work folder for the manifest, the
// public key the manifest must be signed with, the maker's web address, the lowest transfer rate
// (bytes per second) and the slack (ms) of the download's deadline.
struct DownloaderSetup
{
    QString programFolder;
    QString workFolder;
    QString publicKey;
    QString makerWeb;
    qint64 minimumRate = 8000;
    qint64 deadlineSlackMs = 60000;
};

// What Downloader talks to; everything must outlive the window.
struct DownloaderServices
{
    Transfer& inet1; // the size query
    Transfer& inet2; // the download and its signature
    common::ProcessLauncher& launcher;
    common::gui::Dialogs& dialogs;
    const common::Clock& clock;          // monotonic time for the elapsed time, UTC for expiry
    std::function<void()> waitOneSecond; // the pause before an install retry
};

// The window of Downloader, `Form1`. start() sends the size query for a product of the table;
// its reply fetches the product's signed manifest ("/Software/p.json" and its ".sig") into the
// work folder; an accepted one (signature, product, expiry, serial of "release.state") that lists
// "\P.exe" as a program not older than the installed version ("Version.txt") starts the download
// into a file of its own beside P.exe, capped at the listed size and timed by the minimum rate;
// `Timer1` shows the progress every 100 ms; a download of the listed size and SHA-256 is installed
// with retries, recorded in "Uso.dat" and the product started; then finished() is emitted.
// Anything else (a failed transfer, a rejected manifest, other bytes) installs nothing: the
// download error is shown, the downloads deleted and the installed product started as it was.
// Closing the window emits finished() at once.
class DownloaderWindow : public QWidget
{
    Q_OBJECT

public:
    DownloaderWindow(QString commandText,
                     DownloaderSetup setup,
                     DownloaderServices services,
                     QWidget* parent = nullptr);

    // Shows the window and, for a product of the table, sends the size query. With an empty
    // command-line text the window stays hidden and the result is false: the program ends.
    bool start();

    // The size that the size reply announced; 0 until then or when it held no number.
    std::int32_t expectedSize() const { return m_expectedSize; }
    // The running download of the product (beside its executable); empty before it starts.
    QString temporaryFile() const { return m_download; }

signals:
    // The program ends: after the product was started, or when the window was closed.
    void finished();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Phase { Idle, Sizing, Manifest, ManifestSignature, Downloading, Ended };

    void sizeStateChanged(int state);
    void downloadStateChanged(int state);
    void showProgress();
    bool fetchSmall(const QString& remote, const QString& stem, qint64 cap);
    void manifestArrived();
    void startDownload();
    void downloadComplete();
    void install();
    void rejectDownload();
    void end();
    void restoreCaption();
    void showDownloadError();

    QString m_productName;
    DownloaderSetup m_setup;
    DownloaderServices m_services;
    Phase m_phase = Phase::Idle;
    std::int32_t m_expectedSize = 0;
    QString m_smallFile; // the manifest or its signature on its way
    QByteArray m_manifestBytes;
    std::optional<common::ManifestFile> m_entry; // the program as the accepted manifest lists it
    QString m_download;
    std::int64_t m_startMs = 0;
    ProgressDisplay m_progress;

    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QLabel* m_label5 = nullptr;
    QLabel* m_label6 = nullptr;
    QLabel* m_label7 = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QTimer* m_timer1 = nullptr;
};

} // namespace velmaro::downloader
