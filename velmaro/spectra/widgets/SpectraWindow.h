#pragma once

#include "common/Expected.h"
#include "common/ProjectData.h"
#include "common/ProjectPrompt.h"
#include "velmaro/spectra/SpectrumTable.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

class QChart;
class QChartView;

namespace velmaro::engine {
class SiteComputer;
}
namespace velmaro::maps {
class MapRenderer;
}
namespace velmaro::window {
class SiteWindow;
}

namespace velmaro::spectra {

struct ReportData;

// The window of the response spectra at the main window's current site: soil, topography (with
// an optional h/H), damping, the behaviour factors and the component are chosen here; the four
// limit states' spectra are drawn on one chart and their key values listed. It follows the main
// window: refresh() runs after every site computation while the window is shown. Its menu copies
// the table to the clipboard, exports the spectra as CSV and writes the report "Relazione".
// The settings are kept in "Settings.ini" of the program folder ([spectra]) whenever they
// change, so the next run and the workbook export start from them.
// Children are found by objectName: "soilCombo", "topographyCombo", "relativeHeightCheck",
// "relativeHeightSpin", "dampingSpin", "qSpin", "qVerticalSpin", "componentCombo", "chartView",
// "keyValueTable", "statusLabel"; actions "copyAction", "exportCsvAction", "reportAction".
class SpectraWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Asks for the file to write: caption, suggested file name, filter; an empty answer cancels.
    using FileChooser =
        std::function<QString(const QString& caption, const QString& name, const QString& filter)>;

    // `site` must outlive the window. The window reads the grid and "Database.mdb" of the
    // program folder through its own site computation, so the main window's boxes never change.
    explicit SpectraWindow(window::SiteWindow& site, QWidget* parent = nullptr);
    ~SpectraWindow() override;

    // Computes the four limit states at the main window's site and redraws chart and table. With
    // no values at the site (no grid point within 100 km, no database) both are emptied and the
    // status line says why.
    void refresh();

    // The spectra as now shown, none when the site has no values.
    const std::optional<SpectrumTable>& table() const { return m_table; }
    Component component() const;

    // The key values and the ordinates as tab-separated text, as the copy action puts them on
    // the clipboard: the window's locale's decimal mark, the key values with the table's digits,
    // the ordinates as csvStyleForPeople writes them; empty without values.
    QString clipboardText() const;
    // The decimal mark of the window's locale, for the clipboard and the CSV file ("," gives ";"
    // between the file's fields).
    char decimalMark() const;

    // The work of the menu items, callable with a file name chosen elsewhere. A failure is told
    // through the main window's dialogs and returned. The CSV is written for people
    // (csvStyleForPeople with decimalMark()); velmaro-cli writes the one for programs.
    common::Expected<void> exportCsv(const QString& file);
    common::Expected<void> writeReport(const QString& file);

    // Replaces the file dialog (tests answer it without showing one).
    void setFileChooser(FileChooser chooser);

    // The dialog asked before each report from the menu; null (the default): the remembered
    // project data, unasked.
    void setProjectPrompt(common::ProjectPrompt* prompt) { m_prompt = prompt; }
    // The project data the next writeReport puts at the top of the report.
    void setProjectData(const common::ProjectData& project) { m_project = project; }

    // The file the menu's report suggests: the folder of the last report (else the user's
    // documents folder) and "Relazione <site> <yyyy-MM-dd>.pdf".
    QString suggestedReportFile() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    SiteConditions conditions() const;
    DesignFactors factors() const;
    void clearChart();
    void showTable();
    void clearTable(const QString& why);
    void fail(const QString& text);
    void applyChoice(const common::SpectrumChoice& choice);
    void keepChoice() const;
    QString settingsFile() const;

    window::SiteWindow& m_site;
    std::unique_ptr<engine::SiteComputer> m_computer;
    // The report's maps, kept from report to report.
    std::unique_ptr<maps::MapRenderer> m_mapRenderer;
    const void* m_computerGrid = nullptr; // the grid the computer was made for
    std::optional<SpectrumTable> m_table;
    FileChooser m_chooser;
    common::ProjectPrompt* m_prompt = nullptr;
    common::ProjectData m_project;
    bool m_loading = false; // settings being applied: not kept again

    QComboBox* m_soil = nullptr;
    QComboBox* m_topography = nullptr;
    QCheckBox* m_hasRelativeHeight = nullptr;
    QDoubleSpinBox* m_relativeHeight = nullptr;
    QDoubleSpinBox* m_damping = nullptr;
    QDoubleSpinBox* m_q = nullptr;
    QDoubleSpinBox* m_qVertical = nullptr;
    QComboBox* m_component = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QTableWidget* m_keyValues = nullptr;
    QLabel* m_status = nullptr;
};

// Adds the item "Spettri di risposta" to the main window's "File" menu; it opens (or raises) one
// spectra window, kept for the rest of the run and refreshed after every site computation while
// shown. Its report asks `prompt` (may be null; must outlive the window) for the project data.
// Returns that window's slot holder; the main window owns it.
QObject* installSpectraWindow(window::SiteWindow& site, common::ProjectPrompt* prompt = nullptr);

} // namespace velmaro::spectra
