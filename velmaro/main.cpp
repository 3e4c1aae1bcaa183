// Velmaro: builds the main window from its parts, runs the start-up and serves the events.
#include "common/Clock.h"
#include "common/ProcessLauncher.h"
#include "common/Settings.h"
#include "common/gui/Dialogs.h"
#include "velmaro/export/WindowExport.h"
#include "velmaro/maps/widgets/MapWidgetsPane.h"
#include "velmaro/spectra/widgets/SpectraWindow.h"
#include "velmaro/update/gui/UpdateWindowHook.h"
#include "velmaro/window/ExportSink.h"
#include "velmaro/window/Form1.h"
#include "velmaro/window/MapPane.h"
#include "velmaro/window/UpdateHook.h"

#include <QApplication>
#include <QDir>

#include <csignal>
#include <filesystem>
#include <memory>

int main(int argc, char** argv)
{
    // --- hardening: a peer or an inherited output that closed must not end the run ---
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // --- end hardening ---
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmaro"));
    // The window ends the run itself (Chiudi); closing it must not end the loop earlier.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const velmaro::common::Settings settings = velmaro::common::Settings::load(programFolder);

    velmaro::common::gui::MessageBoxDialogs dialogs;
    velmaro::common::SystemProcessLauncher launcher;
    velmaro::common::SystemClock clock;

    std::unique_ptr<velmaro::window::MapPane> maps = std::make_unique<velmaro::window::NoMapPane>();
    std::unique_ptr<velmaro::window::ExportSink> exporter =
        std::make_unique<velmaro::window::NoExportSink>();
    std::unique_ptr<velmaro::window::UpdateHook> update =
        std::make_unique<velmaro::window::NoUpdateHook>();

    // --- maps: replace `maps` with the two map widgets ---
    // Both maps painted by the cached renderer; a click on either types the site.
    maps = std::make_unique<velmaro::maps::widgets::MapWidgetsPane>();
    // --- end maps ---

    // --- export: replace `exporter` with the Excel export ---
    // The filled copies go to the work folder; the desktop opens them in the spreadsheet program.
    velmaro::exporting::DesktopOpener desktopOpener;
    exporter = std::make_unique<velmaro::exporting::WindowExport>(
        desktopOpener, std::filesystem::path(settings.workFolder().toStdU16String()));
    // --- end export ---

    // --- update: replace `update` with the version check and live update ---
    // Server, TLS mode and signature key from "Settings.ini"; the password from the keychain or
    // VELMARO_UPDATE_PASSWORD, asked only when a transfer logs in.
    update = std::make_unique<velmaro::update::UpdateWindowHook>(settings);
    // --- end update ---

    velmaro::window::Form1Parts parts;
    parts.programFolder = programFolder;
    parts.workFolder = settings.workFolder();
    parts.dialogs = &dialogs;
    parts.processLauncher = &launcher;
    parts.clock = &clock;
    parts.maps = maps.get();
    parts.exporter = exporter.get();
    parts.update = update.get();
    velmaro::window::Form1 form(parts);
    QObject::connect(&form, &velmaro::window::Form1::runEnded, &app,
                     [] { QCoreApplication::exit(0); });

    // --- spectra: add the menu item and follow the site (form.addMenuItem, addCalcolaListener) ---
    // "File" > "Spettri di risposta" opens the spectra window, which follows every computation.
    velmaro::spectra::installSpectraWindow(form);
    // --- end spectra ---

    if (!form.startUp()) {
        return 0;
    }
    form.show();
    return QApplication::exec();
}
