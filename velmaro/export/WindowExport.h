#pragma once

#include "velmaro/export/WorkbookOpener.h"
#include "velmaro/window/ExportSink.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace velmaro::exporting {

// The export behind the main window's "Esporta in Excel": runs exportAndOpen over the window's
// site state and shows a failure in a message box with the title "Velmaro" (an error icon, or a
// warning when the file was written but could not be opened). Shows nothing on success.
class WindowExport final : public window::ExportSink
{
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    // `opener` must outlive this object. `workFolder` receives the filled copies.
    WindowExport(WorkbookOpener& opener,
                 std::filesystem::path workFolder,
                 Now now = &std::chrono::system_clock::now);

    void exportToExcel(window::SiteWindow& window) override;

private:
    WorkbookOpener& m_opener;
    std::filesystem::path m_workFolder;
    Now m_now;
};

} // namespace velmaro::exporting
