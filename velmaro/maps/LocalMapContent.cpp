/*
 * Paints the content of a local map: coast, grid crosses, municipality dots, the site, its nearest
 * points, their labels and a scale bar. paintLocalContent works in three stages whose order
 * matters. It registers the marks with one LabelPlacement, then gives places to the scale bar, the
 * nearest points' labels, the names and the codes, and only then paints. What is placed later has
 * to yield to what was placed before it, whatever the order of painting.
 */
#include "velmaro/maps/LocalMapContent.h"

#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/LabelPlacement.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace velmaro::maps::detail {

namespace {

constexpr double kEarthRadiusKm = 6377.0;
constexpr int kScaleMarginPixels = 6;
constexpr int kScaleTickPixels = 3;

// Both edges belong to the box. A diameter of 5 runs from centre - 2 to centre + 2; an even one
// such as 4 has its extra pixel right and below, from centre - 1 to centre + 2.
MarkBox dotBox(QPoint centre, int diameter)
{
    const int left = centre.x() - (diameter - 1) / 2;
    const int top = centre.y() - (diameter - 1) / 2;
    return MarkBox{centre, left, top, left + diameter - 1, top + diameter - 1};
}

// The box of a cross centred on a pixel.
MarkBox crossAround(QPoint centre, double dpi)
{
    const int arm = static_cast<int>(std::floor(kArmTwips * dpi / kTwipsPerInch));
    return MarkBox{centre, centre.x() - arm, centre.y() - arm, centre.x() + arm, centre.y() + arm};
}

// Marks only the two arms, one pixel thick, and not the whole box, so a label may still sit in a
// corner between them.
void addCrossMarks(LabelPlacement& placement, const MarkBox& box, bool hard)
{
    placement.addMark(QRect(box.left, box.centre.y(), box.right - box.left + 1, 1), hard);
    placement.addMark(QRect(box.centre.x(), box.top, 1, box.bottom - box.top + 1), hard);
}

void addBoxMark(LabelPlacement& placement, const MarkBox& box, bool hard)
{
    placement.addMark(QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)), hard);
}

// The four places around a mark, in the order tried: right, left, above, below. Beside the mark
// a label sits a pixel above the middle, so a code below right of the cross stays clear of it.
std::array<QRect, 4> around(const MarkBox& box, QSize text)
{
    const int w = text.width();
    const int h = text.height();
    const int besideTop = box.centre.y() - h / 2 - 1;
    const int centredLeft = box.centre.x() - w / 2;
    // box.right and box.bottom are the mark's last pixels, hence the + 1 on those two sides; it
    // leaves kLabelGapPixels free pixels, the same as on the left and above.
    return {QRect(box.right + 1 + kLabelGapPixels, besideTop, w, h),
            QRect(box.left - kLabelGapPixels - w, besideTop, w, h),
            QRect(centredLeft, box.top - kLabelGapPixels - h, w, h),
            QRect(centredLeft, box.bottom + 1 + kLabelGapPixels, w, h)};
}

QSize textSize(const QFontMetricsF& metrics, const QString& text, double width = -1.0)
{
    // A negative width means that the caller has none and the text is measured here. Width and
    // height are rounded up so that no fraction of a pixel is left out of the rectangle.
    const double advance = width >= 0.0 ? width : metrics.horizontalAdvance(text);
    return {static_cast<int>(std::ceil(advance)), static_cast<int>(std::ceil(metrics.height()))};
}

// Tries the candidates under each clearance in turn; `probes` are what must keep clear of the
// marks (a candidate may overlap its own mark a little). The place taken, or nothing.
template <std::size_t N>
std::optional<QRect> placeLabel(LabelPlacement& placement,
                                const std::array<QRect, N>& candidates,
                                const std::array<QRect, N>& probes,
                                std::initializer_list<Clearance> clearances)
{
    // Clearance is the outer loop: the last candidate clear of every mark wins over the first one
    // that touches a soft mark.
    for (const Clearance clearance : clearances) {
        for (std::size_t i = 0; i < N; ++i) {
            // The candidate itself must be inside the picture and off all earlier labels; only the
            // test against marks uses the probe.
            if (placement.isFree(candidates[i], Clearance::LabelsOnly)
                && placement.isFree(probes[i], clearance)) {
                placement.take(candidates[i]);
                return candidates[i];
            }
        }
    }
    return std::nullopt;
}

