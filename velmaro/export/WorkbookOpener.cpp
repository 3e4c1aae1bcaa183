/*
 * Passes files and folders to the desktop as local URLs, and finds out beforehand whether a
 * program would take a file. On Windows and macOS that answer is a plain yes; elsewhere it takes
 * both the xdg-open tool and an association entry for the file's type.
 */
#include "velmaro/export/WorkbookOpener.h"

#include "common/PathText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace velmaro::exporting {

namespace {

using common::pathQString;

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// True when one of the XDG association files lists an application for `mimeType`.
bool hasRegisteredApplication(const QString& mimeType)
{
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    }
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const char* name : {"mimeapps.list", "mimeinfo.cache", "defaults.list"}) {
            files << QDir(folder).filePath(QString::fromLatin1(name));
        }
    }
    // The equals sign is part of the key so that a longer type cannot match: "text/x=" does not
    // fit the line "text/x-csv=calc.desktop".
    const QByteArray key = mimeType.toUtf8() + '=';
    for (const QString& name : files) {
        QFile file(name);
        // Many of the candidate files do not exist on a given system; those are passed over.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // A line that ends right after the equals sign names no application and does not
            // count.
            if (line.startsWith(key) && line.size() > key.size()) {
                return true;
            }
        }
    }
    return false;
}
#endif

} // namespace

bool DesktopOpener::open(const std::filesystem::path& file)
{
    // A file URL, never a text the desktop could read as a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pathQString(file)));
}

bool DesktopOpener::canOpen(const std::filesystem::path& file) const
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    (void)file;
    return true;
#else
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        return false;
    }
    // The type is judged by the file name alone; an .xlsx is a zip archive inside, and its content
    // is not examined.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(pathQString(file), QMimeDatabase::MatchExtension);
    return hasRegisteredApplication(type.name());
#endif
}

bool DesktopOpener::openFolder(const std::filesystem::path& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pathQString(folder)));
}

} // namespace velmaro::exporting
