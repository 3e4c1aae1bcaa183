/*
 * Shows the spectra of the site entered in the main window and passes them on as clipboard text,
 * CSV or PDF. refresh() reads the main window's state, computes the four limit states and leaves
 * the result in m_table, from which showTable() fills chart and key values; an empty m_table means
 * that the site has no values. Clipboard and CSV use the table last computed, whereas the report
 * refreshes first and then gathers its own data. A changed control is saved by keepChoice() before
 * the refresh. installSpectraWindow() links all this to the main window's menu and to its
 * computations.
 */
#include "velmaro/spectra/widgets/SpectraWindow.h"

#include "common/PathText.h"
#include "common/gui/Dialogs.h"
#include "common/gui/KeepApplicationLook.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/maps/MapRenderer.h"
#include "velmaro/spectra/report/Relazione.h"
#include "velmaro/spectra/report/ReportData.h"
#include "velmaro/spectra/report/SpectraChart.h"
#include "velmaro/window/ProgramVersion.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace velmaro::spectra {

namespace {

using namespace Qt::StringLiterals;

QString fromStd(const std::string& s)
{
    // The length is passed along, so the text is taken whole and not just up to a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toStd(const QString& s)
{
    return s.toUtf8().toStdString();
}

QDoubleSpinBox*
spin(const QString& name, double min, double max, double step, int decimals, double value)
{
    // Range and decimals go in before the value, because setValue clamps to the one and rounds to
    // the other. The box has no parent here; the layout it is put into gives it one.
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setValue(value);
    // "." as the decimal mark, as everywhere in the program.
    box->setLocale(QLocale::c());
    return box;
}

std::filesystem::path databaseOf(const window::SiteWindow& site)
{
    return common::fsPath(QDir(site.programFolder()).filePath(u"Database.mdb"_s));
}

// Characters that file systems refuse become "_".
QString fileNamePart(QString text)
{
    for (QChar& ch : text) {
        // Replaces control characters and the nine reserved ones in place, so the length stays:
        // "A/B: C" becomes "A_B_ C". Blanks at both ends are cut afterwards.
        if (ch.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(ch)) {
            ch = u'_';
        }
    }
    return text.trimmed();
}

} // namespace

SpectraWindow::SpectraWindow(window::SiteWindow& site, QWidget* parent)
    : QMainWindow(parent)
    , m_site(site)
{
    setObjectName(u"SpectraWindow"_s);
    setWindowTitle(u"Spettri di risposta"_s);
    // The system's save dialog is the default; setFileChooser can put another function in its
    // place, and both the CSV and the report action ask through this member.
    m_chooser = [this](const QString& caption, const QString& name, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, name, filter);
    };
    // The controls have to exist before applyChoice can set them. Their signals are connected by
    // then, which is why applyChoice needs m_loading.
    buildControls();
    buildMenu();
    m_project = common::loadProjectData(settingsFile(), QDate::currentDate());
    applyChoice(common::loadSpectrumChoice(settingsFile()));
    resize(900, 640);
}

QString SpectraWindow::settingsFile() const
{
    // The spectrum choice, the project data and the last report folder share this one file.
    return QDir(m_site.programFolder()).filePath(u"Settings.ini"_s);
}

void SpectraWindow::applyChoice(const common::SpectrumChoice& choice)
{
    // Each setter below may emit a change signal, and keepChoice would then save a mixture of new
    // and old values over the stored choice. The flag holds back the saving alone; the refresh
    // tied to the same signals still runs.
    m_loading = true;
    // A text that is not in the list leaves the box at its present entry.
    m_soil->setCurrentText(choice.soil);
    m_topography->setCurrentText(choice.topography);
    m_hasRelativeHeight->setChecked(choice.relativeHeight.has_value());
    m_relativeHeight->setEnabled(choice.relativeHeight.has_value());
    // Without a stored height the box keeps its number but is disabled, so the number takes no
    // part in the spectra.
    if (choice.relativeHeight) {
        m_relativeHeight->setValue(*choice.relativeHeight);
    }
    m_damping->setValue(choice.dampingPercent);
    m_q->setValue(choice.q);
    m_qVertical->setValue(choice.qVertical);
    m_loading = false;
}

