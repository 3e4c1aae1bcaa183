#include "velmaro/maps/widgets/MapPicture.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmaro::maps::widgets {

MapPicture::MapPicture(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true); // a shown tool tip follows the pointer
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

std::optional<GeoPoint> MapPicture::geoAt(QPoint position) const
{
    if (!m_view) {
        return std::nullopt;
    }
    const double twipsPerPixel = kTwipsPerInch / m_dotsPerInch;
    return maps::geoAt(*m_view, (position.x() + 0.5) * twipsPerPixel,
                       (position.y() + 0.5) * twipsPerPixel);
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
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPointF(0, 0), m_picture);
    checkSurface();
}

void MapPicture::checkSurface()
{
    if (m_picture.isNull() || m_surfaceChangeSent) {
        return;
    }
    const MapSurface now = surfaceFor(*this);
    const bool sameRatio = std::abs(now.devicePixelRatio - m_picture.devicePixelRatio()) < 1e-9;
    const bool sameDpi = std::abs(now.dotsPerInch - m_dotsPerInch) < 1e-9;
    if (!sameRatio || !sameDpi) {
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
        emit positionClicked(geo->latDeg, geo->lonDeg);
    }
}

void MapPicture::mouseMoveEvent(QMouseEvent* event)
{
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

void MapPicture::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && !m_surfaceChangeSent && !m_picture.isNull()) {
        m_surfaceChangeSent = true;
        emit surfaceChanged();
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

MapSurface surfaceFor(const QWidget& widget)
{
    MapSurface surface;
    surface.dotsPerInch = widget.logicalDpiX() > 0 ? widget.logicalDpiX() : 96.0;
    surface.devicePixelRatio = widget.devicePixelRatioF() > 0.0 ? widget.devicePixelRatioF() : 1.0;
    surface.font = widget.font();
    return surface;
}

} // namespace velmaro::maps::widgets
