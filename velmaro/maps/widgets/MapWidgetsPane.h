#pragma once

#include "velmaro/engine/Datum.h"
#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/MapRenderer.h"
#include "velmaro/maps/MapView.h"
#include "velmaro/maps/widgets/MapPicture.h"
#include "velmaro/window/MapPane.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velmaro::maps::widgets {

// The two maps of the main window: a MapPicture fills each drawing area and shows what the
// cached renderer painted, at the area's size. A press on either map types the latitude and
// longitude under the pointer (four decimals, "." as decimal mark) as the site through
// SiteWindow::typeSite, so the window treats it as typed: the province and region are dropped
// and the site computation runs; dragging with the button held does the
// same at every move, and the release keeps the last site. While the site is dragged on the
// local map, that map keeps the view it had at the press, so the marker follows the pointer;
// the release draws it around the site again. The wheel zooms the local map around the pointer
// (the window of 0.1 degree around the site is the default); a double click or the button
// "ResetLocalMap" goes back to it, and so does a site that falls outside the zoomed view. The
// pictures are painted afresh when the areas' sizes, the screen's DPI, device pixel ratio or the
// font change. The coastline comes from the program folder's "Database.mdb". Lives on the
// window's thread; must outlive nothing but its calls.
class MapWidgetsPane final : public QObject, public window::MapPane
{
    Q_OBJECT

public:
    explicit MapWidgetsPane(QObject* parent = nullptr);
    ~MapWidgetsPane() override;

    void attach(window::SiteWindow& window, QWidget& picture1, QWidget& picture2) override;
    void Draw(const window::SiteWindow& window) override;

    // The map widgets (null before attach) and the view shared by the two maps.
    MapPicture* picture1() const { return m_picture1; }
    MapPicture* picture2() const { return m_picture2; }
    const MapView& view() const { return m_view; }
    // The surface the pictures were last painted for: DPI, ratio, font and the areas' sizes.
    const MapSurface& surface() const { return m_renderer.surface(); }
    // The view the user zoomed the local map to; nothing at the default window.
    const std::optional<MapView>& localZoom() const { return m_localZoom; }

    // How much one notch of the wheel scales the local map, and the most it zooms in and out
    // from the default window (further out the map would take longer than a drag step may).
    static constexpr double kZoomPerNotch = 0.8;
    static constexpr double kMostZoomIn = 16.0;
    static constexpr double kMostZoomOut = 4.0;

private:
    void typeSite(double latDeg, double lonDeg);
    void startDrag(bool onLocalMap, double latDeg, double lonDeg);
    void finishDrag();
    void zoomLocalMap(QPoint position, double notches);
    void resetLocalMap();
    void redrawForNewSurface();
    void redraw();
    MapSurface currentSurface() const;

    QPointer<MapPicture> m_picture1;
    QPointer<MapPicture> m_picture2;
    MapRenderer m_renderer;
    Coastline m_coast; // from the program folder's database at the first Draw
    bool m_coastLoaded = false;
    MapView m_view;
    MapView m_viewBeforeLastDraw;        // what a redraw for a new surface starts from
    std::optional<MapView> m_localZoom;  // the user's view of the local map
    std::optional<MapView> m_heldLocal;  // the local map's view while the site is dragged on it
    std::optional<float> m_defaultScale; // the local map's scale at its default window
    QPointer<QWidget> m_resetButton;
    window::SiteWindow* m_window = nullptr; // from attach
    // ED50 map positions to WGS84 texts, made at the first click under WGS84.
    std::unique_ptr<engine::DatumConverter> m_datumConverter;
    const window::SiteWindow* m_lastWindow = nullptr;
    QPointer<QWidget> m_lastWindowWidget; // tells when the window has gone
};

} // namespace velmaro::maps::widgets
