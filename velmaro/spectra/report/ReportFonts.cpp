/*
 * Registers the regular and bold report faces with Qt on the first call and returns that first
 * outcome ever after.
 */
#include "velmaro/spectra/report/ReportFonts.h"

#include <QFontDatabase>

namespace velmaro::spectra {

bool loadReportFonts()
{
    static const bool loaded =
        QFontDatabase::addApplicationFont(QStringLiteral(":/velmaro/fonts/DejaVuSans.ttf")) >= 0
        && QFontDatabase::addApplicationFont(QStringLiteral(":/velmaro/fonts/DejaVuSans-Bold.ttf"))
               >= 0;
    return loaded;
}

} // namespace velmaro::spectra
