/*
 * Small file operations on paths the caller passes, with no state kept between calls; failures
 * show only in the return value, where there is one.
 */
#include "velmaro/window/ProgramFolder.h"

#include "velmaro/window/ProgramVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmaro::window {

bool isPresent(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() && !info.isDir() && info.size() > 0;
}

bool writeVersionFile(const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray line = QByteArray(ProgramVersion) + "\r\n";
    const bool written = out.write(line) == line.size();
    out.close();
    // write() may only fill a buffer, so the error is read after close() has flushed it.
    return written && out.error() == QFileDevice::NoError;
}

int deleteTmpFiles(const QString& folder)
{
    QDir dir(folder);
    // Name filters of QDir ignore letter case unless told otherwise, as the platform's own rule.
    const QStringList names =
        dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    int deleted = 0;
    // The names were listed before the first removal, so deleting does not disturb the loop.
    for (const QString& name : names) {
        if (dir.remove(name)) {
            ++deleted;
        }
    }
    return deleted;
}

void makeSubfolder(const QString& folder, const QString& name)
{
    // mkdir() makes one level only: a missing `folder` is not created.
    QDir(folder).mkdir(name);
}

} // namespace velmaro::window