void SpectraWindow::keepChoice() const
{
    if (m_loading) {
        return;
    }
    common::SpectrumChoice choice;
    choice.soil = m_soil->currentText();
    choice.topography = m_topography->currentText();
    // The height stays unset when the box is not ticked; applyChoice reads that as "no h/H", which
    // differs from a height of 0.
    if (m_hasRelativeHeight->isChecked()) {
        choice.relativeHeight = m_relativeHeight->value();
    }
    choice.dampingPercent = m_damping->value();
    choice.q = m_q->value();
    choice.qVertical = m_qVertical->value();
    // A settings file that cannot be written only loses the memory for the next time.
    (void)common::saveSpectrumChoice(settingsFile(), choice);
}

QString SpectraWindow::suggestedReportFile() const
{
    QString folder = common::loadReportFolder(settingsFile());
    // The last folder is used only while it still exists; after it come the documents folder and
    // then the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    // The municipality while the boxes hold its coordinates (the province is shown then).
    const window::SiteState state = m_site.siteState();
    QString site = state.province.empty() ? QString() : fromStd(state.municipality);
    if (site.isEmpty()) {
        // A site without a municipality is named by its typed texts: "45.1" and "9.2" give "45.1N
        // 9.2E".
        site = fromStd(state.input.latitudeText) + u"N "_s + fromStd(state.input.longitudeText)
               + u"E"_s;
    }
    // Only the site's part is cleaned, as it alone is free text; the folder is joined afterwards,
    // so its separators are not replaced. The year-first date lets the files of one site sort by
    // day.
    const QString name = u"Relazione "_s + fileNamePart(site) + u" "_s
                         + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".pdf"_s;
    return QDir(folder).filePath(name);
}

// Defined here, where SiteComputer and MapRenderer are complete types, as their owning pointers
// need in order to delete them.
SpectraWindow::~SpectraWindow() = default;

void SpectraWindow::buildControls()
{
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* form = new QFormLayout;
    auto* formRight = new QFormLayout;
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(formRight);
    layout->addLayout(top);

    m_soil = new QComboBox;
    m_soil->setObjectName(u"soilCombo"_s);
    for (const char* s : {"A", "B", "C", "D", "E"}) {
        m_soil->addItem(QString::fromLatin1(s));
    }
    m_topography = new QComboBox;
    m_topography->setObjectName(u"topographyCombo"_s);
    for (const char* t : {"T1", "T2", "T3", "T4"}) {
        m_topography->addItem(QString::fromLatin1(t));
    }
    m_hasRelativeHeight = new QCheckBox(u"h/H"_s);
    m_hasRelativeHeight->setObjectName(u"relativeHeightCheck"_s);
    // Starts disabled to match the unticked box; the toggled handler below keeps the two in step.
    m_relativeHeight = spin(u"relativeHeightSpin"_s, 0.0, 1.0, 0.05, 2, 1.0);
    m_relativeHeight->setEnabled(false);
    auto* heightRow = new QHBoxLayout;
    heightRow->addWidget(m_hasRelativeHeight);
    heightRow->addWidget(m_relativeHeight);
    m_damping = spin(u"dampingSpin"_s, 0.0, 50.0, 0.5, 1, 5.0);
    // Neither factor can go below 1, and at exactly 1 spectrumCurves adds no design curves. The
    // starting values hold only until the constructor applies the stored choice.
    m_q = spin(u"qSpin"_s, 1.0, 10.0, 0.1, 2, 1.0);
    m_qVertical = spin(u"qVerticalSpin"_s, 1.0, 10.0, 0.1, 2, 1.5);
    m_component = new QComboBox;
    m_component->setObjectName(u"componentCombo"_s);
    // The order of these two entries matters: component() takes index 1 as vertical and anything
    // else as horizontal.
    m_component->addItem(u"Orizzontale"_s);
    m_component->addItem(u"Verticale"_s);

    form->addRow(u"Categoria di sottosuolo"_s, m_soil);
    form->addRow(u"Categoria topografica"_s, m_topography);
    form->addRow(u"Quota relativa"_s, heightRow);
    formRight->addRow(u"Smorzamento ξ [%]"_s, m_damping);
    formRight->addRow(u"Fattore di struttura q (orizzontale)"_s, m_q);
    formRight->addRow(u"Fattore di struttura q (verticale)"_s, m_qVertical);
    formRight->addRow(u"Componente"_s, m_component);

    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // A short piece of each curve, so the dashed design spectra differ from the elastic ones.
    m_chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(u"chartView"_s);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(320);
    // The stretch gives spare height to the chart, while the table below is capped.
    layout->addWidget(m_chartView, 1);

    m_keyValues = new QTableWidget;
    m_keyValues->setObjectName(u"keyValueTable"_s);
    m_keyValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_keyValues->verticalHeader()->hide();
    m_keyValues->setMaximumHeight(150);
    layout->addWidget(m_keyValues);

    m_status = new QLabel;
    m_status->setObjectName(u"statusLabel"_s);
    layout->addWidget(m_status);
    setCentralWidget(central);

    // Connected after the controls have their starting values, so building the window neither
    // saves nor computes. The component box uses it too, although keepChoice does not store the
    // component.
    const auto again = [this] {
        keepChoice();
        refresh();
    };
    connect(m_soil, &QComboBox::currentIndexChanged, this, again);
    connect(m_topography, &QComboBox::currentIndexChanged, this, again);
    connect(m_component, &QComboBox::currentIndexChanged, this, again);
    // Has a handler of its own because the height box must also follow the tick.
    connect(m_hasRelativeHeight, &QCheckBox::toggled, this, [this](bool on) {
        m_relativeHeight->setEnabled(on);
        keepChoice();
        refresh();
    });
    for (QDoubleSpinBox* box : {m_relativeHeight, m_damping, m_q, m_qVertical}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, again);
    }
}

void SpectraWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(u"File"_s);
    QAction* copy = file->addAction(u"Copia negli appunti"_s);
    copy->setObjectName(u"copyAction"_s);
    copy->setShortcut(QKeySequence::Copy);
    QAction* csv = file->addAction(u"Esporta in CSV..."_s);
    csv->setObjectName(u"exportCsvAction"_s);
    QAction* report = file->addAction(u"Relazione PDF..."_s);
    report->setObjectName(u"reportAction"_s);
    file->addSeparator();
    QAction* close = file->addAction(u"Chiudi"_s);

    connect(copy, &QAction::triggered, this, [this] {
        // With no spectra the text is empty and the clipboard keeps what it held.
        if (const QString text = clipboardText(); !text.isEmpty()) {
            QGuiApplication::clipboard()->setText(text);
        }
    });
    connect(csv, &QAction::triggered, this, [this] {
        const QString name =
            m_chooser(u"Esporta in CSV"_s, u"Spettri.csv"_s, u"File CSV (*.csv)"_s);
        // An empty name means that the user cancelled.
        if (!name.isEmpty()) {
            (void)exportCsv(name); // a failure has been told to the user already
        }
    });
    connect(report, &QAction::triggered, this, [this] {
        // The project data are asked for before the file name; cancelling there ends the action
        // and leaves m_project as it was. Without a prompt the data loaded at start-up, or last
        // confirmed, are used.
        if (m_prompt != nullptr) {
            std::optional<common::ProjectData> project =
                common::askProjectData(*m_prompt, this, settingsFile());
            if (!project) {
                return;
            }
            m_project = std::move(*project);
        }
        const QString name =
            m_chooser(u"Relazione"_s, suggestedReportFile(), u"Documento PDF (*.pdf)"_s);
        // The folder is remembered before the report is written, so it is offered again even when
        // the writing fails.
        if (!name.isEmpty()) {
            (void)common::saveReportFolder(settingsFile(), QFileInfo(name).absolutePath());
            (void)writeReport(name); // a failure has been told to the user already
        }
    });
    connect(close, &QAction::triggered, this, &QWidget::close);
}

void SpectraWindow::setFileChooser(FileChooser chooser)
{
    m_chooser = std::move(chooser);
}

Component SpectraWindow::component() const
{
    return m_component->currentIndex() == 1 ? Component::Vertical : Component::Horizontal;
}