// A nearest point's label must be drawn: further places beside the cross, a row up or down at
// a time, and in the end the first place moved inside the picture.
QRect placeNearestLabel(LabelPlacement& placement, const MarkBox& box, QSize text)
{
    const std::array<QRect, 4> first = around(box, text);
    if (const auto at =
            placeLabel(placement, first, first,
                       {Clearance::AllMarks, Clearance::HardMarks, Clearance::LabelsOnly})) {
        return *at;
    }
    // Marks no longer count from here on. Each row is tried right and then left of the mark, first
    // above and then below, up to eight label heights away.
    for (int row = 1; row <= 8; ++row) {
        for (const int sign : {-1, 1}) {
            for (const QRect& beside : {first[0], first[1]}) {
                const QRect moved = beside.translated(0, sign * row * text.height());
                if (placement.isFree(moved, Clearance::LabelsOnly)) {
                    placement.take(moved);
                    return moved;
                }
            }
        }
    }
    // A point off the picture: the free place nearest to the first one moved inside, in steps of
    // half a label across and a row up or down.
    const QSize area = placement.size();
    QRect inside = first[0];
    // The inner max keeps the upper limit from going below 0, as clamp needs: a label wider than
    // the picture starts at its left edge.
    inside.moveLeft(std::clamp(inside.left(), 0, std::max(0, area.width() - inside.width())));
    inside.moveTop(std::clamp(inside.top(), 0, std::max(0, area.height() - inside.height())));
    // At least 1, since both steps are divisors below and a very small text could give 0.
    const int stepX = std::max(1, text.width() / 2);
    const int stepY = std::max(1, text.height());
    const int across = area.width() / stepX + 1;
    const int down = area.height() / stepY + 1;
    // Ring 0 is the starting place, ring 1 the 8 steps around it, ring 2 the next 16, so near
    // places come first. `across` and `down` are enough steps to cross the whole picture from any
    // start; steps that leave it are refused by isFree.
    for (int ring = 0; ring <= std::max(across, down); ++ring) {
        for (int j = -ring; j <= ring; ++j) {
            for (int i = -ring; i <= ring; ++i) {
                if (std::max(std::abs(i), std::abs(j)) != ring) {
                    continue; // only the ring's edge: the inner steps were tried before
                }
                const QRect moved = inside.translated(i * stepX, j * stepY);
                if (placement.isFree(moved, Clearance::LabelsOnly)) {
                    placement.take(moved);
                    return moved;
                }
            }
        }
    }
    // Nothing is free: the label goes over others rather than being dropped, and is still recorded
    // so that later labels keep away from it where they can.
    placement.take(inside);
    return inside;
}

struct PlacedText
{
    QRect rect;
    QString text;
};

void drawTexts(QPainter& painter,
               const std::vector<PlacedText>& texts,
               const QColor& colour,
               double ascent)
{
    painter.setPen(colour);
    for (const PlacedText& t : texts) {
        text(painter, t.rect.topLeft(), t.text, ascent);
    }
}

} // namespace

