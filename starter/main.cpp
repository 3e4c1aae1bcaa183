#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "starter/StarterWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString commandText = velmaro::common::commandLineText(app.arguments().mid(1));
    if (commandText.isEmpty()) {
        return 0;
    }
    const velmaro::common::Settings settings
        = velmaro::common::Settings::load(QCoreApplication::applicationDirPath());
    velmaro::common::SystemProcessLauncher launcher;
    velmaro::common::gui::MessageBoxDialogs dialogs;
    velmaro::starter::StarterWindow window(commandText, settings.makerWeb(), launcher, dialogs);
    QObject::connect(&window,
                     &velmaro::starter::StarterWindow::finished,
                     &app,
                     &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.start();
    return QApplication::exec();
}
