/*
 * Connects the main window to the export. An adapter answers the export's questions straight from
 * the window, so selecting a limit state through it also changes what its later reads return. The
 * click handler first settles the project data, then takes the descriptive details from one copy
 * of the site state, then runs exportAndOpen with both. The outcome decides what the user sees:
 * nothing, a message offering the folder when a copy was written, or an error when none was.
 */
#include "velmaro/export/WindowExport.h"

#include "common/PathText.h"
#include "common/gui/Dialogs.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/engine/ValueSourceNote.h"
#include "velmaro/export/SpreadsheetExport.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <QDate>
#include <QDir>
#include <QString>

namespace velmaro::exporting {

namespace {

// The window's site state as the export reads it.
class WindowPanel final : public LimitStatePanel
{
public:
    explicit WindowPanel(window::SiteWindow& window)
        : m_window(window)
    {}

    // Each getter asks the window anew and keeps no copy, so a read after selectLimitState
    // reflects the window's state at that moment.
    std::string agMs2() const override { return m_window.siteState().output.agMs2; }
    std::string nominalLife() const override { return m_window.siteState().input.nominalLife; }
    std::string useClass() const override { return m_window.siteState().input.useClass; }
    std::string limitState() const override { return m_window.siteState().input.limitState; }
    void selectLimitState(const std::string& limitState) override
    {
        m_window.selectLimitState(QString::fromStdString(limitState));
    }
    engine::SiteResult siteResult() const override { return m_window.siteState().output.site; }

    // The chosen municipality names the site only while the boxes hold its coordinates.
    std::string siteName() const override
    {
        const window::SiteState site = m_window.siteState();
        if (site.municipality.empty()) {
            return {};
        }
        const catalogue::MunicipalityChoice choice =
            catalogue::chooseMunicipality(m_window.catalogue(), site.municipality);
        // Plain equality with the contents of the boxes: once either coordinate has been edited
        // away from the municipality's own, the name is withheld and exportFileName falls back to
        // the coordinates.
        const bool sameSite = choice.latitude == site.input.latitudeText
                              && choice.longitude == site.input.longitudeText;
        return sameSite ? site.municipality : std::string();
    }

private:
    window::SiteWindow& m_window;
};

} // namespace

WindowExport::WindowExport(WorkbookOpener& opener, std::filesystem::path workFolder, Now now)
    : m_opener(opener)
    , m_workFolder(std::move(workFolder))
    , m_now(std::move(now))
{}

void WindowExport::exportToExcel(window::SiteWindow& window)
{
    using common::gui::Dialogs;
    // Borrows the window by reference and lives no longer than this call.
    WindowPanel panel(window);
    const QString settingsFile =
        QDir(window.programFolder()).filePath(QStringLiteral("Settings.ini"));
    ExportDetails details;
    // Without values the export refuses at once; asking for the project first would be in vain.
    if (!panel.agMs2().empty()) {
        std::optional<common::ProjectData> project =
            m_prompt != nullptr ? common::askProjectData(*m_prompt, window.widget(), settingsFile)
                                : common::loadProjectData(settingsFile, QDate::currentDate());
        // An empty optional ends the export silently, before any file is written.
        if (!project) {
            return;
        }
        details.project = std::move(*project);
        // Taken after the prompt has closed and before exportAndOpen selects other limit states,
        // so the notes below describe the output for the state the user had chosen.
        const window::SiteState site = window.siteState();
        details.municipality = panel.siteName();
        // The province goes with the municipality: when siteName() withholds the name, the
        // province stays empty too, while the region below is filled either way.
        if (!details.municipality.empty()) {
            details.province = site.province;
        }
        details.region = site.input.regionText;
        const bool onNearestPoint = engine::isOnNearestPoint(site.input.longitudeText,
                                                             site.input.latitudeText, site.output);
        details.valuesSource = engine::valueSourceNote(site.output, onNearestPoint);
        details.datum = engine::datumDescription(site.output);
        details.spectrum = common::loadSpectrumChoice(settingsFile);
    }
    const std::filesystem::path programFolder = common::fsPath(window.programFolder());
    const ExportOutcome outcome =
        exportAndOpen(panel, programFolder, m_workFolder, m_opener, m_now(), details);
    // An empty text stands for an outcome that needs no message, such as Opened.
    const std::string message = exportMessage(outcome);
    if (message.empty()) {
        return;
    }
    const QString title = QString::fromUtf8(kMessageTitle);
    const QString text = QString::fromStdString(message);
    if (outcome.status == ExportStatus::NoOpener || outcome.status == ExportStatus::OpenFailed) {
        // The copy is there: say where, and offer its folder.
        const Dialogs::Icon icon = outcome.status == ExportStatus::NoOpener
                                       ? Dialogs::Icon::Information
                                       : Dialogs::Icon::Warning;
        const Dialogs::Answer answer = window.dialogs().show(window.widget(), title, text, icon,
                                                             Dialogs::Buttons::OkOpenFolder);
        // The folder is opened only on request; a refusal gets a second message naming it, so the
        // user can still find the copy by hand.
        if (answer == Dialogs::Answer::OpenFolder
            && !m_opener.openFolder(outcome.file.parent_path())) {
            const QString folder =
                QDir::toNativeSeparators(common::pathQString(outcome.file.parent_path()));
            window.dialogs().show(
                window.widget(), title,
                QStringLiteral("Impossibile aprire la cartella \"%1\".").arg(folder),
                Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        }
        return;
    }
    // The outcomes left here have no finished copy, hence the error icon and no folder button.
    window.dialogs().show(window.widget(), title, text, Dialogs::Icon::Critical,
                          Dialogs::Buttons::Ok);
}

} // namespace velmaro::exporting
