#pragma once

#include <QImage>

namespace velmaro::maps {

// The two pictures next to each other on a light grey ground, `gap` logical pixels apart and
// aligned at the top, at the device pixel ratio of the first; for saving both maps as one image.
QImage sideBySide(const QImage& left, const QImage& right, int gap = 8);

} // namespace velmaro::maps
