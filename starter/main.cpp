#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/gui/QtTranslations.h"
#include "starter/StarterWindow.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

int main(int argc, char* argv[])
{
#ifdef Q_OS_UNIX
    // The caller may end before us and close the output we inherited; a warning written there
    // must not end the hand-over.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Read once and removed, so no program started from here (a spreadsheet, a companion)
    // inherits the password.
    velmaro::common::takeUpdatePasswordFromEnvironment();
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
