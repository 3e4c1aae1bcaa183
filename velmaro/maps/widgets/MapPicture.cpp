/*
 * Keeps a painted image together with the view and DPI it was drawn at, and uses those two to turn
 * pointer pixels back into degrees for its signals and tool tips. A press copies the view, and
 * moves are read in that copy until the drag ends. Changes of surface are noticed while painting,
 * on a resize or on a font change; all three share one flag, which setPicture clears, so a picture
 * asks for its replacement once.
 */
#include "velmaro/maps/widgets/MapPicture.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmaro::maps::widgets {

MapPicture::MapPicture(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true); // a shown tool tip follows the pointer
    // Qt then does not erase the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapPicture::setPicture(const QImage& picture,
                            const std::optional<MapView>& view,
                            double dotsPerInch)
{
    m_picture = picture;
    m_view = view;
    m_dotsPerInch = dotsPerInch > 0.0 ? dotsPerInch : 96.0;
    m_surfaceChangeSent = false;
    update();
}

std::optional<GeoPoint> MapPicture::geoIn(const MapView& view, QPoint position) const
{
    // At 96 DPI a pixel is 1440 / 96 = 15 twips, so pixel 10 is read at its middle, 10.5 x 15 =
    // 157.5 twips.
    const double twipsPerPixel = kTwipsPerInch / m_dotsPerInch;
    return maps::geoAt(view, (position.x() + 0.5) * twipsPerPixel,
                       (position.y() + 0.5) * twipsPerPixel);
}

std::optional<GeoPoint> MapPicture::geoAt(QPoint position) const
{
    if (!m_view) {
        return std::nullopt;
    }
    return geoIn(*m_view, position);
}

QString MapPicture::toolTipAt(QPoint position) const
{
    const auto geo = geoAt(position);
    if (!geo) {
        return {};
    }
    return u"Latitudine %1 - Longitudine %2"_s.arg(
        QString::fromStdString(coordinateText(geo->latDeg)),
        QString::fromStdString(coordinateText(geo->lonDeg)));
}

void MapPicture::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Shows wherever the picture is smaller than the widget, as after enlarging it and before a
    // new picture arrives.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPointF(0, 0), m_picture);
    checkSurface();
}

// Compares only pixel ratio and DPI; size and font changes come through askForNewSurface instead.
void MapPicture::checkSurface()
{
    if (m_picture.isNull() || m_surfaceChangeSent) {
        return;
    }
    const MapSurface now = surfaceFor(*this);
    const bool sameRatio = std::abs(now.devicePixelRatio - m_picture.devicePixelRatio()) < 1e-9;
    const bool sameDpi = std::abs(now.dotsPerInch - m_dotsPerInch) < 1e-9;
    if (!sameRatio || !sameDpi) {
        // Set before the signal: a slot called directly may hand over a new picture, and the flag
        // that setPicture clears must stay cleared.
        m_surfaceChangeSent = true;
        emit surfaceChanged();
    }
}

void MapPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto geo = geoAt(event->position().toPoint());
    if (geo) {
        // Stored before the signal, so a slot that replaces the picture changes m_view but not the
        // drag's view, and isDragging() is already true there. A press where no map is shown
        // starts no drag.
        m_dragView = m_view;
        emit positionClicked(geo->latDeg, geo->lonDeg);
    }
}

void MapPicture::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragView && (event->buttons() & Qt::LeftButton) != 0) {
        if (const auto geo = geoIn(*m_dragView, event->position().toPoint())) {
            emit positionDragged(geo->latDeg, geo->lonDeg);
        }
    } else if (m_dragView) {
        // The release went elsewhere (a box took the pointer meanwhile): the drag is over.
        m_dragView.reset();
        emit dragFinished();
    }
    // A move only updates a tip already on screen; opening one is left to the ToolTip event.
    if (QToolTip::isVisible()) {
        const QString text = toolTipAt(event->position().toPoint());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void MapPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragView) {
        // Cleared first, so slots of dragFinished see isDragging() false.
        m_dragView.reset();
        emit dragFinished();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so the first click has already reported its
// position, and the release that follows finds no drag to finish.
void MapPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_view) {
        emit doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MapPicture::wheelEvent(QWheelEvent* event)
{
    // Eighths of a degree: a usual notch is 120, and a finer wheel sending -60 gives -0.5 steps.
    // Purely horizontal scrolling has y = 0 and is left to the parent.
    const int eighths = event->angleDelta().y();
    if (!m_view || eighths == 0) {
        event->ignore();
        return;
    }
    emit wheelTurned(event->position().toPoint(), eighths / 120.0); // 15 degrees a notch
    event->accept();
}

void MapPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    askForNewSurface();
}

// Does nothing until a picture has been set, so the resize when the widget is first laid out sends
// no signal.
void MapPicture::askForNewSurface()
{
    if (!m_surfaceChangeSent && !m_picture.isNull()) {
        m_surfaceChangeSent = true;
        emit surfaceChanged();
    }
}

void MapPicture::changeEvent(QEvent* event)
{
    // The font is part of what surfaceFor reports, so a picture painted with the old one is out of
    // date.
    if (event->type() == QEvent::FontChange) {
        askForNewSurface();
    }
    QWidget::changeEvent(event);
}

bool MapPicture::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

PictureSize areaTwips(QSize pixels, double dotsPerInch, PictureSize standard)
{
    MapSurface at;
    at.dotsPerInch = dotsPerInch > 0.0 ? dotsPerInch : 96.0;
    // Whole pixels cannot express every size in twips: at 96 DPI, 67 pixels turn back into 1005
    // twips, so a standard side of 1000 would come back altered. An empty area also gets the
    // standard size, which avoids a zero side.
    if (pixels == at.pixelSize(standard) || pixels.isEmpty()) {
        return standard;
    }
    const double twipsPerPixel = kTwipsPerInch / at.dotsPerInch;
    return {static_cast<int>(std::lround(pixels.width() * twipsPerPixel)),
            static_cast<int>(std::lround(pixels.height() * twipsPerPixel))};
}

MapSurface surfaceFor(const QWidget& widget)
{
    MapSurface surface;
    surface.dotsPerInch = widget.logicalDpiX() > 0 ? widget.logicalDpiX() : 96.0;
    surface.devicePixelRatio = widget.devicePixelRatioF() > 0.0 ? widget.devicePixelRatioF() : 1.0;
    surface.font = widget.font();
    return surface;
}

} // namespace velmaro::maps::widgets
