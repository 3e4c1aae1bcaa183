/*
 * Draws one island as a local map in two passes over its rings. The first feeds the site and every
 * ring point into the view's extent; the second, once fitToArea has set the scale, turns the same
 * points into pixels of a single path. Outline, site and caption are then painted in that order,
 * later ones over earlier ones.
 */
#include "velmaro/maps/IslandOutlineMap.h"

#include "velmaro/engine/Islands.h"
#include "velmaro/maps/MapStrokes.h"

#include <QPainter>
#include <QPainterPath>

namespace velmaro::maps::detail {

void paintIslandMap(QPainter& painter,
                    MapView& view,
                    const engine::Island& island,
                    double siteLonDeg,
                    double siteLatDeg,
                    PictureSize size,
                    double dotsPerInch,
                    QSize area)
{
    ExtentBuilder extent{view};
    extent.take(static_cast<float>(siteLonDeg), static_cast<float>(siteLatDeg));
    for (const auto& ring : island.rings) {
        for (const engine::OutlinePoint& p : ring) {
            extent.take(static_cast<float>(p.lon), static_cast<float>(p.lat));
        }
    }
    fitToArea(view, size.widthTwips, size.heightTwips);
    // Without a scale no point can be placed, so nothing is painted, not even the caption.
    if (view.DegPerTwip == 0.0F) {
        return;
    }
    const double pixelsPerTwip = dotsPerInch / kTwipsPerInch;
    QPainterPath outline;
    // Qt's default odd-even rule would leave a hole where two rings overlap; with winding, rings
    // of the same direction fill there.
    outline.setFillRule(Qt::WindingFill);
    for (const auto& ring : island.rings) {
        // Cleared only by a point that has a position, so a ring whose first points have none
        // still begins with its own moveTo.
        bool first = true;
        for (const engine::OutlinePoint& p : ring) {
            const std::optional<TwipPoint> at = positionTwips(view, p.lon, p.lat);
            if (!at) {
                continue;
            }
            const QPointF pixel(at->x * pixelsPerTwip, at->y * pixelsPerTwip);
            if (first) {
                outline.moveTo(pixel);
                first = false;
            } else {
                outline.lineTo(pixel);
            }
        }
        outline.closeSubpath();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(black(), 1.0));
    painter.setBrush(QColor(0xF0, 0xE8, 0xD0));
    painter.drawPath(outline);
    painter.restore();
    paintSite(painter, view, siteLonDeg, siteLatDeg, dotsPerInch);
    painter.setPen(black());
    const QString caption = QString::fromStdString(island.name) + QStringLiteral(", gruppo ")
                            + QString::fromStdString(island.group);
    text(painter, QPoint(4, 2), caption, painter.fontMetrics().ascent());
    (void)area;
}

} // namespace velmaro::maps::detail
