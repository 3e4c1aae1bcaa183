#pragma once

#include <QRect>

class QWidget;

namespace velmaro::window {

// Converts twips (1440 to the inch) to pixels at a logical resolution in dots per inch.
class Twips
{
public:
    Twips(double dpiX, double dpiY);
    // The logical resolution of the screen `widget` lies on (96 when it cannot be told).
    static Twips forWidget(const QWidget& widget);

    int x(int twips) const;
    int y(int twips) const;
    QRect rect(int xTwips, int yTwips, int widthTwips, int heightTwips) const;

private:
    double m_dpiX;
    double m_dpiY;
};

} // namespace velmaro::window
