#pragma once

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace velmaro::maps::widgets {

// Shows one painted map and forwards the user's pointer in degrees: a click reports the
// position clicked, a tool tip shows the latitude and longitude under the pointer. Paints
// nothing itself beyond the picture, drawn at its top-left corner at the picture's device pixel
// ratio, so it stays sharp on high-DPI screens.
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

signals:
    // The user clicked the map with the left button at this position.
    void positionClicked(double latDeg, double lonDeg);
    // The screen's DPI, its device pixel ratio or the font differ from those of the picture
    // shown: it should be painted afresh. Emitted at most once per picture.
    void surfaceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void checkSurface();

    QImage m_picture;
    std::optional<MapView> m_view;
    double m_dotsPerInch = 96.0;
    bool m_surfaceChangeSent = false;
};

// The surface a map shown in `widget` is to be painted for: the widget's logical DPI, its
// device pixel ratio and its font (the window's default).
MapSurface surfaceFor(const QWidget& widget);

} // namespace velmaro::maps::widgets