SiteConditions SpectraWindow::conditions() const
{
    SiteConditions c;
    // The fallbacks cover a text the parsers do not know; they keep the conditions valid without
    // an error path here.
    c.soil = soilFromText(toStd(m_soil->currentText())).value_or(SoilCategory::A);
    c.topography =
        topographyFromText(toStd(m_topography->currentText())).value_or(TopographyCategory::T1);
    if (m_hasRelativeHeight->isChecked()) {
        c.relativeHeight = m_relativeHeight->value();
    }
    c.dampingPercent = m_damping->value();
    return c;
}

DesignFactors SpectraWindow::factors() const
{
    return DesignFactors{m_q->value(), m_qVertical->value()};
}

void SpectraWindow::showEvent(QShowEvent* event)
{
    // While hidden, the window is passed over by the main window's computations, so it catches up
    // each time it is shown.
    QMainWindow::showEvent(event);
    refresh();
}

void SpectraWindow::refresh()
{
    const engine::HazardGrid& grid = m_site.grid();
    // The grid is loaded once at start-up; a computer made before that would search nothing.
    if (!m_computer || m_computerGrid != &grid || grid.count == 0) {
        m_computer = std::make_unique<engine::SiteComputer>(grid, databaseOf(m_site));
        m_computerGrid = &grid;
    }
    const engine::SiteInput input = m_site.siteState().input;
    // All four limit states are computed whatever the main window has chosen, in the order of
    // kLimitStates, in which computeSpectra receives them.
    std::array<HazardParameters, 4> hazard{};
    for (std::size_t i = 0; i < kLimitStates.size(); ++i) {
        engine::SiteInput one = input;
        one.limitState = std::string(limitStateText(kLimitStates[i]));
        const engine::SiteOutput out = m_computer->Calcola(one);
        // Every early return goes through clearTable, so spectra of an earlier site do not stay on
        // screen or get exported. The database error comes first, since its message differs from
        // that of a site without values.
        if (out.databaseError) {
            clearTable(u"Database non leggibile: nessun valore al sito."_s);
            return;
        }
        if (!out.drawRequested) {
            clearTable(out.returnPeriod.empty()
                           ? u"Scegliere vita nominale e classe d'uso."_s
                           : u"Nessun nodo del reticolo entro 100 km: nessun valore al sito."_s);
            return;
        }
        hazard[i] = hazardOf(out.site);
    }
    auto table = computeSpectra(hazard, conditions(), factors(), periodRange(4.0, 0.01));
    if (!table) {
        clearTable(u"Nessun valore al sito."_s);
        return;
    }
    // Stored before the call, because showTable reads m_table and not an argument.
    m_table = std::move(*table);
    showTable();
}

void SpectraWindow::clearChart()
{
    // The series go first, deleted by the chart, so no axis is removed while a curve still hangs
    // on it. removeAxis hands the axis back to the caller, hence the delete; the loop runs over a
    // copy of the list, which the removals do not disturb.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
}

void SpectraWindow::clearTable(const QString& why)
{
    // The reset is what makes clipboardText return nothing and exportCsv refuse, so it belongs
    // with clearing the view.
    m_table.reset();
    clearChart();
    m_keyValues->clear();
    m_keyValues->setRowCount(0);
    m_keyValues->setColumnCount(0);
    m_status->setText(why);
}

