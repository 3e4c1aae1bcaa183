#pragma once

#include "velmaro/maps/Coastline.h"
#include "velmaro/maps/MapRenderer.h"
#include "velmaro/maps/MapView.h"
#include "velmaro/maps/widgets/MapPicture.h"
#include "velmaro/window/MapPane.h"

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace velmaro::maps::widgets {

// The two maps of the main window: a MapPicture fills each drawing area and shows what the
// cached renderer painted. A click on either map writes the clicked latitude and longitude into
// "Text2" and "Text1" (four decimals, "." as decimal mark) through the boxes' own typed-change
// path, so the window treats it as typed: "Text14" and "Text15" are emptied and the site
// computation runs. The pictures are painted afresh when the screen's DPI, device pixel ratio or
// the font change. The coastline comes from the program folder's "Database.mdb". Lives on the
// window's thread; must outlive nothing but its calls.
class MapWidgetsPane final : public QObject, public window::MapPane
{
    Q_OBJECT

public:
    explicit MapWidgetsPane(QObject* parent = nullptr);
    ~MapWidgetsPane() override;

    void attach(QWidget& picture1, QWidget& picture2) override;
    void Draw(const window::SiteWindow& window) override;

    // The map widgets (null before attach) and the view shared by the two maps.
    MapPicture* picture1() const { return m_picture1; }
    MapPicture* picture2() const { return m_picture2; }
    const MapView& view() const { return m_view; }

private:
    void typeSite(double latDeg, double lonDeg);
    void redrawForNewSurface();
    QLineEdit* box(const char* objectName) const;

    QPointer<MapPicture> m_picture1;
    QPointer<MapPicture> m_picture2;
    MapRenderer m_renderer;
    Coastline m_coast; // from the program folder's database at the first Draw
    bool m_coastLoaded = false;
    MapView m_view;
    MapView m_viewBeforeLastDraw; // what a redraw for a new surface starts from
    const window::SiteWindow* m_lastWindow = nullptr;
    QPointer<QWidget> m_lastWindowWidget; // tells when the window has gone
};

} // namespace velmaro::maps::widgets
