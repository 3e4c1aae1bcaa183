/*
 * Supplies the geometry and the strokes that the maps are built from. Degrees become twips through
 * the view, twips become whole logical pixels, and marks are filled as rectangles on those pixels,
 * straight in the image's memory where its format allows. A position that cannot be computed
 * travels as an empty optional, and the drawing functions skip it. The lists of grid points and
 * municipalities are read from row 1, with row 0 left unused. Text, lines and crosses go through
 * the painter, which beginPicture must have started.
 */
#include "velmaro/maps/MapStrokes.h"

#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/NearestPoints.h"
#include "velmaro/engine/NumberText.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/maps/Coastline.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velmaro::maps {

namespace {

constexpr double kFarAwayPixels = 1.0e6; // nothing drawn this far out reaches into an area

double pixelsOf(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / kTwipsPerInch;
}

} // namespace

// Sizes are rounded, unlike positions, which are floored. At 96 DPI a pixel is 15 twips, so 3015 x
// 3135 twips give 201 x 209 pixels.
QSize MapSurface::pixelSize(PictureSize size) const
{
    return {static_cast<int>(std::lround(pixelsOf(size.widthTwips, dotsPerInch))),
            static_cast<int>(std::lround(pixelsOf(size.heightTwips, dotsPerInch)))};
}

