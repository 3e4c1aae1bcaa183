/*
 * Decides which curves a component has and paints them with a plain QPainter. spectrumCurves hands
 * out pointers into the table, not copies, in the order in which the curves are drawn and listed
 * in the legend. The pen and caption helpers also serve the window's own chart, so screen and
 * paper agree. paintSpectraChart first settles the scales, then draws grid, axes, curves and
 * legend, taking margins and line widths from the height of the painter's font.
 */
#include "velmaro/spectra/report/SpectraChart.h"

#include "velmaro/spectra/ChartStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace velmaro::spectra {

namespace {

// A round step (1, 2 or 5 times a power of ten) that splits `span` into about `parts` intervals.
double niceStep(double span, int parts)
{
    // `span` must be above 0 for the logarithm; paintSpectraChart sees to that. A span of 4 in 8
    // parts gives raw 0.5 and power 0.1, so the step is 5 x 0.1 = 0.5; 0.83 in 6 parts gives raw
    // 0.138 and the step 0.2.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    // Reached when raw is above 5 times the power: raw 0.07 has power 0.01 and gets the step 0.1.
    return 10.0 * power;
}

QString tickText(double value, double step)
{
    // As many decimals as the step needs: 1 for 0.5, 2 for 0.05, 0 for 2. The 1e-9 keeps a
    // logarithm that lands a hair above a whole number from adding a decimal.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(value, 'f', decimals);
}

} // namespace

std::vector<SpectrumCurve> spectrumCurves(const SpectrumTable& table, Component component)
{
    std::vector<SpectrumCurve> curves;
    const bool horizontal = component == Component::Horizontal;
    // The loop variable has to be a reference, since the address of its ordinates goes into the
    // curve.
    for (const LimitStateSpectra& s : table.states) {
        curves.push_back(
            {std::string(limitStateText(s.state)), s.state, false, horizontal ? &s.Se : &s.Sve});
    }
    // A second pass, so that the design curves follow all the elastic ones and are painted over
    // them.
    for (const LimitStateSpectra& s : table.states) {
        const double q = horizontal ? table.factors.q : table.factors.qVertical;
        if (isUltimate(s.state) && q > 1.0) {
            curves.push_back({std::string(limitStateText(s.state)) + " q = " + fixedText(q, 2),
                              s.state, true, horizontal ? &s.Sd : &s.Svd});
        }
    }
    return curves;
}

QColor limitStateColor(LimitState state)
{
    return QColor::fromRgb(static_cast<QRgb>(limitStateRgb(state)));
}

QPen curvePen(const SpectrumCurve& curve, double width)
{
    QPen pen(limitStateColor(curve.state));
    pen.setWidthF(width);
    pen.setStyle(curve.isDesign ? Qt::DashLine : Qt::SolidLine);
    return pen;
}

std::string ordinateCaption(Component component)
{
    return component == Component::Horizontal ? "Se [g]" : "Sve [g]";
}

