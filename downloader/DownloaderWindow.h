#pragma once

#include "downloader/ProgressDisplay.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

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

// Where Downloader works: the product's folder (its own), the work folder for the temporary
// download, the public key that downloads must be signed with, the maker's web address.
struct DownloaderSetup
{
    QString programFolder;
    QString workFolder;
    QString publicKey;
    QString makerWeb;
};

// What Downloader talks to; everything must outlive the window.
struct DownloaderServices
{
    Transfer& inet1; // the size query
    Transfer& inet2; // the download and its signature
    common::ProcessLauncher& launcher;
    common::gui::Dialogs& dialogs;
    const common::Clock& clock;          // monotonic time for the elapsed time
    std::function<void()> waitOneSecond; // the pause before an install retry
};

// The window of Downloader, `Form1`. start() sends the size query for a product of the table;
// its reply starts the download into the work folder; `Timer1` shows the progress every 100 ms;
// at completion the signature is fetched, the download checked (size and signature), installed
// with retries, recorded in "Uso.dat" and the product started; then finished() is emitted. A
// download that fails the check installs nothing: the download error is shown, the temporary
// file deleted and the installed product started as it was. Closing the window emits finished()
// at once.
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
    // The temporary download file of the product, in the work folder.
    QString temporaryFile() const;
    QString signatureFile() const;

signals:
    // The program ends: after the product was started, or when the window was closed.
    void finished();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Phase { Idle, Sizing, Downloading, FetchingSignature, Ended };

    void sizeStateChanged(int state);
    void downloadStateChanged(int state);
    void showProgress();
    void downloadComplete();
    void signatureArrived();
    void rejectDownload();
    void end();
    void restoreCaption();
    void showDownloadError();

    QString m_productName;
    DownloaderSetup m_setup;
    DownloaderServices m_services;
    Phase m_phase = Phase::Idle;
    std::int32_t m_expectedSize = 0;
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
