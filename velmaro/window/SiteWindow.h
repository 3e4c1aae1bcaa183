#pragma once

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace velmaro::common::gui {
class Dialogs;
}
namespace velmaro::engine {
struct HazardGrid;
}
namespace velmaro::catalogue {
struct Catalogue;
}

namespace velmaro::window {

struct SiteState;

// The main window as the parts that plug into it (maps, export, spectra) see it: the state of the
// run, read-only, and the few actions they may take. Implemented by Form1; alive as long as the
// window; every call on the window's thread.
class SiteWindow
{
public:
    virtual ~SiteWindow() = default;

    // The window itself, as parent of message boxes and of other windows.
    virtual QWidget* widget() = 0;
    // The message box service every box of the program goes through.
    virtual common::gui::Dialogs& dialogs() = 0;
    // The folder of the running executable, without a trailing separator.
    virtual QString programFolder() const = 0;

    // The grid and the catalogue loaded at start-up (empty before, and for a missing database).
    virtual const engine::HazardGrid& grid() const = 0;
    virtual const catalogue::Catalogue& catalogue() const = 0;
    // The site as the window holds it now, with what the last site computation gave.
    virtual SiteState siteState() const = 0;

    // Selects `limitState` ("SLO", "SLD", "SLV", "SLC") in the limit-state list as a user's
    // choice would; the site computation has run to its end when this returns. A text that is
    // not an item of the list changes nothing.
    virtual void selectLimitState(const QString& limitState) = 0;

    // Puts `latitude` and `longitude` (decimal degrees) into the site's boxes as typing them
    // would: the province and region of a chosen municipality are dropped and the site
    // computation runs. Nothing while the boxes are read-only or once the run has ended.
    virtual void typeSite(const QString& latitude, const QString& longitude) = 0;

    // `listener` runs after every site computation, once the boxes are written and the maps
    // drawn. It must not throw. There is no way to remove it: listeners live as long as the window.
    virtual void addCalcolaListener(std::function<void()> listener) = 0;

    // Adds an item with `caption` to the menu whose objectName is `menuObjectName`: in
    // "Menù_File" after the items added before it and above a separator and "Esci", which stays
    // last; in "Menù_Help" at the end. The window owns the action. Null for an unknown menu.
    virtual QAction* addMenuItem(const QString& menuObjectName, const QString& caption) = 0;
};

} // namespace velmaro::window