void paintSpectraChart(QPainter& painter,
                       const QRectF& area,
                       const SpectrumTable& table,
                       Component component)
{
    using namespace Qt::StringLiterals;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<SpectrumCurve> curves = spectrumCurves(table, component);

    // Takes the last period as the largest, which needs the periods in rising order.
    double tMax = table.periods.empty() ? 1.0 : table.periods.back();
    double yMax = 0.0;
    for (const SpectrumCurve& c : curves) {
        for (double v : *c.ordinates) {
            // One infinite ordinate would otherwise stretch the scale until no curve could be
            // seen.
            if (std::isfinite(v)) {
                yMax = std::max(yMax, v);
            }
        }
    }
    // The negated test replaces a NaN as well; niceStep and xOf need an extent above 0.
    if (!(tMax > 0.0)) {
        tMax = 1.0;
    }
    if (!(yMax > 0.0)) {
        yMax = 0.1;
    }
    const double xStep = niceStep(tMax, 8);
    const double yStep = niceStep(yMax, 6);
    // The axis ends on a whole step: 0.83 with step 0.2 gives 5 steps, thus 1.0. The 1e-9 saves an
    // extra step when the maximum already lies on a tick.
    const double yTop = std::ceil(yMax / yStep - 1e-9) * yStep;

    const QFontMetricsF metrics(painter.font());
    const double lineHeight = metrics.height();
    // Only the upper left corner counts here, beside the tick labels and the upright caption; the
    // lines below set the other two sides and leave 3.8 text lines for labels, caption and legend.
    const QRectF plot(area.left() + metrics.horizontalAdvance(u"0.000"_s) + 2.5 * lineHeight,
                      area.top() + lineHeight, 0, 0);
    QRectF frame = plot;
    frame.setRight(area.right() - lineHeight);
    frame.setBottom(area.bottom() - 3.8 * lineHeight);
    const auto xOf = [&](double t) {
        return frame.left() + t / tMax * frame.width();
    };
    // The painter's y grows downwards, so ordinates are taken off the bottom edge.
    const auto yOf = [&](double v) {
        return frame.bottom() - v / yTop * frame.height();
    };

    QPen gridPen(QColor(0xd0, 0xd0, 0xd0));
    gridPen.setWidthF(lineHeight / 20.0);
    QPen axisPen(Qt::black);
    axisPen.setWidthF(lineHeight / 14.0);

    // Ticks are multiples of an integer, so no rounding error builds up, and the 1e-9 keeps the
    // last one.
    for (int i = 0; i * xStep <= tMax + 1e-9; ++i) {
        const double t = i * xStep;
        painter.setPen(gridPen);
        painter.drawLine(QPointF(xOf(t), frame.top()), QPointF(xOf(t), frame.bottom()));
        painter.setPen(axisPen);
        const QString label = tickText(t, xStep);
        painter.drawText(QRectF(xOf(t) - 3 * lineHeight, frame.bottom() + 0.2 * lineHeight,
                                6 * lineHeight, lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    for (int i = 0; i * yStep <= yTop + 1e-9; ++i) {
        const double v = i * yStep;
        painter.setPen(gridPen);
        painter.drawLine(QPointF(frame.left(), yOf(v)), QPointF(frame.right(), yOf(v)));
        painter.setPen(axisPen);
        painter.drawText(QRectF(area.left(), yOf(v) - lineHeight / 2,
                                frame.left() - area.left() - 0.3 * lineHeight, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, tickText(v, yStep));
    }
    painter.setPen(axisPen);
    painter.drawRect(frame);
    painter.drawText(
        QRectF(frame.left(), frame.bottom() + 1.2 * lineHeight, frame.width(), lineHeight),
        Qt::AlignHCenter, u"T [s]"_s);
    painter.save();
    // Moving the origin to the middle of the frame's height first lets the turned text be centred
    // around 0.
    painter.translate(area.left() + 0.2 * lineHeight, frame.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-frame.height() / 2, 0, frame.height(), lineHeight), Qt::AlignHCenter,
                     QString::fromStdString(ordinateCaption(component)));
    painter.restore();

    // The clip holds only for the curves; it must be lifted before the legend, which lies below
    // the frame.
    painter.save();
    painter.setClipRect(frame);
    for (const SpectrumCurve& c : curves) {
        painter.setPen(curvePen(c, lineHeight / 8.0));
        QPainterPath path;
        // Stops at the shorter of the two lists.
        for (std::size_t k = 0; k < table.periods.size() && k < c.ordinates->size(); ++k) {
            const QPointF p(xOf(table.periods[k]), yOf((*c.ordinates)[k]));
            if (k == 0) {
                path.moveTo(p);
            } else {
                path.lineTo(p);
            }
        }
        painter.drawPath(path);
    }
    painter.restore();

    // The legend runs along the bottom edge, one entry per curve.
    double x = frame.left();
    const double y = area.bottom() - 0.5 * lineHeight;
    for (const SpectrumCurve& c : curves) {
        painter.setPen(curvePen(c, lineHeight / 8.0));
        painter.drawLine(QPointF(x, y), QPointF(x + 1.5 * lineHeight, y));
        painter.setPen(axisPen);
        const QString label = QString::fromStdString(c.label);
        painter.drawText(QPointF(x + 1.8 * lineHeight, y + metrics.ascent() / 2.5), label);
        // 1.8 lines of sample and gap, the label, and 0.8 lines before the next entry.
        x += 2.6 * lineHeight + metrics.horizontalAdvance(label);
    }
    painter.restore();
}

} // namespace velmaro::spectra
