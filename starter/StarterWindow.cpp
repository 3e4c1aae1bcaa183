#include "starter/StarterWindow.h"

#include "common/gui/Dialogs.h"
#include "common/gui/MakerWebLabel.h"
#include "common/platform/ReplaceFile.h"
#include "starter/Handover.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velmaro::starter {

using namespace Qt::StringLiterals;
using common::gui::Dialogs;

namespace {

constexpr int kCallerWaitMs = 30000;
constexpr int kCallerPollMs = 100;

} // namespace

StarterWindow::StarterWindow(QString commandText,
                             const QString& makerWeb,
                             QString publicKey,
                             common::ProcessLauncher& launcher,
                             common::gui::Dialogs& dialogs,
                             QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_commandText(std::move(commandText))
    , m_publicKey(std::move(publicKey))
    , m_launcher(launcher)
    , m_dialogs(dialogs)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Starter- by Corvanti"_s);

    m_label2 = new QLabel(u"Avvio dell'applicazione in corso, attendere..."_s, this);
    m_label2->setObjectName(u"Label2"_s);

    m_label7 = common::gui::makeMakerWebLabel(makerWeb, this);
    QLayout* webRow = common::gui::makeMakerWebRow(m_label7);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label2);
    layout->addLayout(webRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &StarterWindow::runHandover);
}

bool StarterWindow::start()
{
    if (m_commandText.isEmpty()) {
        hide();
        return false;
    }
    show();
    m_callerDeadline.setRemainingTime(kCallerWaitMs);
    m_timer1->start();
    return true;
}

void StarterWindow::runHandover()
{
    m_timer1->stop();
    // A running program cannot be replaced on Windows: let the product end first.
    if (m_callerProcess > 0 && !m_callerDeadline.hasExpired()
        && !common::platform::waitForProcessEnd(m_callerProcess, std::chrono::milliseconds(0))) {
        QTimer::singleShot(kCallerPollMs, this, &StarterWindow::runHandover);
        return;
    }
    const StarterCall call = splitCall(m_commandText);
    const HandoverResult result = starter::runHandover(call, m_publicKey, m_launcher);
    if (result.rejected) {
        m_dialogs.show(this, u"Errore"_s, callErrorText(call.product), Dialogs::Icon::Question,
                       Dialogs::Buttons::Ok);
    }
    emit finished();
}

} // namespace velmaro::starter