std::optional<ScaleBar> scaleBarFor(double kmPerPixel, int maxPixels)
{
    // Written as !(x > 0) so that a NaN is refused as well; the logarithm below needs a positive,
    // finite length.
    if (!(kmPerPixel > 0.0) || !std::isfinite(kmPerPixel) || maxPixels < 1) {
        return std::nullopt;
    }
    // Finds the longest of 1, 2 or 5 times a power of ten that fits. With 0.3 km per pixel and 200
    // pixels, `most` is 60 and `power` 10; 5 * 10 fits, so the bar is 50 km and 167 pixels long.
    const double most = kmPerPixel * maxPixels;
    double power = std::pow(10.0, std::floor(std::log10(most)));
    double km = power;
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) {
            km = step * power;
            break;
        }
    }
    const int pixels = static_cast<int>(std::lround(km / kmPerPixel));
    // Happens only when maxPixels is 1: at 4.9 km per pixel the step is 2 km, which is 0.41 of a
    // pixel and rounds to 0.
    if (pixels < 1) {
        return std::nullopt;
    }
    ScaleBar bar{km, pixels, {}};
    // Shorter bars are given in whole metres, so 0.5 km reads "500 m"; lround also removes the
    // small error of the floating-point product.
    if (km >= 1.0) {
        bar.text = QString::number(km, 'f', 0) + u" km"_s;
    } else {
        bar.text = QString::number(std::lround(km * 1000.0)) + u" m"_s;
    }
    return bar;
}

// A degree of longitude shrinks with the cosine of the latitude: about 111.3 km at the equator,
// half of that at 60°. The scale is therefore exact only at one height, and the middle of the
// picture is taken: OffsetY is the top edge in twips, from which half the height is subtracted.
// `dotsPerInch` must not be 0.
double kmPerPixelAcross(const MapView& view, double dotsPerInch, QSize area)
{
    const double twipsPerPixel = kTwipsPerInch / dotsPerInch;
    const double latDeg = (view.OffsetY - area.height() * twipsPerPixel / 2.0) * view.DegPerTwip;
    const double kmPerDeg =
        kEarthRadiusKm * engine::kPi / 180.0 * std::cos(latDeg * engine::kPi / 180.0);
    return view.DegPerTwip * twipsPerPixel * kmPerDeg;
}

