#include "velmaro/update/gui/UpdateWindowHook.h"

#include "common/gui/Dialogs.h"
#include "velmaro/update/UpdateClient.h"
#include "velmaro/window/ProgramVersion.h"

#include <QWidget>

namespace velmaro::update {

using common::gui::Dialogs;

namespace {

using namespace Qt::StringLiterals;

const QString kRejected = u"aggiornamento rifiutato: "_s;

// The panel's text for how a check ended, given what it shows; null to leave it.
QString outcomeText(UpdateOutcome outcome, const QString& shown)
{
    switch (outcome) {
    case UpdateOutcome::Unreachable:
        return u"server non raggiungibile"_s;
    case UpdateOutcome::AllCurrent:
        return u"nessun aggiornamento"_s;
    case UpdateOutcome::Rejected:
        // The client names the reason when it has one.
        return shown.startsWith(kRejected) ? QString() : kRejected + u"elenco dei file mancante"_s;
    case UpdateOutcome::None:
    case UpdateOutcome::Done:
    case UpdateOutcome::Interrupted:
    case UpdateOutcome::HandedOver:
        break;
    }
    return {};
}

} // namespace

// The window as the update client sees it.
class UpdateWindowHook::WindowUi final : public UpdateUi
{
public:
    explicit WindowUi(window::UpdateContext& window)
        : m_window(window)
    {}

    void setDownloadText(const QString& text, bool paintNow) override
    {
        m_window.setDownloadPanelText(text);
        if (paintNow && m_window.widget() != nullptr) {
            m_window.widget()->repaint();
        }
    }

    bool askYesNo(const QString& title, const QString& text) override
    {
        return m_window.dialogs().show(m_window.widget(), title, text, Dialogs::Icon::Information,
                                       Dialogs::Buttons::YesNo)
               == Dialogs::Answer::Yes;
    }

    void endWithoutShutDown() override { m_window.endWithoutShutDown(); }

    common::UsageStats& usageStats() override { return m_window.usageStats(); }

    // The panel ends every check with what came of it, so a check never seems to go on.
    void updateEnded(UpdateOutcome outcome) override
    {
        const QString text = outcomeText(outcome, m_window.downloadPanelText());
        if (!text.isNull()) {
            m_window.setDownloadPanelText(text);
        }
    }

    window::UpdateContext& context() { return m_window; }

private:
    window::UpdateContext& m_window;
};

UpdateWindowHook::UpdateWindowHook(common::Settings settings)
    : m_settings(std::move(settings))
{}

UpdateWindowHook::~UpdateWindowHook() = default;

void UpdateWindowHook::ControlliInternet(window::UpdateContext& window)
{
    if (!m_client || &m_ui->context() != &window) {
        m_client.reset();
        m_ui = std::make_unique<WindowUi>(window);
        UpdateEnvironment env;
        env.programFolder = window.programFolder();
        // A work folder set to the program folder could put a download on an installed file.
        env.workFolder = m_settings.downloadWorkFolder(window.programFolder());
        common::createWorkFolder(env.workFolder);
        env.ownVersion = QString::fromLatin1(window::ProgramVersion);
        env.server = m_settings.updateServer();
        env.publicKey = m_settings.publicKey();
        env.minimumRate = m_settings.minimumRate();
        m_client = std::make_unique<UpdateClient>(env, *m_ui, window.processLauncher());
    }
    if (m_client->isLiveUpdateRunning()) {
        // The menu has already written its text; the running chain's text comes back.
        window.setDownloadPanelText(m_client->lastDownloadText());
        return;
    }
    m_client->ControlliInternet();
}

} // namespace velmaro::update
