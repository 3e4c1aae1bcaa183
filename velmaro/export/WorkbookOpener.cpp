#include "velmaro/export/WorkbookOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace velmaro::exporting {

bool DesktopOpener::open(const std::filesystem::path& file)
{
    // A file URL, never a text the desktop could read as a command.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
    return QDesktopServices::openUrl(url);
}

} // namespace velmaro::exporting
