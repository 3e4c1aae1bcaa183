// "Esporta in Excel" in the real main window on the offscreen platform, over a temporary
// program folder with a small real database and the generated template.
#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/window/WindowFixture.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/export/SpreadsheetExport.h"
#include "velmaro/export/WindowExport.h"
#include "velmaro/export/Workbook.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <charconv>
#include <filesystem>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using velmaro::test_support::WindowRun;
namespace fs = std::filesystem;
namespace exporting = velmaro::exporting;

namespace {

// Notes the workbooks it is asked to open and reports success, so the test reaches the end of an
// export without starting a desktop program.
class RecordingOpener final : public exporting::WorkbookOpener
{
public:
    bool open(const fs::path& file) override
    {
        opened.push_back(file);
        return true;
    }
    bool openFolder(const fs::path& /*folder*/) override { return true; }
    std::vector<fs::path> opened;
};

// from_chars leaves the value alone when nothing can be parsed, so an empty or textual cell comes
// back as -1 and fails the comparisons with positive numbers. It also ignores the locale, as cell
// values need.
double numberOf(const std::string& text)
{
    double value = -1.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The window with the export plugged in the way the program's main plugs it.
struct ExportRun
{
    // The hook is set here, before a test calls startUp. It captures this, so an ExportRun must
    // stay where it was built and not be copied or moved.
    ExportRun()
        : exporter(opener, run.folder.fsWorkPath(u"export"_s))
    {
        run.hooks.onExport = [this](velmaro::window::SiteWindow& window) {
            exporter.exportToExcel(window);
        };
        // The window runs over its own temporary program folder, so the generated template is
        // copied to the place where the export looks for it.
        const fs::path templateFile = exporting::templateFileOf(run.folder.fsPath(u""_s));
        fs::create_directories(templateFile.parent_path());
        fs::copy_file(fs::path(VELMARO_PROGRAM_DIR) / "Modelli" / "Excel" / "Velmaro.xlsx",
                      templateFile, fs::copy_options::overwrite_existing);
    }

    void click()
    {
        // A real click on the button, so the export is reached through the window and its hook and
        // not by a direct call.
        QTest::mouseClick(run.form().findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    }

    // Every result box, to compare the window before and after.
    QStringList resultTexts()
    {
        QStringList texts;
        for (int i = 3; i <= 13; ++i) {
            texts << run.textOf(i);
        }
        return texts;
    }

    // Declared before the exporter, whose initialiser needs both the folder of this run and the
    // opener.
    WindowRun run;
    RecordingOpener opener;
    exporting::WindowExport exporter;
};

} // namespace

// QTest runs each private slot as one test, and each builds its own ExportRun, so no window state
// passes from one to the next.
class WindowExportE2ETest : public QObject
{
    Q_OBJECT

private slots:
    void exportsTheFourLimitStatesAndShowsWhatItShowedBefore()
    {
        ExportRun e;
        QVERIFY(velmaro::test_support::writeFixtureDatabase(e.run.folder));
        QVERIFY(e.run.startUp());
        QVERIFY(e.run.pick(4, u"L'Aquila (AQ)"_s));
        // Picked with its trailing blank, as the list holds it; the workbook must receive "I"
        // without it.
        QVERIFY(e.run.pick(2, u"I "_s));
        // The window starts on SLV, so SLD shows that the user's choice is restored and not the
        // default.
        QVERIFY(e.run.pick(3, u"SLD"_s));
        QVERIFY(!e.run.textOf(10).isEmpty());

        // What the window itself shows for each limit state.
        std::map<QString, velmaro::engine::SiteResult> shown;
        for (const QString& state : {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s}) {
            QVERIFY(e.run.pick(3, state));
            // Keeps the window's own result for each state, which the cells are compared with
            // after the export.
            shown[state] = e.run.form().siteResult();
        }
        // The loop above ended on SLC; the texts to compare with must be taken with SLD selected
        // again.
        QVERIFY(e.run.pick(3, u"SLD"_s));
        const QStringList before = e.resultTexts();

        e.click();
        // A successful export is silent, so a dialog here would mean a failure or a warning.
        QCOMPARE(e.run.dialogs.count(), 0);
        QCOMPARE(e.opener.opened.size(), std::size_t{1});
        QCOMPARE(e.run.combo(3)->currentText(), u"SLD"_s);
        QCOMPARE(e.resultTexts(), before);

        const auto cells = velmaro::test_support::readSheetCells(e.opener.opened[0], "Velmaro");
        QVERIFY(cells.has_value());
        QCOMPARE(cells->at("E10").value, std::string("50"));
        QCOMPARE(cells->at("E11").value, std::string("I"));
        // The engine keeps the latitude in radians, while the sheet shows degrees.
        QCOMPARE(numberOf(cells->at("E5").value),
                 static_cast<double>(shown[u"SLD"_s].SiteLatitude) * 180.0 / 3.14159265358979);
        const char* columns[] = {"I", "J", "K", "L"};
        int c = 0;
        for (const QString& state : {u"SLO"_s, u"SLD"_s, u"SLV"_s, u"SLC"_s}) {
            const std::string col = columns[c++];
            const velmaro::engine::SiteResult& r = shown[state];
            QCOMPARE(numberOf(cells->at(col + "9").value),
                     static_cast<double>(r.Ag) / 10.0 * 9.80665);
            QCOMPARE(numberOf(cells->at(col + "11").value), static_cast<double>(r.F0));
            QCOMPARE(numberOf(cells->at(col + "12").value), static_cast<double>(r.Tc));
        }
        QVERIFY(QString::fromStdString(e.opener.opened[0].filename().string())
                    .startsWith(u"Velmaro L'Aquila (AQ) "_s));
    }

    void atStartUpTheButtonOnlyShowsTheMessage()
    {
        ExportRun e;
        QVERIFY(velmaro::test_support::writeFixtureDatabase(e.run.folder));
        QVERIFY(e.run.startUp());
        // Box 10 is empty until a site has been computed, and that is the condition the export
        // reports.
        QVERIFY(e.run.textOf(10).isEmpty());
        e.click();
        QCOMPARE(e.run.dialogs.count(), 1);
        const auto& message = e.run.dialogs.messages().front();
        QCOMPARE(message.title, u"Velmaro"_s);
        QCOMPARE(
            message.text,
            u"Impossibile esportare in Excel, nessun punto del reticolo vicino al sito indicato."_s);
        QCOMPARE(message.icon, velmaro::common::gui::Dialogs::Icon::Critical);
        QVERIFY(e.opener.opened.empty());
        QCOMPARE(e.run.combo(3)->currentText(), u"SLV"_s);
        // The folder may not have been created at all; is_empty would throw on a missing path, so
        // existence is tested first.
        QVERIFY(!fs::exists(e.run.folder.fsWorkPath(u"export"_s))
                || fs::is_empty(e.run.folder.fsWorkPath(u"export"_s)));
    }

    void aSardinianSiteWithoutGridPointExports()
    {
        ExportRun e;
        QVERIFY(velmaro::test_support::writeFixtureDatabase(e.run.folder));
        QVERIFY(e.run.startUp());
        QVERIFY(e.run.pick(4, u"Cagliari (CA)"_s));
        QVERIFY(e.run.textOf(6).isEmpty()); // no nearest point shown
        // The parameters are there although no nearest point is shown, and they alone decide
        // whether the export goes ahead.
        QVERIFY(!e.run.textOf(10).isEmpty());
        e.click();
        QCOMPARE(e.run.dialogs.count(), 0);
        QCOMPARE(e.opener.opened.size(), std::size_t{1});
        const auto cells = velmaro::test_support::readSheetCells(e.opener.opened[0], "Velmaro");
        QVERIFY(cells.has_value());
        // Also fails on an empty cell, since numberOf then gives -1.
        QVERIFY(numberOf(cells->at("K9").value) > 0.0);
    }
};

int main(int argc, char** argv)
{
    // Qt reads the variable when the QApplication is built, so it must be set before that. A value
    // given from outside wins, which allows a run on a visible platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    WindowExportE2ETest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowExportE2ETest.moc"
