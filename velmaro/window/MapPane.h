#pragma once

class QWidget;

namespace velmaro::window {

class SiteWindow;

// The two maps of the main window. The window owns the two white drawing areas and calls the
// pane at the moments the maps are redrawn; the pane decides what is painted in them.
class MapPane
{
public:
    virtual ~MapPane() = default;

    // Called once while the window is built, before the start-up, with the window (which
    // outlives the pane's use of it) and the drawing areas "Picture1" (3015 x 3135 twips) and
    // "Picture2" (6735 x 3855 twips) at their final size. The pane may put its own widget into
    // each (a child filling it) or paint them another way.
    virtual void attach(SiteWindow& window, QWidget& picture1, QWidget& picture2) = 0;

    // Draw: redraws the whole-grid map and then the local map from window.grid(),
    // window.catalogue() and the last computation's site and nearest point in
    // window.siteState(). Called once the hazard grid is loaded at start-up, at the end of every
    // site computation that ends by drawing, and after one that leaves the values empty, so the
    // maps never keep a previous site. Must not throw.
    virtual void Draw(const SiteWindow& window) = 0;
};

// No maps: the drawing areas stay white.
class NoMapPane final : public MapPane
{
public:
    void attach(SiteWindow& /*window*/, QWidget& /*picture1*/, QWidget& /*picture2*/) override {}
    void Draw(const SiteWindow& /*window*/) override {}
};

} // namespace velmaro::window
