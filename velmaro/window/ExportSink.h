#pragma once

namespace velmaro::window {

class SiteWindow;

// What the push button "Esporta in Excel" (Command1) does. The window only forwards the click.
class ExportSink
{
public:
    virtual ~ExportSink() = default;

    // The export, run on every click of Command1. It may read the window's state, show its
    // messages through window.dialogs(), and select each limit state in turn with
    // window.selectLimitState (which runs the site computation each time); it should leave the
    // limit state as it found it. Must not throw.
    virtual void exportToExcel(SiteWindow& window) = 0;
};

// No export: the button does nothing.
class NoExportSink final : public ExportSink
{
public:
    void exportToExcel(SiteWindow& /*window*/) override {}
};

} // namespace velmaro::window
