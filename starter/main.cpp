#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/ProgramStart.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/gui/QtTranslations.h"
#include "starter/StarterWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    velmaro::common::prepareProgramProcess();
    QApplication app(argc, argv);
    velmaro::common::gui::installQtTranslations(QCoreApplication::applicationDirPath());
    const velmaro::common::StarterArguments call =
        velmaro::common::splitStarterArguments(app.arguments().mid(1));
    const QString& commandText = call.commandText;
    if (commandText.isEmpty()) {
        return 0;
    }
    const velmaro::common::Settings settings =
        velmaro::common::Settings::load(QCoreApplication::applicationDirPath());
    velmaro::common::SystemProcessLauncher launcher;
    velmaro::common::gui::MessageBoxDialogs dialogs;
    velmaro::starter::StarterWindow window(commandText, settings.makerWeb(), settings.publicKey(),
                                           launcher, dialogs);
    window.setCallerProcess(call.callerProcess);
    QObject::connect(&window, &velmaro::starter::StarterWindow::finished, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    window.start();
    return QApplication::exec();
}
