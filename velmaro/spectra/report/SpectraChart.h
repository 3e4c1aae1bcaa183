#pragma once

#include "velmaro/spectra/SpectrumTable.h"

#include <QColor>
#include <QPen>

#include <string>
#include <vector>

class QPainter;
class QRectF;

namespace velmaro::spectra {

// One curve of the spectra chart: the ordinates (fraction of g) of one limit state at the
// table's periods.
struct SpectrumCurve
{
    std::string label; // "SLV" or "SLV q = 3.00"
    LimitState state = LimitState::SLO;
    bool isDesign = false;                          // drawn dashed
    const std::vector<double>* ordinates = nullptr; // into the table, which must outlive the curve
};

// The curves of one component: the elastic spectra of the four limit states and, where q is
// above 1, the design spectra of SLV and SLC.
std::vector<SpectrumCurve> spectrumCurves(const SpectrumTable& table, Component component);

// The colour of a limit state's curves, the same in the window and in the report.
QColor limitStateColor(LimitState state);

// The pen of a curve, `width` wide: its limit state's colour, dashed for a design spectrum.
QPen curvePen(const SpectrumCurve& curve, double width);

// The caption of the ordinate axis: "Se [g]" or "Sve [g]".
std::string ordinateCaption(Component component);

// Paints the chart of one component into `area`: frame, grid, axes with their ticks and
// captions, the curves and a legend. `painter` must be active; its state is restored.
void paintSpectraChart(QPainter& painter,
                       const QRectF& area,
                       const SpectrumTable& table,
                       Component component);

} // namespace velmaro::spectra
