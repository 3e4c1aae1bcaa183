/*
 * Tests the spectra window against a fake main window that keeps the site as texts by box name.
 * The fixture database is built once in a temporary folder, which also receives the settings and
 * the exports; each case then gets a new FakeSiteWindow over it. A change made through type stores
 * the text and calls the listeners, and a window follows the site live only if a case has
 * connected it or used installSpectraWindow. Results are read from the window's table, its
 * widgets, the clipboard, the written files and the messages the fake dialogs recorded.
 */
#include "velmaro/spectra/widgets/SpectraWindow.h"

#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProjectPrompt.h"
#include "tests/velmaro/spectra/GridFixture.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmaro;
using namespace velmaro::spectra;

namespace {

// The main window as the spectra window sees it: the site state (kept as boxes by name), the
// loaded grid, the listeners of the site computation and a "File" menu.
class FakeSiteWindow final : public window::SiteWindow
{
public:
    // Loads the grid from Database.mdb in the folder, so the fixture database must exist before an
    // object is made. The starting texts are a site inside the fixture grid, chosen by
    // municipality, with nominal life 50, class II and limit state SLV.
    explicit FakeSiteWindow(const QString& folder)
        : m_folder(folder)
    {
        m_main.setObjectName(u"Form1"_s);
        m_file = m_main.menuBar()->addMenu(u"File"_s);
        m_file->setObjectName(u"Menù_File"_s);
        m_grid = engine::loadHazardGrid(QDir(folder).filePath(u"Database.mdb"_s).toStdString());
        m_texts = {{u"Text1"_s, u"13.03"_s},     {u"Text2"_s, u"42.02"_s},
                   {u"Text14"_s, u"L'Aquila"_s}, {u"Text15"_s, u"Abruzzo"_s},
                   {u"Combo1"_s, u"50"_s},       {u"Combo2"_s, u"II"_s},
                   {u"Combo3"_s, u"SLV"_s},      {u"Combo4"_s, u"Prova (AQ)"_s}};
    }

    QWidget* widget() override { return &m_main; }
    common::gui::Dialogs& dialogs() override { return m_dialogs; }
    QString programFolder() const override { return m_folder; }
    const engine::HazardGrid& grid() const override { return m_grid; }
    const catalogue::Catalogue& catalogue() const override { return m_catalogue; }
    // Builds a new state from the texts on every call, so a caller sees the boxes as they are at
    // that moment. A name that is not in the map gives an empty text.
    window::SiteState siteState() const override
    {
        const auto text = [this](const QString& name) {
            return m_texts.value(name).toStdString();
        };
        return {.input = {.longitudeText = text(u"Text1"_s),
                          .latitudeText = text(u"Text2"_s),
                          .regionText = text(u"Text15"_s),
                          .nominalLife = text(u"Combo1"_s),
                          .useClass = text(u"Combo2"_s),
                          .limitState = text(u"Combo3"_s)},
                .output = m_output,
                .province = text(u"Text14"_s),
                .municipality = text(u"Combo4"_s)};
    }
    void selectLimitState(const QString& limitState) override
    {
        m_texts[u"Combo3"_s] = limitState;
        calcola();
    }
    // Stores both coordinates before the one notification, so listeners do not meet a new latitude
    // paired with the old longitude.
    void typeSite(const QString& latitude, const QString& longitude) override
    {
        m_texts[u"Text2"_s] = latitude;
        m_texts[u"Text1"_s] = longitude;
        calcola();
    }
    // Listeners stay until this object is destroyed, as there is no way to remove one. Whatever a
    // listener captures must therefore still be alive at each later calcola.
    void addCalcolaListener(std::function<void()> listener) override
    {
        m_listeners.push_back(std::move(listener));
    }
    // Knows a single menu, matched by object name and not by the visible title "File"; another
    // name gives null. The menu owns the action it returns.
    QAction* addMenuItem(const QString& menuObjectName, const QString& caption) override
    {
        return menuObjectName == m_file->objectName() ? m_file->addAction(caption) : nullptr;
    }

    // A user's change of a box, followed by the site computation it runs.
    void type(const QString& name, const QString& text)
    {
        m_texts[name] = text;
        calcola();
    }
    // Computes nothing itself: it calls the listeners in the order they were added. A listener
    // must not add another one during the loop, because push_back may invalidate the iterators in
    // use.
    void calcola()
    {
        for (const auto& listener : m_listeners) {
            listener();
        }
    }

