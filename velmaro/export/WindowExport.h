#pragma once

#include "common/ProjectPrompt.h"
#include "velmaro/export/WorkbookOpener.h"
#include "velmaro/window/ExportSink.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace velmaro::exporting {

// The export behind the main window's "Esporta in Excel": asks for the project data (when a
// prompt is set; a cancel ends the export), runs exportAndOpen over the window's site state with
// the spectrum settings last used in the spectra window ("Settings.ini" of the program folder),
// and shows a failure in a message box with the title "Velmaro" (an error icon, or a warning
// when the file was written but could not be opened). When no program can open the workbook it
// says "Esportazione completata: <path>" with a button that opens the folder. Shows nothing when
// the workbook was opened.
class WindowExport final : public window::ExportSink
{
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    // `opener` must outlive this object. `workFolder` receives the filled copies.
    WindowExport(WorkbookOpener& opener,
                 std::filesystem::path workFolder,
                 Now now = &std::chrono::system_clock::now);

    // The dialog asked before each export; null (the default): the remembered data, unasked.
    void setProjectPrompt(common::ProjectPrompt* prompt) { m_prompt = prompt; }

    void exportToExcel(window::SiteWindow& window) override;

private:
    common::ProjectPrompt* m_prompt = nullptr;
    WorkbookOpener& m_opener;
    std::filesystem::path m_workFolder;
    Now m_now;
};

} // namespace velmaro::exporting
