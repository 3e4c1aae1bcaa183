#pragma once

#include <QString>

class QWidget;

namespace velmaro::common {
class ProcessLauncher;
class UsageStats;
} // namespace velmaro::common
namespace velmaro::common::gui {
class Dialogs;
}

namespace velmaro::window {

// What the update client may see and do in the main window. Implemented by Form1; alive as long
// as the window; every call on the window's thread.
class UpdateContext
{
public:
    virtual ~UpdateContext() = default;

    virtual QWidget* widget() = 0;
    virtual common::gui::Dialogs& dialogs() = 0;
    // Starts Downloader and the like; never through a shell.
    virtual common::ProcessLauncher& processLauncher() = 0;
    // The folder of the running executable, without a trailing separator.
    virtual QString programFolder() const = 0;
    // The work folder ("c:\temp" on Windows, or the setting); created by the start-up.
    virtual QString workFolder() const = 0;
    // The usage statistics of this run, loaded at start-up and saved by the shut-down; the live
    // update adds its downloads to DownloadedFiles and DownloadedMegabytes here.
    virtual common::UsageStats& usageStats() = 0;
    // The text of the status-bar panel "Download".
    virtual QString downloadPanelText() const = 0;
    virtual void setDownloadPanelText(const QString& text) = 0;
    // Ends the run at once without the shut-down: the statistics of this run are not saved and
    // no temporary file is deleted (the hand-over to Downloader). No event of the window runs
    // after it.
    virtual void endWithoutShutDown() = 0;
};

// The version check and the live update, as the main window calls them.
class UpdateHook
{
public:
    virtual ~UpdateHook() = default;

    // ControlliInternet: starts a version check and returns at once; the answer arrives later as
    // events on the window's thread. Called at the end of the start-up and by the menu item
    // "Controlla aggiornamenti" (which has already set the "Download" panel's text). `window`
    // outlives the hook's work. Must not throw.
    virtual void ControlliInternet(UpdateContext& window) = 0;
};

// No update client: the check does nothing.
class NoUpdateHook final : public UpdateHook
{
public:
    void ControlliInternet(UpdateContext& /*window*/) override {}
};

} // namespace velmaro::window