void SpectraWindow::showTable()
{
    // Needs m_table to be set; refresh calls it right after storing one.
    const SpectrumTable& table = *m_table;
    const Component shown = component();
    // Axes and series are built anew each time, so the old ones have to go or they would pile up.
    clearChart();
    auto* x = new QValueAxis;
    x->setTitleText(u"T [s]"_s);
    x->setRange(0.0, table.periods.empty() ? 1.0 : table.periods.back());
    x->setLabelFormat(u"%.1f"_s);
    auto* y = new QValueAxis;
    y->setTitleText(fromStd(ordinateCaption(shown)));
    y->setLabelFormat(u"%.3f"_s);
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    double yMax = 0.0;
    for (const SpectrumCurve& curve : spectrumCurves(table, shown)) {
        auto* series = new QLineSeries;
        series->setName(fromStd(curve.label));
        series->setPen(curvePen(curve, 2.0));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(table.periods.size()));
        for (std::size_t k = 0; k < table.periods.size(); ++k) {
            // Relies on each curve having an ordinate for every period of the table.
            const double v = (*curve.ordinates)[k];
            points.append(QPointF(table.periods[k], v));
            yMax = std::max(yMax, v);
        }
        // Handing over all points at once spares the chart an update per point.
        series->replace(points);
        m_chart->addSeries(series);
        // A series can be attached only when it and the axis are already in the same chart, so
        // this follows addSeries and the two addAxis calls. Unattached, the curve would not follow
        // the axis ranges.
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // Leaves 5 % of room above the highest curve: 0.8 gives a range up to 0.84, which the next
    // call widens to a round value. With no ordinate above 0 the range is 0 to 1, since it may not
    // be empty.
    y->setRange(0.0, yMax > 0.0 ? yMax * 1.05 : 1.0);
    // Round tick values (0.2, 0.4 …) instead of fifths of the largest ordinate.
    y->applyNiceNumbers();
    x->applyNiceNumbers();

    const KeyValueTable keys = keyValueTable(table, shown);
    m_keyValues->clear();
    m_keyValues->setColumnCount(static_cast<int>(keys.header.size()));
    m_keyValues->setRowCount(static_cast<int>(keys.rows.size()));
    QStringList header;
    for (const std::string& h : keys.header) {
        header << fromStd(h);
    }
    m_keyValues->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < keys.rows.size(); ++r) {
        for (std::size_t c = 0; c < keys.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(fromStd(keys.rows[r][c]));
            // The row names in the first column stand on the left, the numbers on the right so
            // that their digits line up.
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            m_keyValues->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // The values share the window's width instead of leaving a blank strip on the right.
    QHeaderView* columns = m_keyValues->horizontalHeader();
    // The order counts: the call for all columns would overwrite the mode of column 0 if it came
    // second.
    columns->setSectionResizeMode(QHeaderView::Stretch);
    columns->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // One call fills all the places in a single pass, so a "%" in an inserted text is not taken
    // for a place. In "%3%" the second sign is plain text, and a damping of 5 reads "ξ 5.0%".
    m_status->setText(u"Sottosuolo %1, %2, ξ %3%, q %4 / %5"_s.arg(
        m_soil->currentText(), m_topography->currentText(),
        fromStd(fixedText(table.conditions.dampingPercent, 1)),
        fromStd(fixedText(table.factors.q, 2)), fromStd(fixedText(table.factors.qVertical, 2))));
}

char SpectraWindow::decimalMark() const
{
    // Follows the window's locale, unlike the input boxes, which are fixed to ".". Any mark other
    // than a comma becomes ".", as the result is a single char.
    const QString mark = locale().decimalPoint();
    return mark == u","_s ? ',' : '.';
}

// Builds two blocks with an empty line between them: the key values of the shown component, then
// the table's ordinates. The same decimal mark goes into both, so a spreadsheet reads them alike.
QString SpectraWindow::clipboardText() const
{
    if (!m_table) {
        return {};
    }
    const char mark = decimalMark();
    const KeyValueTable keys = keyValueTable(*m_table, component());
    QString text;
    const auto line = [&text, mark](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // The tab stands before each cell but the first, so no line ends in an empty column.
            text += (c > 0 ? u"\t"_s : QString()) + fromStd(withDecimalMark(cells[c], mark));
        }
        text += u'\n';
    };
    line(keys.header);
    for (const auto& row : keys.rows) {
        line(row);
    }
    text += u'\n';
    // The ordinates in the CSV's columns, tab-separated for a spreadsheet's paste.
    CsvStyle style = csvStyleForPeople(mark);
    style.separator = '\t';
    text += fromStd(spectraCsv(*m_table, style));
    return text;
}

void SpectraWindow::fail(const QString& text)
{
    m_site.dialogs().show(this, u"Errore"_s, text, common::gui::Dialogs::Icon::Critical,
                          common::gui::Dialogs::Buttons::Ok);
}

