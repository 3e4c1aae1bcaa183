#pragma once

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace velmaro::maps::widgets {

// Shows one painted map and forwards the user's pointer in degrees: a press with the left button
// reports the position pressed, moving with the button held reports each position passed (read
// in the view shown at the press, so a map redrawn meanwhile does not shift them) until the
// release; the wheel and a double click are forwarded; a tool tip shows the latitude and
// longitude under the pointer. Paints nothing itself beyond the picture, drawn at its top-left
// corner at the picture's device pixel ratio, so it stays sharp on high-DPI screens.
class MapPicture final : public QWidget
{
    Q_OBJECT

public:
    explicit MapPicture(QWidget* parent = nullptr);

    // Shows `picture`; `view` is the view it was drawn with and `dotsPerInch` the DPI its twips
    // were turned into pixels at; no view means the picture shows no map (clicks and tool tips
    // then do nothing).
    void setPicture(const QImage& picture, const std::optional<MapView>& view, double dotsPerInch);
    const QImage& picture() const { return m_picture; }

    // The position under a point of the widget (logical pixels): the middle of that pixel turned
    // back into degrees. Nothing when the picture shows no map.
    std::optional<GeoPoint> geoAt(QPoint position) const;
    // "Latitudine 45.1234 - Longitudine 9.1234" for the point; empty when it shows no map.
    QString toolTipAt(QPoint position) const;

    // The view shown (nothing when the picture shows no map) and the DPI it was drawn at.
    const std::optional<MapView>& view() const { return m_view; }
    double dotsPerInch() const { return m_dotsPerInch; }
    // True between a press with the left button on a map and its release.
    bool isDragging() const { return m_dragView.has_value(); }

signals:
    // The user pressed the left button on the map at this position.
    void positionClicked(double latDeg, double lonDeg);
    // The pointer moved to this position with the left button held since a press on the map.
    void positionDragged(double latDeg, double lonDeg);
    // The left button was released after a press on the map.
    void dragFinished();
    // The wheel turned by `steps` notches (positive away from the user) over `position`
    // (logical pixels), while the picture shows a map.
    void wheelTurned(QPoint position, double steps);
    // A double click with the left button on the map.
    void doubleClicked();
    // The screen's DPI, its device pixel ratio, the font or the widget's size differ from those
    // of the picture shown: it should be painted afresh. Emitted at most once per picture.
    void surfaceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void checkSurface();
    void askForNewSurface();
    std::optional<GeoPoint> geoIn(const MapView& view, QPoint position) const;

    QImage m_picture;
    std::optional<MapView> m_view;
    std::optional<MapView> m_dragView; // the view shown at the press, while the button is held
    double m_dotsPerInch = 96.0;
    bool m_surfaceChangeSent = false;
};

// The surface a map shown in `widget` is to be painted for: the widget's logical DPI, its
// device pixel ratio and its font (the window's default). The areas' sizes stay the defaults.
MapSurface surfaceFor(const QWidget& widget);

// The outer size in twips of a drawing area of `pixels` at `dotsPerInch`: `standard` when the
// area has the pixel size those twips give (so the window at its laid-out size draws exactly
// the formulas' maps), else the pixels turned into twips.
PictureSize areaTwips(QSize pixels, double dotsPerInch, PictureSize standard);

} // namespace velmaro::maps::widgets