void paintLocalContent(QPainter& painter,
                       const MapView& view,
                       const MapScene& scene,
                       const CatalogueNumbers& numbers,
                       const std::vector<int>& gridItems,
                       const std::vector<int>& municipalityItems,
                       const LocalTexts& texts,
                       const QFontMetricsF& metrics,
                       double dpi,
                       QSize area)
{
    const engine::HazardGrid& grid = scene.grid;
    const int count = gridPoints(grid);
    const double ascent = metrics.ascent();
    LabelPlacement placement(area);

    // Marks first: where they are and what labels must keep clear of.
    // A grid point's cross or a municipality's dot: its row, where it is, what it covers.
    struct PlacedMark
    {
        int index = 0;
        TwipPoint twips;
        MarkBox box;
    };
    // Holds only the points that have both a position and a box, so the later loops over it need
    // no checks of their own.
    std::vector<PlacedMark> crosses;
    crosses.reserve(gridItems.size());
    for (const int i : gridItems) {
        const auto twips = positionTwips(view, grid.Longitudine[i], grid.Latitudine[i]);
        if (!twips) {
            continue;
        }
        if (const auto box = crossBox(*twips, dpi)) {
            crosses.push_back({i, *twips, *box});
            // Grey crosses are soft marks: when no place is clear of everything, a name or a code
            // may lie over one.
            addCrossMarks(placement, *box, false);
        }
    }
    std::vector<PlacedMark> towns;
    towns.reserve(municipalityItems.size());
    for (const int i : municipalityItems) {
        const auto m = static_cast<std::size_t>(i);
        const auto twips = positionTwips(view, numbers.lonDeg[m], numbers.latDeg[m]);
        const auto at = pixelAt(twips, dpi);
        // One test serves both steps: *twips below relies on pixelAt giving nothing for a missing
        // position.
        if (!at) {
            continue;
        }
        const MarkBox box = dotBox(*at, kMunicipalityDot);
        towns.push_back({i, *twips, box});
        addBoxMark(placement, box, true);
    }
    const auto siteTwips = positionTwips(view, siteLonDeg(scene.site), siteLatDeg(scene.site));
    if (siteTwips) {
        if (const auto box = crossBox(*siteTwips, dpi)) {
            // The site is entered as a cross and as a dot, both hard, so names and codes keep off
            // the middle as well as the arms.
            addCrossMarks(placement, *box, true);
            addBoxMark(placement, dotBox(box->centre, kSiteDot), true);
        }
    }
    // Index 0 stays empty in both arrays, so that k runs from 1 to 4 as in scene.site.Nearest and
    // in the "ID" labels.
    std::array<std::optional<MarkBox>, 5> nearest;
    std::array<std::optional<TwipPoint>, 5> nearestTwips;
    for (std::size_t k = 1; k <= 4; ++k) {
        const int i = scene.site.Nearest[k];
        // Grid rows count from 1. A number outside the grid leaves the entry empty, and this check
        // also keeps the later lookup in grid.Codice within range, since that one is made only
        // where `nearest` is set.
        if (i >= 1 && i <= count) {
            nearestTwips[k] = positionTwips(view, grid.Longitudine[i], grid.Latitudine[i]);
            if (nearestTwips[k]) {
                nearest[k] = crossBox(*nearestTwips[k], dpi);
                if (nearest[k]) {
                    // If the point is also in `gridItems`, its cross was entered as soft above;
                    // entering it again as hard makes names and codes keep off it.
                    addCrossMarks(placement, *nearest[k], true);
                }
            }
        }
    }

    // The scale bar in the first corner clear of the marks.
    std::optional<ScaleBar> bar =
        scaleBarFor(kmPerPixelAcross(view, dpi, area), std::max(1, area.width() / 4));
    QRect barRect;
    if (bar) {
        const QSize label = textSize(metrics, bar->text);
        // The bar covers pixels + 1 columns because both end ticks are included. The height is the
        // text, the ticks and one row for the line itself.
        const QSize size(std::max(bar->pixels + 1, label.width()),
                         label.height() + 1 + kScaleTickPixels);
        const int right = area.width() - kScaleMarginPixels - size.width();
        const int bottom = area.height() - kScaleMarginPixels - size.height();
        // Tried in the order bottom left, bottom right, top left, top right.
        const std::array<QRect, 4> corners{
            QRect(QPoint(kScaleMarginPixels, bottom), size), QRect(QPoint(right, bottom), size),
            QRect(QPoint(kScaleMarginPixels, kScaleMarginPixels), size),
            QRect(QPoint(right, kScaleMarginPixels), size)};
        // LabelsOnly is left out on purpose: a bar that would cover a hard mark in all four
        // corners is not drawn at all. It is placed before any label, so the labels give way to
        // it.
        const auto at =
            placeLabel(placement, corners, corners, {Clearance::AllMarks, Clearance::HardMarks});
        if (at) {
            barRect = *at;
        } else {
            // An empty `bar` is what makes the painting stage leave the scale out.
            bar.reset();
        }
    }

    // Labels by rank: the nearest points' labels, the names, the codes.
    std::vector<PlacedText> idLabels;
    // Point 1 chooses first, then 2, 3 and 4. None of these labels can be dropped, because
    // placeNearestLabel returns a place in every case.
    for (std::size_t k = 1; k <= 4; ++k) {
        if (!nearest[k]) {
            continue;
        }
        const QString label = u"ID%1 - "_s.arg(k) + codeText(grid.Codice[scene.site.Nearest[k]]);
        idLabels.push_back(
            {placeNearestLabel(placement, *nearest[k], textSize(metrics, label)), label});
    }
    std::vector<PlacedText> names;
    for (const PlacedMark& town : towns) {
        const QString name = texts.name(town.index);
        if (name.isEmpty()) {
            continue;
        }
        const double width = texts.nameWidth(town.index);
        const QSize size = textSize(metrics, name, width);
        const double widthTwips = width * kTwipsPerInch / dpi;
        // The preferred place is centred under the dot. It is worked out in twips from the
        // unrounded width, so the rounding to pixels happens once, in pixelAt.
        const auto below =
            pixelAt(TwipPoint{town.twips.x - widthTwips / 2.0, town.twips.y + kNameDownTwips}, dpi);
        const std::array<QRect, 4> sides = around(town.box, size);
        // A dot under a cross (the site's, a grid point's) gets the places beside the cross too.
        const std::array<QRect, 4> wide = around(crossAround(town.box.centre, dpi), size);
        // When `below` has no pixel the first entry is an empty rectangle, which isFree refuses,
        // so it needs no test here. The order is below, right, left and above the dot, then the
        // same four around a cross; sides[3] is not used, as the first entry already stands for
        // the place below.
        const std::array<QRect, 8> candidates{below ? QRect(*below, size) : QRect(),
                                              sides[0],
                                              sides[1],
                                              sides[2],
                                              wide[3],
                                              wide[0],
                                              wide[1],
                                              wide[2]};
        // A name that finds no place clear of labels and hard marks is left out; its dot is
        // painted all the same.
        if (const auto at = placeLabel(placement, candidates, candidates,
                                       {Clearance::AllMarks, Clearance::HardMarks})) {
            names.push_back({*at, name});
        }
    }
    std::vector<PlacedText> codes;
    // Codes come last and so get only the room that the scale bar, the nearest points' labels and
    // the names have left.
    for (const PlacedMark& cross : crosses) {
        const QString code = texts.code(cross.index);
        const QSize size = textSize(metrics, code);
        const auto below = pixelAt(TwipPoint{cross.twips.x, cross.twips.y + kCodeDownTwips}, dpi);
        const std::array<QRect, 4> sides = around(cross.box, size);
        const QRect first = below ? QRect(*below, size) : QRect();
        const std::array<QRect, 5> candidates{first, sides[0], sides[1], sides[2], sides[3]};
        // Today's place starts on the cross's own vertical arm; only the rest must be clear.
        std::array<QRect, 5> probes = candidates;
        // Moves only the left edge: a code 20 pixels wide is tested against the marks over its
        // last 19 columns. Against other labels the full rectangle still counts.
        probes[0] = first.adjusted(1, 0, 0, 0);
        if (const auto at = placeLabel(placement, candidates, probes,
                                       {Clearance::AllMarks, Clearance::HardMarks})) {
            codes.push_back({*at, code});
        }
    }

    // Then paint, later over earlier: the coast, grey, black, red, the scale.
    paintCoast(painter, view, scene.coast, dpi, area);
    const QColor greyColour = grey();
    for (const PlacedMark& cross : crosses) {
        detail::cross(painter, cross.twips, dpi, greyColour);
    }
    drawTexts(painter, codes, greyColour, ascent);
    const QColor blackColour = black();
    PixelFiller filler(painter);
    for (const PlacedMark& town : towns) {
        dot(filler, town.box.centre, kMunicipalityDot, blackColour.rgb());
    }
    drawTexts(painter, names, blackColour, ascent);
    if (siteTwips) {
        paintSite(painter, view, siteLonDeg(scene.site), siteLatDeg(scene.site), dpi);
    }
    // Painted after the grey crosses, so a nearest point that is also a grid item ends up red. A
    // point with a position but no box still gets its cross here, though it has no label.
    for (std::size_t k = 1; k <= 4; ++k) {
        if (nearestTwips[k]) {
            detail::cross(painter, *nearestTwips[k], dpi, red());
        }
    }
    drawTexts(painter, idLabels, red(), ascent);
    if (bar) {
        painter.setPen(blackColour);
        text(painter, barRect.topLeft(), bar->text, ascent);
        // bottom() is the last row inside the rectangle, so the line lies on that row and the
        // ticks stand on top of it. The line is one pixel longer than the bar's length: for 167
        // pixels it covers columns 0 to 167, and the ticks are exactly 167 apart.
        const int y = barRect.bottom();
        const int x = barRect.left();
        painter.fillRect(QRect(x, y, bar->pixels + 1, 1), blackColour);
        painter.fillRect(QRect(x, y - kScaleTickPixels, 1, kScaleTickPixels), blackColour);
        painter.fillRect(QRect(x + bar->pixels, y - kScaleTickPixels, 1, kScaleTickPixels),
                         blackColour);
    }
}

} // namespace velmaro::maps::detail