common::Expected<void> SpectraWindow::exportCsv(const QString& file)
{
    if (!m_table) {
        fail(u"Nessuno spettro da esportare: il sito non ha valori."_s);
        return common::makeError(common::ErrorCode::NotFound, "no values at the site");
    }
    QSaveFile out(file);
    // For a spreadsheet of the user's language: its decimal mark, the digits the table shows.
    const std::string csv = spectraCsv(*m_table, csvStyleForPeople(decimalMark()));
    // QSaveFile writes to a temporary file that takes the target's place on commit, so a failure
    // at any of the three steps leaves an existing file as it was. The steps run in this order and
    // stop at the first failure; a short write counts as one.
    if (!out.open(QIODevice::WriteOnly)
        || out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())
        || !out.commit()) {
        fail(u"Impossibile scrivere il file %1."_s.arg(QDir::toNativeSeparators(file)));
        return common::makeError(common::ErrorCode::WriteFailed,
                                 toStd(file) + ": " + toStd(out.errorString()));
    }
    return {};
}

common::Expected<void> SpectraWindow::writeReport(const QString& file)
{
    // Also makes sure that m_computer exists, which is dereferenced below, and brings the window
    // in line with the site the report will describe.
    refresh();
    const window::SiteState site = m_site.siteState();
    ReportRequest request;
    request.project = m_project;
    request.catalogue = &m_site.catalogue();
    // Made with the first report and kept by the window, so later reports can reuse what the
    // renderer holds.
    if (!m_mapRenderer) {
        m_mapRenderer = std::make_unique<maps::MapRenderer>();
    }
    request.mapRenderer = m_mapRenderer.get();
    request.province = site.province;
    // The main window empties the province once the coordinates no longer belong to the chosen
    // municipality; the report must not name it for a site typed elsewhere.
    if (!request.province.empty()) {
        request.municipality = site.municipality;
    }
    request.conditions = conditions();
    request.factors = factors();
    request.chartComponent = component();
    request.programVersion = window::ProgramVersion;
    request.databaseFile = databaseOf(m_site);
    // Takes the same state that gave the province above, so names and coordinates belong together.
    common::Expected<ReportData> report = gatherReportData(*m_computer, site.input, request);
    if (!report) {
        fail(u"Nessun valore al sito: la relazione non può essere scritta."_s);
        return report.error();
    }
    // The PDF engine's fonts must not become those of the menus and lists of the other windows.
    const common::gui::KeepApplicationLook keepLook;
    // keepLook was made before this call and lives to the end of the function, so it spans the
    // whole writing.
    common::Expected<void> written = writeRelazione(*report, common::fsPath(file));
    if (!written) {
        fail(u"Impossibile scrivere il file %1."_s.arg(QDir::toNativeSeparators(file)));
    }
    return written;
}

// Adds the menu entry and hooks the spectra window to the main window's computations. `site` and
// `prompt` are kept by reference and pointer, so both must outlive the holder; a null prompt means
// that no project data are asked for before a report.
QObject* installSpectraWindow(window::SiteWindow& site, common::ProjectPrompt* prompt)
{
    // The holder lives as long as the main window; the spectra window is made on first use.
    auto* holder = new QObject(site.widget());
    holder->setObjectName(u"spectraWindowHolder"_s);
    QAction* open = site.addMenuItem(u"Menù_File"_s, u"Spettri di risposta"_s);
    // Without the menu entry the window could not be opened, so no listener is added either.
    if (open == nullptr) {
        return holder;
    }
    // Both lambdas share this pointer. The QPointer turns null when the window is deleted, so the
    // listener then does nothing and the next click makes a new window.
    auto window = std::make_shared<QPointer<SpectraWindow>>();
    // With the holder as context the connection ends when the holder is deleted. An existing
    // window is shown again and raised, so there is one at a time and it keeps its settings.
    QObject::connect(open, &QAction::triggered, holder, [&site, window, prompt] {
        if (window->isNull()) {
            *window = new SpectraWindow(site, site.widget());
            (*window)->setWindowFlag(Qt::Window);
            (*window)->setProjectPrompt(prompt);
        }
        (*window)->show();
        (*window)->raise();
        (*window)->activateWindow();
    });
    // Recomputes only a visible window; a hidden one is brought up to date by showEvent.
    site.addCalcolaListener([window] {
        if (!window->isNull() && (*window)->isVisible()) {
            (*window)->refresh();
        }
    });
    return holder;
}

} // namespace velmaro::spectra
