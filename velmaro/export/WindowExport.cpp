#include "velmaro/export/WindowExport.h"

#include "common/gui/Dialogs.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/export/SpreadsheetExport.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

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
    WindowPanel panel(window);
    const std::filesystem::path programFolder(window.programFolder().toStdU16String());
    const ExportOutcome outcome =
        exportAndOpen(panel, programFolder, m_workFolder, m_opener, m_now());
    const std::string message = exportMessage(outcome);
    if (message.empty()) {
        return;
    }
    // A written copy that did not open is still there for the user: a warning, not an error.
    const common::gui::Dialogs::Icon icon = outcome.status == ExportStatus::OpenFailed
                                                ? common::gui::Dialogs::Icon::Warning
                                                : common::gui::Dialogs::Icon::Critical;
    window.dialogs().show(window.widget(), QString::fromUtf8(kMessageTitle),
                          QString::fromStdString(message), icon, common::gui::Dialogs::Buttons::Ok);
}

} // namespace velmaro::exporting
