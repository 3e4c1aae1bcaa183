/*
 * Joins two images on a new sheet. Sizes are added in logical pixels, so pictures of different
 * device pixel ratios still line up, and the sheet takes its ratio and resolution from the left
 * one.
 */
#include "velmaro/maps/MapImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmaro::maps {

QImage sideBySide(const QImage& left, const QImage& right, int gap)
{
    const double ratio = left.isNull() ? 1.0 : left.devicePixelRatio();
    const QSizeF a = left.deviceIndependentSize();
    const QSizeF b = right.deviceIndependentSize();
    const double width = a.width() + gap + b.width();
    const double height = std::max(a.height(), b.height());
    // Rounded up to keep a partly covered last pixel: 658 logical pixels at ratio 1.25 need 822.5,
    // so 823.
    QImage sheet(static_cast<int>(std::ceil(width * ratio)),
                 static_cast<int>(std::ceil(height * ratio)), QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    sheet.setDotsPerMeterX(left.dotsPerMeterX());
    sheet.setDotsPerMeterY(left.dotsPerMeterY());
    sheet.fill(QColor(224, 224, 224));
    QPainter painter(&sheet);
    painter.drawImage(QPointF(0, 0), left);
    painter.drawImage(QPointF(a.width() + gap, 0), right);
    return sheet;
}

} // namespace velmaro::maps
