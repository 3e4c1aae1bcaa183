#pragma once

#include "common/UsageStats.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/LimitStates.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"
#include "velmaro/window/UpdateHook.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace velmaro::common {
class Clock;
class ProcessLauncher;
} // namespace velmaro::common

namespace velmaro::window {

class ExportSink;
class LimitStatesTable;
class MapPane;
class SearchPopup;
class SortedComboBox;
class StatusPanel;

// What the main window is built with. The pointers must outlive the window; the three hooks may
// be null (no maps, no export, no update client).
struct Form1Parts
{
    QString programFolder; // folder of the running executable, no trailing separator
    QString workFolder;    // "c:\temp" or its stand-in; created by the start-up
    common::gui::Dialogs* dialogs = nullptr;
    common::ProcessLauncher* processLauncher = nullptr;
    const common::Clock* clock = nullptr;
    MapPane* maps = nullptr;
    ExportSink* exporter = nullptr;
    UpdateHook* update = nullptr;
};

// The main window of Velmaro. Builds every control with its objectName (Combo1..Combo6,
// Text1..Text15, Option1..Option3, Picture1, Picture2, Command1, Timer1, StatusBar1, the menus)
// and wires them to the engine, the catalogue and the usage statistics; it only hands control
// texts over and writes back what returns. Everything runs on the GUI thread.
class Form1 final : public QMainWindow, public SiteWindow, public UpdateContext
{
    Q_OBJECT

public:
    explicit Form1(const Form1Parts& parts, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up (the window's Load). True when the window is to be shown; false when the
    // start-up ended the run: the hand-over to Starter, or a program folder that cannot be
    // written (its message has then been shown). Runs once.
    bool startUp();

    // The shut-down: saves the usage statistics (unless they were never loaded: the hand-over
    // leaves "Uso.dat" as it was), deletes the program folder's "*.tmp" files and ends the run.
    // Runs at most once; later calls, and closing the window afterwards, do nothing.
    void Chiudi();

    // True once the run has ended (by Chiudi, the start-up or endWithoutShutDown): no handler
    // of the window acts any more.
    bool hasEnded() const { return m_ended; }

    // The site computation: hands the texts of Text1, Text2, Text15 and Combo1..Combo3 to the
    // engine, writes Text3..Text13 from what returns, draws the maps when asked to and tells
    // the listeners. Nothing after the run has ended.
    void Calcola();
    // Refills Combo4 under the current filter option and the texts of Combo5 and Combo6.
    void Filtro();
    // What Timer1 runs every second: the panels "Uso" and "Timer" show the uses before this run
    // and the total time of use; nothing stored changes.
    void tick();

    // SiteWindow and UpdateContext.
    QWidget* widget() override { return this; }
    common::gui::Dialogs& dialogs() override { return *m_dialogs; }
    QString programFolder() const override { return m_programFolder; }
    const engine::HazardGrid& grid() const override { return m_grid; }
    const catalogue::Catalogue& catalogue() const override { return m_catalogue; }
    SiteState siteState() const override;
    void selectLimitState(const QString& limitState) override;
    void typeSite(const QString& latitude, const QString& longitude) override;
    void addCalcolaListener(std::function<void()> listener) override;
    QAction* addMenuItem(const QString& menuObjectName, const QString& caption) override;
    common::ProcessLauncher& processLauncher() override { return *m_launcher; }
    QString workFolder() const override { return m_workFolder; }
    common::UsageStats& usageStats() override { return m_stats; }
    QString downloadPanelText() const override;
    void setDownloadPanelText(const QString& text) override;
    void endWithoutShutDown() override;

    // What the last site computation gave, and its site in radians with the four nearest points.
    const engine::SiteOutput& lastOutput() const { return m_output; }
    const engine::SiteResult& siteResult() const { return m_output.site; }
    // The current text of a box or list by its objectName ("Text1" .. "Text15",
    // "Combo1" .. "Combo6"); empty for any other name.
    QString controlText(const QString& objectName) const;

signals:
    // A site computation has ended: the boxes are written and the maps drawn.
    void siteComputed(const velmaro::window::SiteState& state);
    // The run has ended: the process is to end now (main quits the event loop). Emitted once.
    void runEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildStatusBar();
    // Today's design size where the screen's available area holds it, else as much as it holds.
    void fitToScreen();
    void placeControls();
    void connectControls();

    void caricaCatalogo();
    void CaricaDatabase();
    void chooseMunicipality();
    // "Copia valori": the site, the design situation and the four limit states to the clipboard.
    void copiaValori();
    void selectItem(QComboBox& list, const QString& text);
    // The one place where the controls become the computation's input.
    engine::SiteInput siteInput() const;
    // The datum chosen in "Datum".
    engine::Datum datum() const;
    void endRun();
    QString path(const QString& name) const;
    // Says once that a waiting new version could not be installed (the marker `marker` of
    // Starter), then marks it as told.
    void tellFailedHandoverOnce(const QString& marker);

    QString m_programFolder;
    QString m_workFolder;
    common::gui::Dialogs* m_dialogs;
    common::ProcessLauncher* m_launcher;
    const common::Clock* m_clock;
    std::unique_ptr<MapPane> m_noMaps;
    std::unique_ptr<ExportSink> m_noExport;
    std::unique_ptr<UpdateHook> m_noUpdate;
    MapPane* m_maps;
    ExportSink* m_exporter;
    UpdateHook* m_update;

    catalogue::Catalogue m_catalogue;
    engine::HazardGrid m_grid;
    std::unique_ptr<engine::SiteComputer> m_computer;
    engine::SiteOutput m_output;
    std::array<engine::LimitStateTexts, 4> m_limitStates; // the table "Stati limite" shows them
    common::UsageStats m_stats;
    bool m_statsLoaded = false;
    bool m_startedUp = false;
    bool m_ended = false;
    bool m_fitted = false;
    // Text1 and Text2 as the last computation or municipality choice left them.
    QString m_siteText1;
    QString m_siteText2;

    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QComboBox* m_combo3 = nullptr;
    SortedComboBox* m_combo4 = nullptr;
    SearchPopup* m_searchPopup = nullptr; // the matches of what is typed into Combo4
    SortedComboBox* m_combo5 = nullptr;
    SortedComboBox* m_combo6 = nullptr;
    std::vector<QLineEdit*> m_text; // Text1..Text15 at their numbers; element 0 unused
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QRadioButton* m_option3 = nullptr;
    // Empty rows kept for lines that qualify the coordinates (in "Coordinate geografiche
    // sito") and the interpolated values (in "Parametri spettrali interpolati").
    QWidget* m_client = nullptr; // everything between the menu bar and the status bar
    QVBoxLayout* m_siteNotes = nullptr;
    QLabel* m_siteNote = nullptr; // "SiteNote": why the values are empty, or nothing
    QComboBox* m_datum = nullptr; // "Datum": ED50 or WGS84, kept in "Settings.ini"
    bool m_mapsShowSite = false;  // the last Draw was of a computed site
    QVBoxLayout* m_resultNotes = nullptr;
    QLabel* m_valueSource = nullptr; // "ValueSource": where the values come from, or nothing
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QPushButton* m_command1 = nullptr;
    LimitStatesTable* m_statiLimite = nullptr;
    QPushButton* m_copiaValori = nullptr;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuHelp = nullptr;
    QAction* m_esci = nullptr;
    QAction* m_esciSeparator = nullptr; // above "Esci" once another item is in "File"
    QTimer* m_timer1 = nullptr;
    StatusPanel* m_panelUso = nullptr;
    StatusPanel* m_panelTimer = nullptr;
    StatusPanel* m_panelDownload = nullptr;
};

} // namespace velmaro::window
