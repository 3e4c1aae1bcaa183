#pragma once

#include <QString>

namespace velmaro::spectra {

// The family of the report's text, shipped with the program as a resource.
inline QString reportFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

// Makes the report's fonts known to Qt's font database once per process, from the program's
// resources, so the report looks the same whatever fonts the system has. Needs a GUI application;
// call it on the GUI thread. False when the fonts could not be read (the system's are used then).
bool loadReportFonts();

} // namespace velmaro::spectra
