#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/ProductTable.h"
#include "common/ProgramStart.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/gui/QtTranslations.h"
#include "downloader/DownloaderWindow.h"
#include "downloader/InetTransfer.h"

#include <QApplication>

#include <chrono>
#include <thread>

int main(int argc, char* argv[])
{
    using namespace velmaro;
    velmaro::common::prepareProgramProcess();
    QApplication app(argc, argv);
    velmaro::common::gui::installQtTranslations(QCoreApplication::applicationDirPath());
    const QString commandText = common::commandLineText(app.arguments().mid(1));
    if (commandText.isEmpty()) {
        return 0;
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    const common::Settings settings = common::Settings::load(programFolder);
    downloader::InetTransfer inet1(settings.updateServer());
    downloader::InetTransfer inet2(settings.updateServer());
    common::SystemProcessLauncher launcher;
    common::gui::MessageBoxDialogs dialogs;
    common::SystemClock clock;
    downloader::DownloaderWindow window(
        commandText,
        downloader::DownloaderSetup{programFolder, settings.downloadWorkFolder(programFolder),
                                    settings.publicKey(), settings.makerWeb(),
                                    settings.minimumRate()},
        downloader::DownloaderServices{inet1, inet2, launcher, dialogs, clock, [] {
                                           std::this_thread::sleep_for(std::chrono::seconds(1));
                                       }});
    QObject::connect(&window, &downloader::DownloaderWindow::finished, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    window.start();
    return QApplication::exec();
}
