/*
 * Paints three small images with QPainter. Each picture starts as a filled square from blank(),
 * gets its shapes from back to front with antialiasing on, and is returned by value, so nothing is
 * cached between calls. The two 16-pixel images start from an opaque colour, the 64-pixel one from
 * transparent. Coordinates are pixels from the top left, with y growing downwards.
 */
#include "velmaro/window/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace velmaro::window {

namespace {

// The face colour of a status bar, so the opaque bitmaps blend in.
const QColor kPanelFace(239, 239, 239);

QImage blank(int size, const QColor& fill)
{
    // A QImage built from a size holds uninitialised pixels, so the fill must come before any
    // painting.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

} // namespace

QImage timerPicture()
{
    QImage image = blank(16, kPanelFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(6.5, 0.5, 3, 2)); // crown
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 2.5, 13, 13));
    p.setPen(QPen(QColor(180, 20, 20), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Both hands start at the centre of the dial: 1.5 + 13 / 2 = 8 and 2.5 + 13 / 2 = 9.
    p.drawLine(QPointF(8, 9), QPointF(8, 4.5));
    p.setPen(QPen(QColor(40, 40, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 9), QPointF(11, 10.5));
    return image;
}

QImage internetPicture()
{
    QImage image = blank(16, kPanelFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF globe(1.5, 1.5, 13, 13);
    p.setPen(QPen(QColor(20, 70, 140), 1.1));
    p.setBrush(QColor(110, 170, 230));
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13)); // meridians
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8)); // equator
    // At 3.2 above or below the equator the globe reaches about 5.7 to either side of x = 8, so
    // lines from 3 to 13 stay inside it.
    p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
    p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
    return image;
}

QImage programIcon()
{
    QImage image = blank(64, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded tile in the colours of a hazard map.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(255, 214, 102));
    tile.setColorAt(1, QColor(214, 64, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // A seismic trace across the tile.
    QPainterPath trace;
    const QPointF points[] = {{6, 34},  {16, 34}, {20, 26}, {24, 44}, {29, 12}, {34, 54},
                              {38, 22}, {42, 40}, {46, 30}, {50, 34}, {58, 34}};
    trace.moveTo(points[0]);
    for (const QPointF& point : points) {
        trace.lineTo(point);
    }
    // Without this the open path would be filled with the tile's gradient.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 30, 30), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);
    // Four grid points around the site, as the program finds them.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF& corner :
         {QPointF(12, 12), QPointF(52, 12), QPointF(12, 52), QPointF(52, 52)}) {
        p.drawEllipse(corner, 3.5, 3.5);
    }
    return image;
}

} // namespace velmaro::window