QImage makePicture(PictureSize size, const MapSurface& surface)
{
    const QSize logical = surface.pixelSize(size);
    const double ratio = surface.devicePixelRatio > 0.0 ? surface.devicePixelRatio : 1.0;
    // Rounded up so that a partly covered last device pixel exists: 201 logical pixels at ratio
    // 1.25 make 251.25, hence 252.
    QImage image(static_cast<int>(std::ceil(logical.width() * ratio)),
                 static_cast<int>(std::ceil(logical.height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Fonts in points then come out at the size the twips imply.
    const int dotsPerMeter = static_cast<int>(std::lround(surface.dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

namespace detail {

QColor grey()
{
    return {192, 192, 192};
}

QColor black()
{
    return {0, 0, 0};
}

QColor red()
{
    return {255, 0, 0};
}

QColor coastColour()
{
    return {120, 165, 215};
}

// Leaves the painter active, so the device must outlive it. Antialiasing is off so that lines and
// rectangles cover whole pixels and carry no blended edges.
void beginPicture(QPainter& painter, QPaintDevice& device, QSize logicalSize, const QFont& font)
{
    painter.begin(&device);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    painter.fillRect(QRect(QPoint(0, 0), logicalSize), Qt::white);
}

std::optional<int> pixelOf(double twips, double dotsPerInch)
{
    // Floor, not a cast, so positions left of or above the area keep their spacing: at 96 DPI, -5
    // twips is pixel -1, where a cast would give 0.
    const double pixels = std::floor(pixelsOf(twips, dotsPerInch));
    // The limit also keeps the conversion to int within range, whatever the scale makes of a
    // distant point.
    if (!(std::abs(pixels) < kFarAwayPixels)) { // also false for a value that is not a number
        return std::nullopt;
    }
    return static_cast<int>(pixels);
}

std::optional<QPoint> pixelAt(const std::optional<TwipPoint>& twips, double dotsPerInch)
{
    if (!twips) {
        return std::nullopt;
    }
    const auto x = pixelOf(twips->x, dotsPerInch);
    const auto y = pixelOf(twips->y, dotsPerInch);
    if (!x || !y) {
        return std::nullopt;
    }
    return QPoint(*x, *y);
}

// Decides once whether pixels can be written directly: the device must be an image with 32 bits
// per pixel, and the painter must have no transform or clipping, which direct writing would
// bypass. Otherwise fill goes through the painter. A transform or clip set later is not noticed,
// so set it before making a filler.
PixelFiller::PixelFiller(QPainter& painter)
    : m_painter(painter)
{
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image
        || !painter.worldTransform().isIdentity() || painter.hasClipping()) {
        return;
    }
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    // This call detaches the image if it shares its pixels, so copies made earlier are unaffected.
    // The pointer is then used without further checks: the image must not be replaced or copied
    // while the filler is in use.
    m_bits = image->bits();
    m_bytesPerLine = image->bytesPerLine();
    m_width = image->width();
    m_height = image->height();
    m_ratio = image->devicePixelRatio() > 0.0 ? image->devicePixelRatio() : 1.0;
}

void PixelFiller::fill(const QRect& logical, QRgb colour)
{
    if (m_bits == nullptr) {
        m_painter.fillRect(logical, QColor::fromRgb(colour));
        return;
    }
    const auto device = [this](int v) {
        // Both edges are scaled and rounded, not the width, so neighbouring rectangles meet
        // without a gap or overlap. At ratio 1.5, logical pixel 3 covers device pixels 5 to 5 and
        // logical pixel 4 covers 6 to 7.
        return static_cast<int>(std::lround(v * m_ratio));
    };
    const int left = std::max(0, device(logical.left()));
    const int right = std::min(m_width, device(logical.left() + logical.width()));
    const int top = std::max(0, device(logical.top()));
    const int bottom = std::min(m_height, device(logical.top() + logical.height()));
    // Full alpha makes the value the same in plain and premultiplied formats. It also matches the
    // painter path, where QColor::fromRgb ignores the alpha.
    const QRgb pixel = 0xFF000000U | colour;
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_bits + y * m_bytesPerLine);
        // The maximum turns a rectangle that lies wholly outside the image into an empty range
        // instead of a reversed one.
        std::fill(row + left, row + std::max(left, right), pixel);
    }
}

// An odd diameter is centred; an even one has its extra pixel on the right and at the bottom.
// Diameter 5 covers -2 to +2 around the centre, diameter 4 covers -1 to +2.
void dot(PixelFiller& filler, QPoint centre, int diameter, QRgb colour)
{
    // Whole pixels, so the dot is the same at every device pixel ratio: a square with its corner
    // pixels cut from 4 px on.
    const int left = centre.x() - (diameter - 1) / 2;
    const int top = centre.y() - (diameter - 1) / 2;
    if (diameter < 4) {
        filler.fill(QRect(left, top, diameter, diameter), colour);
        return;
    }
    // The middle block has full height and the two side columns are one pixel shorter at each end,
    // which leaves out the four corners.
    filler.fill(QRect(left + 1, top, diameter - 2, diameter), colour);
    filler.fill(QRect(left, top + 1, 1, diameter - 2), colour);
    filler.fill(QRect(left + diameter - 1, top + 1, 1, diameter - 2), colour);
}

// Each edge is floored from its own twip position rather than offset from the centre pixel, so the
// two arms may differ by a pixel at some resolutions. If any of the six values is out of range
// there is no box at all.
std::optional<MarkBox> crossBox(const TwipPoint& centre, double dotsPerInch)
{
    const auto x = pixelOf(centre.x, dotsPerInch);
    const auto y = pixelOf(centre.y, dotsPerInch);
    const auto left = pixelOf(centre.x - kArmTwips, dotsPerInch);
    const auto right = pixelOf(centre.x + kArmTwips, dotsPerInch);
    const auto top = pixelOf(centre.y - kArmTwips, dotsPerInch);
    const auto bottom = pixelOf(centre.y + kArmTwips, dotsPerInch);
    if (!x || !y || !left || !right || !top || !bottom) {
        return std::nullopt;
    }
    return MarkBox{QPoint(*x, *y), *left, *top, *right, *bottom};
}

void cross(QPainter& painter, const TwipPoint& centre, double dotsPerInch, const QColor& colour)
{
    const std::optional<MarkBox> box = crossBox(centre, dotsPerInch);
    if (!box) {
        return;
    }
    // The box edges are inclusive, hence the + 1: from pixel 58 to 74 the stroke is 17 pixels
    // long.
    painter.fillRect(QRect(box->left, box->centre.y(), box->right - box->left + 1, 1), colour);
    painter.fillRect(QRect(box->centre.x(), box->top, 1, box->bottom - box->top + 1), colour);
}

// drawText places the baseline, so the ascent is added to make the given point the top of the
// text.
void text(QPainter& painter, QPoint topLeft, const QString& text, double ascent)
{
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), text);
}

// The site's coordinates are held in radians. They are widened to double first, so the conversion
// adds no single-precision rounding.
double siteLatDeg(const engine::SiteResult& site)
{
    return static_cast<double>(site.SiteLatitude) * 180.0 / engine::kPi;
}

double siteLonDeg(const engine::SiteResult& site)
{
    return static_cast<double>(site.SiteLongitude) * 180.0 / engine::kPi;
}

bool LocalWindow::holdsGridPoint(float latDeg, float lonDeg) const
{
    // Grid coordinates are single precision and are compared with bounds rounded the same way;
    // with the double bounds a point right at the edge could be judged differently. A point
    // exactly on a bound is outside.
    return latDeg > latLowSingle && latDeg < latHighSingle && lonDeg > lonLowSingle
           && lonDeg < lonHighSingle;
}

bool LocalWindow::holdsMunicipality(double latDeg, double lonDeg) const
{
    return latDeg > latLow && latDeg < latHigh && lonDeg > lonLow && lonDeg < lonHigh;
}

LocalWindow localWindow(const engine::SiteResult& site)
{
    const double lat = siteLatDeg(site);
    const double lon = siteLonDeg(site);
    LocalWindow window;
    window.latLow = lat - kWindowDeg;
    window.latHigh = lat + kWindowDeg;
    window.lonLow = lon - kWindowDeg;
    window.lonHigh = lon + kWindowDeg;
    window.latLowSingle = static_cast<float>(window.latLow);
    window.latHighSingle = static_cast<float>(window.latHigh);
    window.lonLowSingle = static_cast<float>(window.lonLow);
    window.lonHighSingle = static_cast<float>(window.lonHigh);
    return window;
}

CatalogueNumbers catalogueNumbers(const catalogue::Catalogue& catalogue)
{
    CatalogueNumbers numbers;
    // At least one entry, so row 0 exists even for an empty catalogue and the loops from 1 then do
    // nothing.
    const std::size_t municipalities = std::max<std::size_t>(catalogue.Comuni.size(), 1);
    numbers.lonDeg.resize(municipalities, 0.0);
    numbers.latDeg.resize(municipalities, 0.0);
    for (std::size_t i = 1; i < municipalities; ++i) {
        numbers.lonDeg[i] = engine::numberFromText(catalogue.Comuni[i].Longitudine);
        numbers.latDeg[i] = engine::numberFromText(catalogue.Comuni[i].Latitudine);
    }
    // The list follows the order of the provinces, and a municipality is entered again for each
    // further province of the same name. The work grows with the product of both counts, so the
    // result is worth keeping.
    for (std::size_t p = 1; p < catalogue.Province.size(); ++p) {
        const std::string& province = catalogue.Province[p].Provincia;
        for (std::size_t i = 1; i < municipalities; ++i) {
            if (catalogue.Comuni[i].Comune == province) { // exact: letter case counts
                numbers.capitals.push_back(static_cast<int>(i));
            }
        }
    }
    return numbers;
}

// The highest row that can be read in all three arrays, which bounds the loops over the grid.
// Arrays of 11 entries hold 10 points, so a count of 25 becomes 10; a negative count or an empty
// array gives 0.
int gridPoints(const engine::HazardGrid& grid)
{
    const std::size_t shortest =
        std::min({grid.Latitudine.size(), grid.Longitudine.size(), grid.Codice.size()});
    const int arrays = shortest == 0 ? 0 : static_cast<int>(shortest - 1);
    return std::clamp<int>(grid.count, 0, arrays);
}

// Writes into the view's extent only. Without any points the view is left as it was.
void gridExtent(MapView& view, const engine::HazardGrid& grid)
{
    const int count = gridPoints(grid);
    ExtentBuilder extent{view};
    for (int i = 1; i <= count; ++i) {
        extent.take(grid.Longitudine[i], grid.Latitudine[i]);
    }
}

void ExtentBuilder::take(float lonDeg, float latDeg)
{
    // The first point replaces whatever extent the view held before, so old values cannot widen
    // the new one.
    if (!taken) {
        view.LonMax = view.LonMin = lonDeg;
        view.LatMax = view.LatMin = latDeg;
        taken = true;
        return;
    }
    if (lonDeg > view.LonMax) {
        view.LonMax = lonDeg;
    }
    if (lonDeg < view.LonMin) {
        view.LonMin = lonDeg;
    }
    if (latDeg > view.LatMax) {
        view.LatMax = latDeg;
    }
    if (latDeg < view.LatMin) {
        view.LatMin = latDeg;
    }
}

void paintCoast(
    QPainter& painter, const MapView& view, const Coastline* coast, double dotsPerInch, QSize area)
{
    // With a scale of 0 the bounds below would all be 0 and no position could be computed.
    if (coast == nullptr || view.DegPerTwip == 0.0F) {
        return;
    }
    // What can reach the area, in degrees, with a pixel to spare on each side.
    const double scale = view.DegPerTwip;
    const double twipsPerPixel = kTwipsPerInch / dotsPerInch;
    // Solves x = OffsetX + lon / scale for the longitude. With 0.001 degrees per twip, OffsetX
    // -14000 and 15 twips to the pixel, the low bound is (-15 + 14000) x 0.001 = 13.985.
    const double lonLow = (-twipsPerPixel - view.OffsetX) * scale;
    const double lonHigh = ((area.width() + 1) * twipsPerPixel - view.OffsetX) * scale;
    const double latHigh = (view.OffsetY + twipsPerPixel) * scale;
    const double latLow = (view.OffsetY - (area.height() + 1) * twipsPerPixel) * scale;
    painter.save();
    // Cosmetic: one device pixel wide at every ratio, drawn without the stroker.
    painter.setPen(QPen(coastColour(), 0.0));
    QPolygonF line;
    for (const CoastLine& l : coast->lines) {
        // Compares the line's stored bounds with the area, so a coastline far away costs four
        // comparisons and none of its points is converted.
        if (l.lonMax < lonLow || l.lonMin > lonHigh || l.latMax < latLow || l.latMin > latHigh) {
            continue;
        }
        line.clear();
        for (const CoastPoint& p : l.points) {
            // Pixel centres, so the aliased line runs through the same pixels as the dots.
            const auto at = pixelAt(positionTwips(view, p.lonDeg, p.latDeg), dotsPerInch);
            // A point without a pixel splits the line: the piece so far is drawn and a new one
            // begins after it, so no stroke bridges the gap. A piece of a single point is dropped.
            if (!at) {
                if (line.size() > 1) {
                    painter.drawPolyline(line);
                }
                line.clear();
                continue;
            }
            line.append(QPointF(at->x() + 0.5, at->y() + 0.5));
        }
        if (line.size() > 1) {
            painter.drawPolyline(line);
        }
    }
    painter.restore();
}

void paintGridLayer(QPainter& painter,
                    const MapView& view,
                    const engine::HazardGrid& grid,
                    const CatalogueNumbers& numbers,
                    const Coastline* coast,
                    double dotsPerInch,
                    QSize area)
{
    paintCoast(painter, view, coast, dotsPerInch, area);
    // Made after the coastline, so the dots are written over it.
    PixelFiller filler(painter);
    const int count = gridPoints(grid);
    const QRgb greyColour = grey().rgb();
    for (int i = 1; i <= count; ++i) {
        const auto at =
            pixelAt(positionTwips(view, grid.Longitudine[i], grid.Latitudine[i]), dotsPerInch);
        if (at) {
            dot(filler, *at, kGridDot, greyColour);
        }
    }
    for (std::size_t i = 1; i < numbers.lonDeg.size(); ++i) {
        const auto at =
            pixelAt(positionTwips(view, numbers.lonDeg[i], numbers.latDeg[i]), dotsPerInch);
        if (at) {
            dot(filler, *at, kMunicipalityDot, greyColour);
        }
    }
    const QRgb blackColour = black().rgb();
    // Last, so that black covers the grey dot of the same municipality. A 3 px dot covers -1 to +1
    // and a 4 px one -1 to +2, so some grey remains on the right and at the bottom.
    for (const int i : numbers.capitals) {
        const auto at =
            pixelAt(positionTwips(view, numbers.lonDeg[i], numbers.latDeg[i]), dotsPerInch);
        if (at) {
            dot(filler, *at, kCapitalDot, blackColour);
        }
    }
}

void paintSite(
    QPainter& painter, const MapView& view, double lonDeg, double latDeg, double dotsPerInch)
{
    const auto twips = positionTwips(view, lonDeg, latDeg);
    const auto at = pixelAt(twips, dotsPerInch);
    // A pixel exists only if the twips do, so this test also covers the use of *twips below.
    if (!at) {
        return;
    }
    PixelFiller filler(painter);
    dot(filler, *at, kSiteDot, red().rgb());
    cross(painter, *twips, dotsPerInch, red());
}

// Cuts spaces at both ends, but no other white space; a name that is empty or all spaces gives an
// empty string. The length is in bytes, as fromUtf8 expects: in "  Roma " the name runs from byte
// 2 to 5, so it is 4.
QString municipalityName(const std::string& name)
{
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t length = name.find_last_not_of(' ') - first + 1;
    return QString::fromUtf8(name.data() + first, static_cast<qsizetype>(length));
}

QString codeText(std::int32_t code)
{
    return QString::fromStdString(engine::integerText(code));
}

} // namespace detail
} // namespace velmaro::maps
