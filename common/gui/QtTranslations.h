#pragma once

#include <QString>

namespace velmaro::common::gui {

// Loads Qt's Italian texts for its own dialogs, buttons and menus ("Sì"/"No", the file dialogs,
// the context menus of text boxes) and installs them in the running application, which must
// exist. Looks in `programFolder` + "/translations" first (where an installation ships them),
// then in Qt's own translations folder. False when neither holds "qtbase_it.qm": Qt's texts stay
// English then and nothing else changes. Call once per program, on the GUI thread.
bool installQtTranslations(const QString& programFolder);

} // namespace velmaro::common::gui
