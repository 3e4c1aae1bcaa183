#pragma once

#include <QImage>

namespace velmaro::window {

// The program's own small pictures, painted in code (shapes only, no fonts, so they can be made
// without a display).

// 16 x 16 stopwatch for the status-bar panel "Timer" ("Timer.bmp").
QImage timerPicture();
// 16 x 16 globe for the status-bar panel "Download" ("Internet.bmp").
QImage internetPicture();
// 64 x 64 program icon: a seismic trace over a hazard map triangle ("Velmaro.png").
QImage programIcon();

} // namespace velmaro::window
