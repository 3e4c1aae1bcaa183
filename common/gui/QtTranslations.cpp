/*
 * Walks two folders in order and stops at the first whose Qt catalogue both loads and installs, so
 * a copy beside the program wins over Qt's own.
 */
#include "common/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmaro::common::gui {

using namespace Qt::StringLiterals;

bool installQtTranslations(const QString& programFolder)
{
    const QString folders[] = {QDir(programFolder).filePath(u"translations"_s),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        // Owned by the application, which keeps it installed until the program ends.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(u"qtbase_it.qm"_s, folder)
            && QCoreApplication::installTranslator(translator)) {
            return true;
        }
        // Without this the unused translator would stay a child of the application until exit.
        delete translator;
    }
    return false;
}

} // namespace velmaro::common::gui
