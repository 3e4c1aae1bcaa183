#include "downloader/DownloaderWindow.h"

#include "common/Clock.h"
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

namespace velmaro::downloader {

using namespace Qt::StringLiterals;
using common::ProductTable;
using common::gui::Dialogs;

namespace {

constexpr int kSizeReplyChars = 1024;

QString caption()
{
    return u"Downloader - by Corvanti"_s;
}

QLabel* addLabel(QWidget* parent, QVBoxLayout* layout, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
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
    setObjectName(u"Form1"_s);
    setWindowTitle(caption());

    auto* layout = new QVBoxLayout(this);
    m_label2 = addLabel(this, layout, u"Label2"_s, u"Software"_s);
    m_label1 = addLabel(this, layout, u"Label1"_s, QString());
    m_label1->setWordWrap(true);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &DownloaderWindow::showProgress);
    connect(&m_services.inet1, &Transfer::stateChanged, this, &DownloaderWindow::sizeStateChanged);
    connect(&m_services.inet2, &Transfer::stateChanged, this,
            &DownloaderWindow::downloadStateChanged);
}

QString DownloaderWindow::temporaryFile() const
{
    return QDir(m_setup.workFolder).filePath(ProductTable::temporaryFileName(m_productName));
}

QString DownloaderWindow::signatureFile() const
{
    return temporaryFile() + u".sig"_s;
}

bool DownloaderWindow::start()
{
    if (m_productName.isEmpty()) {
        hide();
        return false;
    }
    show();
    m_label2->setText(u"Eseguibile: "_s + m_productName + u".exe"_s);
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
    if (state != 12 || m_phase != Phase::Sizing) {
        return;
    }
    m_expectedSize = sizeFromReply(m_services.inet1.getChunk(kSizeReplyChars));
    setCursor(Qt::WaitCursor);
    m_phase = Phase::Downloading;
    QFile::remove(temporaryFile());
    // A download that cannot start never completes: the window waits until it is closed.
    (void)m_services.inet2.execute(ProductTable::downloadCommand(m_productName, temporaryFile()));
}

void DownloaderWindow::downloadStateChanged(int state)
{
    if (m_phase == Phase::Downloading) {
        if (state == 5) {
            m_label1->setText(u"Download in corso...attendere"_s);
            m_timer1->start();
            m_startMs = m_services.clock.monotonicMilliseconds();
        } else if (state == 12) {
            downloadComplete();
        }
    } else if (m_phase == Phase::FetchingSignature) {
        if (state == 12) {
            signatureArrived();
        } else if (state == 11) {
            rejectDownload();
        }
    }
}

void DownloaderWindow::showProgress()
{
    ProgressInput input;
    const QFileInfo file(temporaryFile());
    if (file.isFile()) {
        input.measuredBytes = file.size();
    }
    input.expectedBytes = m_expectedSize;
    input.elapsedSeconds =
        static_cast<float>(m_services.clock.monotonicMilliseconds() - m_startMs) / 1000.0F;
    input.minimized = isMinimized();
    input.product = m_productName;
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
    m_phase = Phase::FetchingSignature;
    QFile::remove(signatureFile());
    const QString command =
        u"GET "_s + ProductTable::signaturePath(m_productName) + u" "_s + signatureFile();
    if (!m_services.inet2.execute(command)) {
        rejectDownload();
    }
}

void DownloaderWindow::signatureArrived()
{
    const common::Expected<QByteArray> verified =
        readVerifiedDownload(temporaryFile(), m_expectedSize, signatureFile(), m_setup.publicKey);
    QFile::remove(signatureFile());
    if (!verified) {
        rejectDownload();
        return;
    }
    m_phase = Phase::Ended;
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
        m_label1->repaint();
    };
    InstallProcedure install(m_productName, m_setup.programFolder, temporaryFile(),
                             m_services.launcher, std::move(hooks));
    install.run(*verified);
    end();
}

void DownloaderWindow::rejectDownload()
{
    m_phase = Phase::Ended;
    // Nothing unchecked is installed or left to be installed later; the product runs as it was.
    showDownloadError();
    QFile::remove(temporaryFile());
    QFile::remove(signatureFile());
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

void DownloaderWindow::end()
{
    m_phase = Phase::Ended;
    m_timer1->stop();
    emit finished();
}

void DownloaderWindow::restoreCaption()
{
    if (!isMinimized()) {
        setWindowTitle(caption());
    }
}

void DownloaderWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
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
    event->accept();
    end();
}

} // namespace velmaro::downloader
