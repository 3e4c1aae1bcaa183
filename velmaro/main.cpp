// Velmaro: builds the main window from its parts, runs the start-up and serves the events.
#include "common/Clock.h"
#include "common/PathText.h"
#include "common/ProcessLauncher.h"
#include "common/ProgramStart.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "common/gui/ProjectDialog.h"
#include "common/gui/QtTranslations.h"
#include "common/platform/ProgramEnvironment.h"
#include "velmaro/export/WindowExport.h"
#include "velmaro/maps/widgets/AboutItem.h"
#include "velmaro/maps/widgets/MapWidgetsPane.h"
#include "velmaro/spectra/widgets/SpectraWindow.h"
#include "velmaro/update/gui/UpdateWindowHook.h"
#include "velmaro/window/Form1.h"

#include <QApplication>
#include <QDir>

#include <filesystem>

int main(int argc, char** argv)
{
    velmaro::common::prepareProgramProcess();
    QApplication app(argc, argv);
    velmaro::common::gui::installQtTranslations(QCoreApplication::applicationDirPath());
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    // The window ends the run itself (Chiudi); closing it must not end the loop earlier.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    velmaro::common::platform::useBundledProjData(velmaro::common::fsPath(programFolder));
    const velmaro::common::Settings settings = velmaro::common::Settings::load(programFolder);

    velmaro::common::gui::MessageBoxDialogs dialogs;
    // "Committente", "Opera", ... asked before each report and each workbook.
    velmaro::common::gui::ProjectDialogPrompt projectPrompt;
    velmaro::common::SystemProcessLauncher launcher;
    velmaro::common::SystemClock clock;

    // Both maps painted by the cached renderer; a click on either types the site.
    velmaro::maps::widgets::MapWidgetsPane maps;
    // The filled copies go to the work folder; the desktop opens them in the spreadsheet program.
    velmaro::exporting::DesktopOpener desktopOpener;
    velmaro::exporting::WindowExport exporter(desktopOpener,
                                              velmaro::common::fsPath(settings.workFolder()));
    exporter.setProjectPrompt(&projectPrompt);
    // Server, TLS mode and signature key from "Settings.ini"; the password from the keychain or
    // VELMARO_UPDATE_PASSWORD, asked only when a transfer logs in.
    velmaro::update::UpdateWindowHook update(settings);

    velmaro::window::Form1Parts parts;
    parts.programFolder = programFolder;
    parts.workFolder = settings.workFolder();
    parts.dialogs = &dialogs;
    parts.processLauncher = &launcher;
    parts.clock = &clock;
    parts.maps = &maps;
    parts.exporter = &exporter;
    parts.update = &update;
    velmaro::window::Form1 form(parts);
    QObject::connect(&form, &velmaro::window::Form1::runEnded, &app,
                     [] { QCoreApplication::exit(0); });

    // "File" > "Spettri di risposta" opens the spectra window, which follows every computation.
    velmaro::spectra::installSpectraWindow(form, &projectPrompt);
    // "?" > "Informazioni su Velmaro": the version and the sources of the maps' data.
    velmaro::maps::widgets::addAboutItem(form);

    if (!form.startUp()) {
        return 0;
    }
    form.show();
    return QApplication::exec();
}
