/*
 * Scales twips to whole pixels, with a resolution for each axis fixed at construction; at 96 dpi,
 * 15 twips make one pixel.
 */
#include "velmaro/window/Twips.h"

#include <QWidget>

#include <cmath>

namespace velmaro::window {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;
} // namespace

Twips::Twips(double dpiX, double dpiY)
    : m_dpiX(dpiX > 0 ? dpiX : kFallbackDpi)
    , m_dpiY(dpiY > 0 ? dpiY : kFallbackDpi)
{}

Twips Twips::forWidget(const QWidget& widget)
{
    return Twips(widget.logicalDpiX(), widget.logicalDpiY());
}

int Twips::x(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiX / kTwipsPerInch));
}

int Twips::y(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiY / kTwipsPerInch));
}

QRect Twips::rect(int xTwips, int yTwips, int widthTwips, int heightTwips) const
{
    // Sizes are rounded on their own, not from the far edge: at 96 dpi, x = 8 and width = 8 give 1
    // + 1 = 2, while x(16) is 1.
    return QRect(x(xTwips), y(yTwips), x(widthTwips), y(heightTwips));
}

} // namespace velmaro::window