    QMainWindow m_main;
    QMenu* m_file = nullptr;
    test_support::FakeDialogs m_dialogs;

private:
    QString m_folder;
    engine::HazardGrid m_grid;
    catalogue::Catalogue m_catalogue;
    // Stays default-constructed, since calcola does not fill it. The table values checked in these
    // tests therefore come from the spectra window's own computation, not from here.
    engine::SiteOutput m_output;
    QMap<QString, QString> m_texts;
    std::vector<std::function<void()>> m_listeners;
};

QString fromStdText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Looks an action up by object name, not by caption; the result is null if the window has no such
// child.
QAction* actionOf(QWidget& window, const QString& name)
{
    return window.findChild<QAction*>(name);
}

} // namespace

// The temporary folder is shared by all cases and only Settings.ini is removed between them, so a
// file exported by one case is still there in the next. Cases should use their own file names or
// remove what they check for.
class SpectraWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeSiteWindow> m_site;

    QString folder() const { return m_dir.path(); }

private slots:
    // Runs once, before the first init. If it fails, Qt Test does not run the cases.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        auto built = fixture::buildFixtureDatabase(m_dir.path().toStdString());
        // error() may be read only when the result holds no value, so the message falls back to an
        // empty text on success.
        QVERIFY2(built.has_value(), built ? "" : built.error().detail.c_str());
    }

    // Each case starts from the default settings, whatever the case before chose.
    void init()
    {
        QFile::remove(settingsFile());
        m_site = std::make_unique<FakeSiteWindow>(folder());
    }
    // Returns a value, so Qt Test does not run it as a case even though it stands among the
    // private slots.
    QString settingsFile() const { return folder() + u"/Settings.ini"_s; }
    // Destroying the site also drops its listeners, so a callback that captured a window local to
    // the finished case cannot be called again.
    void cleanup() { m_site.reset(); }

    void showingDrawsTheFourLimitStatesOfTheSite()
    {
        SpectraWindow window(*m_site);
        window.show();
        QVERIFY(window.table().has_value());
        auto* view = window.findChild<QChartView*>(u"chartView"_s);
        QVERIFY(view != nullptr);
        QCOMPARE(view->chart()->series().size(), 4); // q 1: no design curves
        auto* keys = window.findChild<QTableWidget*>(u"keyValueTable"_s);
        QCOMPARE(keys->rowCount(), 4);
        QCOMPARE(keys->item(2, 0)->text(), u"SLV"_s);

        // The same numbers as the main window's computation of each limit state.
        engine::SiteComputer computer(m_site->grid(),
                                      (folder() + u"/Database.mdb"_s).toStdString());
        // Runs the engine once per limit state with the same texts the fake site starts with; the
        // input fields are longitude, latitude, region, nominal life, class of use and limit
        // state, in that order.
        for (std::size_t i = 0; i < 4; ++i) {
            engine::SiteInput input{"13.03", "42.02", "Abruzzo",
                                    "50",    "II",    std::string(limitStateText(kLimitStates[i]))};
            const engine::SiteOutput out = computer.Calcola(input);
            QVERIFY(out.drawRequested);
            // The engine's Ag is ten times agG. It is widened to double before the division,
            // because a quotient rounded to float would differ by more than QCOMPARE tolerates
            // between doubles.
            QCOMPARE(window.table()->states[i].hazard.agG, static_cast<double>(out.site.Ag) / 10.0);
            QCOMPARE(window.table()->states[i].hazard.TcStar, static_cast<double>(out.site.Tc));
        }
        QCOMPARE(window.table()->periods.size(), std::size_t{401});
    }

    void settingsAndTheMainWindowsSiteAreFollowedLive()
    {
        SpectraWindow window(*m_site);
        // As installSpectraWindow connects it; the window outlives every computation here.
        m_site->addCalcolaListener([&window] { window.refresh(); });
        window.show();
        // Kept from the starting class II, to be compared with class IV further down.
        const double slvAg = window.table()->states[2].hazard.agG;

        window.findChild<QComboBox*>(u"soilCombo"_s)->setCurrentText(u"C"_s);
        QVERIFY(window.table()->states[2].horizontal.SS > 1.0);
        window.findChild<QDoubleSpinBox*>(u"qSpin"_s)->setValue(3.0);
        auto* view = window.findChild<QChartView*>(u"chartView"_s);
        QCOMPARE(view->chart()->series().size(), 6); // SLV and SLC design curves added
        // The design curve is reduced by 1/q, so q 3 gives an eta of one third; index 3 is SLC.
        QCOMPARE(window.table()->states[3].horizontalDesign.eta, 1.0 / 3.0);

        window.findChild<QComboBox*>(u"componentCombo"_s)->setCurrentIndex(1);
        QCOMPARE(window.component(), Component::Vertical);
        const auto axes = view->chart()->axes(Qt::Vertical);
        // Changing the component must replace the vertical axis, not add a second one beside it.
        QCOMPARE(axes.size(), 1);
        QCOMPARE(axes.front()->titleText(), u"Sve [g]"_s);
        QCOMPARE(window.findChild<QTableWidget*>(u"keyValueTable"_s)->item(0, 8)->text(),
                 u"0.050"_s); // TB of the vertical component

        // A new class of use in the main window: the spectra follow after its computation.
        m_site->type(u"Combo2"_s, u"IV"_s);
        QVERIFY(window.table()->states[2].hazard.agG > slvAg);

        // A site 150 km from every node: no values, an empty chart, and the reason.
        m_site->type(u"Text2"_s, u"40.5"_s);
        QVERIFY(!window.table().has_value());
        QCOMPARE(view->chart()->series().size(), 0);
        QVERIFY(window.findChild<QLabel*>(u"statusLabel"_s)->text().contains(u"100 km"_s));
        // With no table there is nothing to copy, not even a heading row.
        QVERIFY(window.clipboardText().isEmpty());

        // Typed back: the values return.
        m_site->type(u"Text2"_s, u"42.02"_s);
        QVERIFY(window.table().has_value());
    }

    void copyAndCsvExportCarryTheShownSpectra()
    {
        SpectraWindow window(*m_site);
        window.setLocale(QLocale(QLocale::Italian, QLocale::Italy));
        window.show();
        actionOf(window, u"copyAction"_s)->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, window.clipboardText());
        QVERIFY(copied.startsWith(u"Stato limite\tag [g]\tF0\t"_s));
        QVERIFY(copied.contains(u"\nT [s]\tSLO Se [g]\t"_s));
        // As an Italian spreadsheet reads numbers: "," and the digits the table shows.
        const QString slv = fromStdText(fixedText(window.table()->states[2].hazard.agG, 4));
        // The tabs on both sides tie the match to a whole cell in the SLV row. replace changes a
        // string in place, so it works on a copy of the constant slv: a text such as 0.1234 would
        // become 0,1234.
        QVERIFY(copied.contains(u"\nSLV\t"_s + QString(slv).replace(u'.', u',') + u"\t"_s));
        QVERIFY(copied.contains(u"\n0,01\t"_s));
        QVERIFY2(!copied.contains(u'.'), "no \".\" in a number");
        // Rules out exponent notation such as 1e-05 for small values.
        QVERIFY(!copied.contains(u"e-"_s));

        const QString csv = folder() + u"/export.csv"_s;
        // Answers with the path only if the window suggests Spettri.csv. For another name it
        // returns an empty string, which counts as a cancelled dialog, and the file read below
        // would be missing.
        window.setFileChooser([&](const QString&, const QString& name, const QString&) {
            return name == u"Spettri.csv"_s ? csv : QString();
        });
        actionOf(window, u"exportCsvAction"_s)->trigger();
        const std::string written = fixture::readText(csv.toStdString());
        // With a decimal comma the fields are separated by semicolons, as the heading checked next
        // shows, so a comma inside a number cannot split a field.
        QCOMPARE(written, spectraCsv(*window.table(), csvStyleForPeople(',')));
        QVERIFY(written.starts_with("T [s];SLO Se [g];"));
        QVERIFY(m_site->m_dialogs.messages().empty());

        // Under an English locale the marks are "." and ",".
        window.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Writes to the same path again. The comparison covers the whole content, so it also shows
        // that nothing of the Italian export is left over.
        QVERIFY(window.exportCsv(csv).has_value());
        QCOMPARE(fixture::readText(csv.toStdString()),
                 spectraCsv(*window.table(), csvStyleForPeople('.')));

        // A folder where the file should be: the user is told, nothing is written.
        QVERIFY(QDir(folder()).mkpath(u"taken.csv"_s));
        auto failed = window.exportCsv(folder() + u"/taken.csv"_s);
        QVERIFY(!failed.has_value());
        // The messages were still empty after the first export, so this one belongs to the failed
        // write and was shown just once.
        QCOMPARE(m_site->m_dialogs.messages().size(), std::size_t{1});
        QCOMPARE(m_site->m_dialogs.messages().front().title, u"Errore"_s);
        QVERIFY(QFileInfo(folder() + u"/taken.csv"_s).isDir());
    }

    void reportItemWritesThePdf()
    {
        SpectraWindow window(*m_site);
        window.show();
        const QString pdf = folder() + u"/Relazione.pdf"_s;
        window.setFileChooser([&](const QString&, const QString&, const QString&) { return pdf; });
        actionOf(window, u"reportAction"_s)->trigger();
        QVERIFY(m_site->m_dialogs.messages().empty());
        // A PDF file begins with this signature, so the check needs no external tool.
        QVERIFY(fixture::readText(pdf.toStdString()).starts_with("%PDF-"));

        // Cancelling the file dialog writes nothing.
        QVERIFY(QFile::remove(pdf));
        window.setFileChooser(
            [](const QString&, const QString&, const QString&) { return QString(); });
        actionOf(window, u"reportAction"_s)->trigger();
        QVERIFY(!QFile::exists(pdf));

        // No values at the site: the user is told and no file appears.
        m_site->type(u"Text2"_s, u"40.5"_s);
        // No listener connects this window to the site, so the change of latitude has not
        // refreshed it. writeReport has to notice from the site's present state that there are no
        // values, instead of printing the spectra shown earlier.
        QVERIFY(!window.writeReport(pdf).has_value());
        QCOMPARE(m_site->m_dialogs.messages().size(), std::size_t{1});
        QVERIFY(!QFile::exists(pdf));
    }

    void settingsAreKeptForTheNextRunAndTheWorkbook()
    {
        {
            // The inner block destroys this window before the file is read, so the settings must
            // have reached the disk by the end of its life.
            SpectraWindow window(*m_site);
            window.findChild<QComboBox*>(u"soilCombo"_s)->setCurrentText(u"C"_s);
            window.findChild<QComboBox*>(u"topographyCombo"_s)->setCurrentText(u"T3"_s);
            // The check box comes before its spin box, which is usable only while the box is
            // ticked; the second window is tested for the same link.
            window.findChild<QCheckBox*>(u"relativeHeightCheck"_s)->setChecked(true);
            window.findChild<QDoubleSpinBox*>(u"relativeHeightSpin"_s)->setValue(0.4);
            window.findChild<QDoubleSpinBox*>(u"dampingSpin"_s)->setValue(7.0);
            window.findChild<QDoubleSpinBox*>(u"qSpin"_s)->setValue(2.5);
        }
        const common::SpectrumChoice kept = common::loadSpectrumChoice(settingsFile());
        QCOMPARE(kept.soil, u"C"_s);
        QCOMPARE(kept.topography, u"T3"_s);
        // Compared as an optional, so a missing value fails as well as a different one: no value
        // stands for an unticked box.
        QCOMPARE(kept.relativeHeight, std::optional<double>(0.4));
        QCOMPARE(kept.dampingPercent, 7.0);
        QCOMPARE(kept.q, 2.5);

        SpectraWindow next(*m_site);
        next.show();
        QCOMPARE(next.findChild<QComboBox*>(u"soilCombo"_s)->currentText(), u"C"_s);
        QVERIFY(next.findChild<QDoubleSpinBox*>(u"relativeHeightSpin"_s)->isEnabled());
        // The stored letter has to come back as the category used for computing, not just as the
        // text selected in the list.
        QCOMPARE(next.table()->conditions.soil, SoilCategory::C);
        QCOMPARE(next.table()->conditions.relativeHeight, std::optional<double>(0.4));
        QCOMPARE(next.table()->factors.q, 2.5);
    }

    void reportAsksForTheProjectAndSuggestsItsFileName()
    {
        SpectraWindow window(*m_site);
        // The window is given only a pointer, so the prompt must stay alive for as long as the
        // window may ask it.
        test_support::FakeProjectPrompt prompt;
        window.setProjectPrompt(&prompt);
        window.show();
        QStringList suggested;
        QString answer;
        // Captures both variables by reference: every suggested name is recorded, and the path
        // returned is whatever answer holds at the time of the call.
        window.setFileChooser([&](const QString&, const QString& name, const QString&) {
            suggested << name;
            return answer;
        });

        // A cancelled project dialog asks for no file.
        prompt.cancel();
        // The chooser would have added to suggested, so an empty list shows that the project is
        // asked for before the file and that cancelling ends the report there.
        actionOf(window, u"reportAction"_s)->trigger();
        QCOMPARE(prompt.count(), 1);
        QVERIFY(suggested.isEmpty());

        test_support::FakeProjectPrompt answering;
        answering.answerWith(
            {u"Ente Prova"_s, u"Ponte sul Rio"_s, u"Ing. Neri"_s, QString(), QDate(2026, 12, 31)});
        window.setProjectPrompt(&answering);
        // The suggested name carries the current day, not the date entered with the project data.
        const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        const QString reports = folder() + u"/relazioni"_s;
        QVERIFY(QDir().mkpath(reports));
        answer = reports + u"/Ponte.pdf"_s;
        actionOf(window, u"reportAction"_s)->trigger();
        QCOMPARE(suggested.size(), 1);
        // Never the program folder: the documents folder, and a name from the site and the day.
        QCOMPARE(QFileInfo(suggested[0]).absolutePath(),
                 QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absoluteFilePath());
        QCOMPARE(QFileInfo(suggested[0]).fileName(),
                 u"Relazione Prova (AQ) "_s + today + u".pdf"_s);
        QVERIFY(QFile::exists(answer));
        QVERIFY(m_site->m_dialogs.messages().empty());

        // The folder chosen is the next suggestion; a typed site names the file by coordinates.
        m_site->type(u"Text14"_s, QString());
        // Combo4 still holds Prova (AQ); clearing the province is enough for the site to count as
        // typed. The name is then built from latitude 42.02 and longitude 13.03.
        actionOf(window, u"reportAction"_s)->trigger();
        QCOMPARE(suggested.size(), 2);
        QCOMPARE(suggested[1], reports + u"/Relazione 42.02N 13.03E "_s + today + u".pdf"_s);
        QCOMPARE(answering.lastShown().work, u"Ponte sul Rio"_s); // remembered

        QProcess tool;
        // The second report went to the same path as the first, so the text read here is that of
        // the typed site, and the work found in it was carried over from the first answer.
        tool.start(u"pdftotext"_s, {answer, u"-"_s});
        // Everything above has already been checked when the tool is missing, so only the checks
        // on the report's text are skipped.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            QSKIP("pdftotext (poppler-utils) is not installed");
        }
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY(text.contains(u"Ponte sul Rio"_s));
        QVERIFY(text.contains(u"Ing. Neri"_s));
        QVERIFY(text.contains(u"coordinate digitate"_s));
    }

    void menuItemOpensOneWindowThatFollowsTheSite()
    {
        installSpectraWindow(*m_site);
        const QList<QAction*> items = m_site->m_file->actions();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.front()->text(), u"Spettri di risposta"_s);
        m_site->calcola(); // before the window exists: nothing to refresh
        items.front()->trigger();
        // The second trigger must bring back the existing window, which the count of children
        // below confirms.
        items.front()->trigger();
        const auto windows = m_site->m_main.findChildren<SpectraWindow*>();
        QCOMPARE(windows.size(), 1);
        SpectraWindow* window = windows.front();
        QVERIFY(window->isVisible());
        QVERIFY(window->table().has_value());
        m_site->type(u"Text2"_s, u"40.5"_s);
        QVERIFY(!window->table().has_value());
        // Closed, it no longer computes; opened again, it shows the site as it is now.
        window->close();
        m_site->type(u"Text2"_s, u"42.02"_s);
        // The table was emptied by the site out of range before closing, so a computation for the
        // valid site just typed would have filled it. Still empty, it shows that the closed window
        // ignored the notification.
        QVERIFY(!window->table().has_value());
        items.front()->trigger();
        QVERIFY(window->table().has_value());
    }
};

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks the platform plugin in its constructor; with this
    // one the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SpectraWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SpectraWindowTest.moc"
