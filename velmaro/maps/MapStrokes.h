#pragma once

// Pieces shared by the full redraw and the cached renderer, so that both paint the same pixels.
// Internal to the maps library.

#include "velmaro/maps/MapScene.h"
#include "velmaro/maps/MapView.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace velmaro::maps::detail {

inline constexpr double kArmTwips = 120.0;     // half length of every cross
inline constexpr double kCodeDownTwips = 90.0; // grid code below its cross
inline constexpr double kNameDownTwips = 60.0; // municipality name below its dot
inline constexpr double kWindowDeg = 0.1;      // half size of the local window
inline constexpr int kGridDot = 1;             // pen widths in pixels
inline constexpr int kMunicipalityDot = 4;
inline constexpr int kCapitalDot = 3;
inline constexpr int kSiteDot = 5;

QColor grey();
QColor black();
QColor red();
QColor coastColour(); // a light blue, so the points stand out over it

// Starts painting: aliased, the map font, and the area cleared to white.
void beginPicture(QPainter& painter, QPaintDevice& device, QSize logicalSize, const QFont& font);

// The logical pixel holding a position of `twips` along one axis; nothing when it is not a
// number or so far away that nothing drawn there can reach an area.
std::optional<int> pixelOf(double twips, double dotsPerInch);
// The logical pixel of a position in twips; nothing when either axis has none.
std::optional<QPoint> pixelAt(const std::optional<TwipPoint>& twips, double dotsPerInch);

// Fills whole logical pixels in one colour. On an image of 32-bit pixels painted without a
// world transform it writes the device pixels itself (a logical pixel x covers the device pixels
// round(x * ratio) .. round((x + 1) * ratio) - 1), which is many times faster than a painter's
// call per rectangle; on other devices it goes through the painter. The full redraw and the
// cached renderer both fill through it, so they give the same pixels.
class PixelFiller
{
public:
    explicit PixelFiller(QPainter& painter);
    void fill(const QRect& logical, QRgb colour);

private:
    QPainter& m_painter;
    uchar* m_bits = nullptr; // null: through the painter
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    double m_ratio = 1.0;
};

// A round dot `diameter` pixels across centred on pixel `centre`.
void dot(PixelFiller& filler, QPoint centre, int diameter, QRgb colour);
// The pixels a mark covers and its centre pixel.
struct MarkBox
{
    QPoint centre;
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive
};
// The pixels of the cross at `centre`; nothing when one of them cannot be computed.
std::optional<MarkBox> crossBox(const TwipPoint& centre, double dotsPerInch);
// Two one-pixel lines from 120 twips left to 120 twips right of `centre`, and above to below.
void cross(QPainter& painter, const TwipPoint& centre, double dotsPerInch, const QColor& colour);
// Text in the current pen colour with its top-left corner at pixel `topLeft`.
void text(QPainter& painter, QPoint topLeft, const QString& text, double ascent);

// The site in degrees.
double siteLatDeg(const engine::SiteResult& site);
double siteLonDeg(const engine::SiteResult& site);

// The open window of +-0.1 degree around the site: single-precision bounds for grid points,
// double-precision ones for municipalities.
struct LocalWindow
{
    float latLowSingle = 0.0F, latHighSingle = 0.0F, lonLowSingle = 0.0F, lonHighSingle = 0.0F;
    double latLow = 0.0, latHigh = 0.0, lonLow = 0.0, lonHigh = 0.0;

    bool holdsGridPoint(float latDeg, float lonDeg) const;
    bool holdsMunicipality(double latDeg, double lonDeg) const;
};
LocalWindow localWindow(const engine::SiteResult& site);

// The coordinates of the municipalities read from their texts (element 0 unused) and the
// municipalities drawn as provincial capitals, in drawing order.
struct CatalogueNumbers
{
    std::vector<double> lonDeg{0.0};
    std::vector<double> latDeg{0.0};
    std::vector<int> capitals;
};
CatalogueNumbers catalogueNumbers(const catalogue::Catalogue& catalogue);

// How many grid points can be read safely (count, limited by the arrays).
int gridPoints(const engine::HazardGrid& grid);

// Extent of the whole grid into `view`; left as it was for an empty grid.
void gridExtent(MapView& view, const engine::HazardGrid& grid);

// Adds one position to a running extent; the first one taken sets it.
struct ExtentBuilder
{
    MapView& view;
    bool taken = false;
    void take(float lonDeg, float latDeg);
};

// The whole-grid map without the site (what does not depend on the site), into a cleared area
// of `area` logical pixels: the coastline, then the points; `view` must already hold the grid's
// scale and offsets.
void paintGridLayer(QPainter& painter,
                    const MapView& view,
                    const engine::HazardGrid& grid,
                    const CatalogueNumbers& numbers,
                    const Coastline* coast,
                    double dotsPerInch,
                    QSize area);

// The coastline, thin, in its own colour; lines whose extent cannot reach an area of `area`
// logical pixels are skipped. Nothing for a null coast or a zero scale.
void paintCoast(
    QPainter& painter, const MapView& view, const Coastline* coast, double dotsPerInch, QSize area);

// The red site marker: a 5 px dot and a cross, at (lonDeg, latDeg).
void paintSite(
    QPainter& painter, const MapView& view, double lonDeg, double latDeg, double dotsPerInch);

// A municipality name without leading and trailing blanks, as drawn.
QString municipalityName(const std::string& name);
// A grid code as drawn: plain integer digits.
QString codeText(std::int32_t code);

} // namespace velmaro::maps::detail
