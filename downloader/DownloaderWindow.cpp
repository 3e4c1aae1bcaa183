/*
 * Drives a download as a chain of phases, with transfer states arriving as signals. `start` sends
 * the size query on `inet1`; its reply leads to the manifest, the manifest's signature and the
 * program, which `inet2` carries one after the other. `m_phase` tells the handlers which of these
 * a state belongs to, so it must change before the next request goes out. A failure on `inet2`, a
 * refused manifest or a mismatch goes to `rejectDownload`, a verified file to `install`, and both
 * finish through `end`.
 */
#include "downloader/DownloaderWindow.h"

#include "common/Clock.h"
#include "common/Download.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/gui/MakerWebLabel.h"
#include "downloader/InstallProcedure.h"
#include "downloader/Transfer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace velmaro::downloader {

using namespace Qt::StringLiterals;
using common::ProductTable;
using common::gui::Dialogs;

namespace {

// Upper limit for what is read of the size reply, of which only a number is used.
constexpr int kSizeReplyChars = 1024;

QString caption()
{
    return u"Downloader - by Corvanti"_s;
}

QLabel* addLabel(QWidget* parent, QVBoxLayout* layout, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // the product name comes from the command line
    layout->addWidget(label);
    return label;
}

} // namespace

DownloaderWindow::DownloaderWindow(QString commandText,
                                   DownloaderSetup setup,
                                   DownloaderServices services,
                                   QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_productName(std::move(commandText))
    , m_setup(std::move(setup))
    , m_services(std::move(services))
{
    // From here on the constructor only builds and connects; nothing is requested before `start`.
    setObjectName(u"Form1"_s);
    setWindowTitle(caption());

    auto* layout = new QVBoxLayout(this);
    m_label2 = addLabel(this, layout, u"Label2"_s, u"Software"_s);
    m_label1 = addLabel(this, layout, u"Label1"_s, QString());
    m_label1->setWordWrap(true);
    // Room for two lines is reserved, so the window does not jump when a longer message wraps.
    m_label1->setMinimumHeight(2 * m_label1->fontMetrics().lineSpacing());
    m_label3 = addLabel(this, layout, u"Label3"_s, QString());
    m_label4 = addLabel(this, layout, u"Label4"_s, QString());
    m_label5 = addLabel(this, layout, u"Label5"_s, QString());
    m_label6 = addLabel(this, layout, u"Label6"_s, QString());

    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName(u"ProgressBar1"_s);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setVisible(false);
    layout->addWidget(m_progressBar1);

    m_label7 = common::gui::makeMakerWebLabel(m_setup.makerWeb, this);
    QLayout* webRow = common::gui::makeMakerWebRow(m_label7);
    layout->addLayout(webRow);
    setFixedWidth(420);
    // The window now takes its size from its contents: it grows when the hidden progress bar
    // appears, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &DownloaderWindow::showProgress);
    connect(&m_services.inet1, &Transfer::stateChanged, this, &DownloaderWindow::sizeStateChanged);
    connect(&m_services.inet2, &Transfer::stateChanged, this,
            &DownloaderWindow::downloadStateChanged);
}

bool DownloaderWindow::start()
{
    if (m_productName.isEmpty()) {
        hide();
        return false;
    }
    show();
    m_label2->setText(u"Eseguibile: "_s + m_productName + u".exe"_s);
    // For a name outside the table the window is shown but stays idle until the user closes it.
    if (ProductTable::contains(m_productName)) {
        m_phase = Phase::Sizing;
        // A query that cannot start leaves the window as it is, like one that never answers.
        (void)m_services.inet1.execute(ProductTable::sizeCommand(m_productName));
    }
    return true;
}

void DownloaderWindow::sizeStateChanged(int state)
{
    common::createWorkFolder(m_setup.workFolder);
    // State 12 is handled as completion. The phase test lets only the first one through, so a
    // repeated signal cannot fetch the manifest twice.
    if (state != 12 || m_phase != Phase::Sizing) {
        return;
    }
    // Provisional and for the progress display only; the accepted manifest's size replaces it, and
    // the download's cap never comes from here.
    m_expectedSize = sizeFromReply(m_services.inet1.getChunk(kSizeReplyChars));
    setCursor(Qt::WaitCursor);
    // The signed list comes first: it says what may be downloaded at all.
    m_phase = Phase::Manifest;
    if (!fetchSmall(common::manifestServerPath(m_productName), m_productName.toLower() + u".json"_s,
                    common::kSmallFileCap)) {
        rejectDownload();
    }
}

bool DownloaderWindow::fetchSmall(const QString& remote, const QString& stem, qint64 cap)
{
    // The name is kept in a member so that `rejectDownload` can delete the file if the transfer
    // breaks off. False means only that the transfer did not start; later failures arrive in
    // `downloadStateChanged`.
    m_smallFile = common::createDownloadFile(m_setup.workFolder, stem);
    if (m_smallFile.isEmpty()) {
        return false;
    }
    const DownloadLimits limits{
        cap, common::transferDeadlineMs(cap, m_setup.minimumRate, m_setup.deadlineSlackMs)};
    return m_services.inet2.get(remote, m_smallFile, limits).has_value();
}

void DownloaderWindow::manifestArrived()
{
    // By now `m_smallFile` is the signature, while the manifest waits in `m_manifestBytes`. An
    // unreadable file gives an empty signature, which goes through the same check.
    QFile in(m_smallFile);
    const QByteArray signature = in.open(QIODevice::ReadOnly) ? in.read(64) : QByteArray();
    in.close();
    QFile::remove(m_smallFile);
    m_smallFile.clear();
    common::ManifestExpectation expected;
    expected.product = m_productName;
    expected.publicKeyBase64 = m_setup.publicKey;
    expected.nowUtcSeconds = m_services.clock.utcSeconds();
    // The serial that an earlier run recorded after accepting its manifest; this run records its
    // own below.
    expected.lowestSerial = common::readAcceptedSerial(m_setup.programFolder);
    const common::ManifestCheck check =
        common::checkReleaseManifest(m_manifestBytes, signature, expected);
    // The list is searched only once the manifest is accepted, so a refused manifest and one
    // without this program both end as a null pointer.
    const common::ManifestFile* program =
        check.verdict == common::ManifestVerdict::Accepted ? check.manifest.find(
            common::programEntryName(m_productName), common::FileKind::Program)
                                                           : nullptr;
    // Never an older program than the one installed.
    if (program == nullptr
        || common::isOlderVersion(program->version,
                                  common::installedVersion(m_setup.programFolder))) {
        rejectDownload();
        return;
    }
    (void)common::recordAcceptedSerial(m_setup.programFolder, check.manifest.serial);
    // Copied, because `program` was found in `check`, which ends with this function, while the
    // entry is needed until the download is verified.
    m_entry = *program;
    // The display counts in 32 bits. A program above 2147483647 bytes keeps the size from the
    // reply, which affects only the progress texts; the cap below uses the full 64-bit size.
    if (program->size <= std::numeric_limits<std::int32_t>::max()) {
        m_expectedSize = static_cast<std::int32_t>(program->size);
    }
    startDownload();
}

void DownloaderWindow::startDownload()
{
    // Needs `m_entry`, which `manifestArrived` has just set.
    const QFileInfo installed(
        QDir(m_setup.programFolder).filePath(ProductTable::installedFileName(m_productName)));
    // Beside the executable, so the install is one rename; never the executable's own name.
    m_download = common::createDownloadFile(installed.absolutePath(), installed.fileName());
    m_phase = Phase::Downloading;
    const DownloadLimits limits{
        m_entry->size,
        common::transferDeadlineMs(m_entry->size, m_setup.minimumRate, m_setup.deadlineSlackMs)};
    // The order matters: without a file of its own the transfer is not even asked for.
    if (m_download.isEmpty()
        || !m_services.inet2.get(ProductTable::serverPath(m_productName), m_download, limits)) {
        rejectDownload();
    }
}

void DownloaderWindow::downloadStateChanged(int state)
{
    // One transfer object serves three downloads, so the same state leads to a different step in
    // each phase. State 11 is handled as failure and 12 as completion; in other phases, such as
    // after a rejection, states are ignored.
    if (m_phase == Phase::Manifest || m_phase == Phase::ManifestSignature) {
        if (state == 11) {
            rejectDownload();
        } else if (state == 12 && m_phase == Phase::Manifest) {
            // The bytes are kept in memory because the signature is checked against exactly what
            // was read here, and `m_smallFile` is about to name the signature's file.
            QFile in(m_smallFile);
            m_manifestBytes =
                in.open(QIODevice::ReadOnly) ? in.read(common::kSmallFileCap) : QByteArray();
            in.close();
            QFile::remove(m_smallFile);
            m_phase = Phase::ManifestSignature;
            if (!fetchSmall(common::manifestServerPath(m_productName) + u".sig"_s,
                            m_productName.toLower() + u".json.sig"_s, 64)) {
                rejectDownload();
            }
        } else if (state == 12) {
            manifestArrived();
        }
    } else if (m_phase == Phase::Downloading) {
        // Elapsed time counts from this state, not from the request, so waiting for the server
        // does not lower the displayed speed.
        if (state == 5) {
            m_label1->setText(u"Download in corso...attendere"_s);
            m_timer1->start();
            m_startMs = m_services.clock.monotonicMilliseconds();
        } else if (state == 12) {
            downloadComplete();
        } else if (state == 11) {
            // Cut, capped or out of time: nothing is installed and the product runs as it was.
            rejectDownload();
        }
    }
}

void DownloaderWindow::showProgress()
{
    ProgressInput input;
    // Progress is measured on the growing file itself. A new QFileInfo is made each tick because
    // it caches the size; while there is no file, the measured size stays unset.
    const QFileInfo file(temporaryFile());
    if (file.isFile()) {
        input.measuredBytes = file.size();
    }
    input.expectedBytes = m_expectedSize;
    // 2500 ms become 2.5 seconds.
    input.elapsedSeconds =
        static_cast<float>(m_services.clock.monotonicMilliseconds() - m_startMs) / 1000.0F;
    input.minimized = isMinimized();
    input.product = m_productName;
    // A text left empty by the display means "no change", so the label keeps what it showed.
    const ProgressTexts texts = m_progress.tick(input);
    if (texts.amount) {
        m_label3->setText(*texts.amount);
    }
    if (texts.bar) {
        m_progressBar1->setValue(*texts.bar);
    }
    m_progressBar1->setVisible(true);
    if (texts.elapsed) {
        m_label5->setText(*texts.elapsed);
    }
    if (texts.remaining) {
        m_label4->setText(*texts.remaining);
    }
    if (texts.speed) {
        m_label6->setText(*texts.speed);
    }
    if (texts.caption) {
        setWindowTitle(*texts.caption);
    }
}

void DownloaderWindow::downloadComplete()
{
    m_progressBar1->setValue(100);
    m_label1->setText(u"Download completo."_s);
    m_timer1->stop();
    m_label3->clear();
    m_label4->clear();
    unsetCursor();
    // The gate before the install: the byte count and SHA-256 reported by the transfer must match
    // the manifest's entry. The label already says the download is complete, but nothing has
    // touched the installed program yet.
    if (!common::matchesEntry(m_services.inet2.lastBytes(), m_services.inet2.lastSha256(),
                              *m_entry)) {
        rejectDownload();
        return;
    }
    install();
}

void DownloaderWindow::install()
{
    // Set first, so that transfer states arriving while a question is open are ignored.
    m_phase = Phase::Ended;
    // The hooks capture this window and are used by a procedure that lives only in this function,
    // so they cannot outlast it.
    InstallHooks hooks;
    hooks.waitOneSecond = m_services.waitOneSecond;
    hooks.askWriteRetry = [this] {
        return m_services.dialogs.show(this, u"Errore"_s,
                                       u"Errore durante la scrittura dell'eseguibile (.exe); "
                                       u"chiudere manualmente l'applicazione dal Task Manager se è "
                                       u"ancora attiva. Riprovare?"_s,
                                       Dialogs::Icon::Question, Dialogs::Buttons::YesNo)
               == Dialogs::Answer::Yes;
    };
    hooks.reportDownloadError = [this] {
        showDownloadError();
    };
    hooks.showRestarting = [this] {
        m_label1->setText(u"Attendere qualche attimo per il riavvio automatico "
                          u"dell'applicazione... (anche 1 min)"_s);
        // Drawn at once, since a normal update would wait for the event loop, which is held up
        // while the procedure runs.
        m_label1->repaint();
    };
    InstallProcedure procedure(m_productName, m_setup.programFolder, m_download,
                               m_services.launcher, std::move(hooks));
    procedure.run();
    // A download that could not be put in place is not kept for a later, unchecked install.
    QFile::remove(m_download);
    end();
}

void DownloaderWindow::rejectDownload()
{
    // Reached from several phases, so either file name may be empty: `m_download` is, for
    // instance, when the manifest was refused. As in `install`, the phase changes before any
    // message opens.
    m_phase = Phase::Ended;
    // Nothing unchecked is installed or left to be installed later; the product runs as it was.
    m_timer1->stop();
    unsetCursor();
    // Removed before the message, which the user may answer by ending the program.
    for (const QString& file : {m_download, m_smallFile}) {
        if (!file.isEmpty()) {
            QFile::remove(file);
        }
    }
    // The message is answered before the installed program starts, so the two do not compete for
    // the user's attention.
    showDownloadError();
    const QString installed =
        QDir(m_setup.programFolder).filePath(ProductTable::installedFileName(m_productName));
    (void)m_services.launcher.startDetached(installed, {});
    end();
}

void DownloaderWindow::showDownloadError()
{
    m_services.dialogs.show(this, u"Downloader"_s,
                            u"Si è verificato un errore durante la procedura di download"_s,
                            Dialogs::Icon::Question, Dialogs::Buttons::Ok);
}

// The common exit for an install, a rejection and a closed window. With the phase ended and the
// timer stopped, neither a late transfer state nor a tick changes the window afterwards.
void DownloaderWindow::end()
{
    m_phase = Phase::Ended;
    m_timer1->stop();
    emit finished();
}

void DownloaderWindow::restoreCaption()
{
    // While minimized, the title is left to `showProgress`, which can put progress in it; once the
    // window is back, the fixed caption returns.
    if (!isMinimized()) {
        setWindowTitle(caption());
    }
}

void DownloaderWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Other changes, such as a new font or style, leave the title alone.
    if (event->type() == QEvent::WindowStateChange) {
        restoreCaption();
    }
}

void DownloaderWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    restoreCaption();
}

void DownloaderWindow::closeEvent(QCloseEvent* event)
{
    // Closing is never refused or questioned, even in the middle of a download.
    event->accept();
    end();
}

} // namespace velmaro::downloader
