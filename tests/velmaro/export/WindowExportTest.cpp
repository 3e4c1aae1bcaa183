/*
 * Exercises the step between the main window and the export: reading the window's state, asking
 * for project data, and turning the outcome into message boxes. The fake window keeps its control
 * texts by name and swaps a prepared result in when a limit state is selected, recording each
 * selection. A click runs the real exporter with a fake opener, a fixed clock and the generated
 * template, after which the tests look at the dialogs, the opener's record and the written cells.
 * Project data are asked for only in the test that sets a prompt.
 */
#include "velmaro/export/WindowExport.h"

#include "tests/support/qt/FakeDialogs.h"
#include "tests/support/qt/FakeProjectPrompt.h"
#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/catalogue/Catalogue.h"
#include "velmaro/engine/HazardGrid.h"
#include "velmaro/engine/SiteComputation.h"
#include "velmaro/export/SpreadsheetExport.h"
#include "velmaro/export/Workbook.h"
#include "velmaro/window/SiteState.h"
#include "velmaro/window/SiteWindow.h"

#include <gtest/gtest.h>

#include <map>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using common::gui::Dialogs;
using test_support::readSheetCells;
using testing::FakeOpener;
using velmaro::test_support::TempFolder;

// Handed to the exporter as its clock, so the time in the file names does not depend on when the
// tests run.
const std::chrono::system_clock::time_point kNow{std::chrono::seconds(1798700000)};

// The main window as the export sees it: the site state (kept as control texts by name), a
// limit-state list that "computes" from a table, and the catalogue with one municipality.
class FakeSiteWindow final : public window::SiteWindow
{
public:
    explicit FakeSiteWindow(fs::path programFolder)
        : m_programFolder(std::move(programFolder))
    {
        // The province and the municipality are linked by the number 1. The municipality's
        // coordinates are the same texts as in Text2 and Text1 below, which is what makes Roma the
        // current site.
        m_catalogue.Province.push_back({1, "Roma", "RM", "1"});
        m_catalogue.Comuni.push_back({"Roma", "41.9", "12.5", 1});
        m_texts = {{"Combo1", "100"},       {"Combo2", "IV"},  {"Combo3", "SLD"},
                   {"Combo4", "Roma (RM)"}, {"Text2", "41.9"}, {"Text1", "12.5"}};
        for (const auto& [state, ag] : std::map<std::string, float>{
                 {"SLO", 0.4F}, {"SLD", 0.5F}, {"SLV", 1.3F}, {"SLC", 1.7F}}) {
            engine::SiteResult r;
            r.SiteLatitude = testing::engineRadians(41.9);
            r.SiteLongitude = testing::engineRadians(12.5);
            r.Ag = ag;
            r.F0 = 2.5F;
            r.Tc = 0.3F;
            m_results[state] = r;
        }
        // Needs the filled result table, so it comes after the loop. The record is then cleared,
        // so that tests see only the selections made by the export.
        selectLimitState(QStringLiteral("SLD"));
        selections.clear();
    }

    // There is no real widget behind the fake; messages go to fakeDialogs, where the tests read
    // them.
    QWidget* widget() override { return nullptr; }
    Dialogs& dialogs() override { return fakeDialogs; }
    QString programFolder() const override
    {
        return QString::fromStdString(m_programFolder.string());
    }
    const engine::HazardGrid& grid() const override { return m_grid; }
    const catalogue::Catalogue& catalogue() const override { return m_catalogue; }
    // Put together anew at each call from the control texts and the last output, so a setText
    // takes effect at the next export. Names with no entry, such as Text14 and Text15 at the
    // start, come out empty.
    window::SiteState siteState() const override
    {
        const auto text = [this](const char* name) {
            return controlText(QString::fromLatin1(name)).toStdString();
        };
        return {.input = {.longitudeText = text("Text1"),
                          .latitudeText = text("Text2"),
                          .regionText = text("Text15"),
                          .nominalLife = text("Combo1"),
                          .useClass = text("Combo2"),
                          .limitState = text("Combo3")},
                .output = m_output,
                .province = text("Text14"),
                .municipality = text("Combo4")};
    }
    const engine::SiteResult& siteResult() const { return m_output.site; }
    QString controlText(const QString& objectName) const
    {
        const auto found = m_texts.find(objectName.toStdString());
        return found == m_texts.end() ? QString() : QString::fromStdString(found->second);
    }
    // Each request is recorded, even for an unknown state, which otherwise changes nothing. For a
    // known one the list text, the result and the ag text change together, as after a computation.
    void selectLimitState(const QString& limitState) override
    {
        selections.push_back(limitState.toStdString());
        const auto found = m_results.find(limitState.toStdString());
        if (found == m_results.end()) {
            return;
        }
        m_texts["Combo3"] = found->first;
        m_output.site = found->second;
        // The flag is read only here, so a test that changes it must select a limit state again
        // before the ag text follows. The text just has to be non-empty to count as having
        // parameters.
        m_output.agMs2 = hasParameters ? "x" : "";
        m_texts["Text10"] = m_output.agMs2;
    }
    void typeSite(const QString& /*latitude*/, const QString& /*longitude*/) override {}
    void addCalcolaListener(std::function<void()> /*listener*/) override {}
    QAction* addMenuItem(const QString& /*menu*/, const QString& /*caption*/) override
    {
        return nullptr;
    }

    // Changes the control text alone. The computed result stays as it was, like a box typed into
    // without a new computation.
    void setText(const std::string& name, const std::string& text) { m_texts[name] = text; }

    test_support::FakeDialogs fakeDialogs;
    std::vector<std::string> selections;
    bool hasParameters = true;

private:
    fs::path m_programFolder;
    engine::HazardGrid m_grid;
    catalogue::Catalogue m_catalogue;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, engine::SiteResult> m_results;
    engine::SiteOutput m_output;
};

class WindowExportTest : public ::testing::Test
{
public:
    // The template sits in this test's own program folder, so a case may delete it without
    // touching the generated file.
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        fs::create_directories(templateFileOf(program).parent_path());
        fs::copy_file(testing::builtTemplate(), templateFileOf(program));
    }

    void click() { exporter.exportToExcel(window); }

    TempFolder folder;
    fs::path program = folder / "program";
    fs::path work = folder / "work";
    FakeOpener opener;
    // Gets the work folder and the clock from the fixture, so it has to be declared after work and
    // opener.
    WindowExport exporter{opener, work, [] {
                              return kNow;
                          }};
    FakeSiteWindow window{program};
};

TEST_F(WindowExportTest, ExportsSilentlyAndLeavesTheLimitStateAsItWas)
{
    click();
    EXPECT_EQ(window.fakeDialogs.count(), 0);
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_EQ(opener.opened[0].parent_path(), work);
    // The fixture starts on SLD, so SLD closes the list after the four states.
    const std::vector<std::string> expected{"SLO", "SLD", "SLV", "SLC", "SLD"};
    EXPECT_EQ(window.selections, expected);
    EXPECT_EQ(window.controlText(QStringLiteral("Combo3")), QStringLiteral("SLD"));
    EXPECT_EQ(window.siteResult().Ag, 0.5F);

    const auto cells = readSheetCells(opener.opened[0], "Velmaro");
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(cells->at("E10").value, "100");
    EXPECT_EQ(cells->at("E11").value, "IV");
    // The cast widens the single 1.3F, which is slightly below 1.3; dividing the double 1.3
    // instead would differ in the late digits and fail the exact comparison.
    EXPECT_EQ(testing::storedNumber(cells->at("K9").value),
              static_cast<double>(1.3F) / 10.0 * 9.80665);
}

TEST_F(WindowExportTest, TheMunicipalityNamesTheFileOnlyWhileItIsTheSite)
{
    click();
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_EQ(opener.opened[0].filename().string().rfind("Velmaro Roma (RM) ", 0), 0U)
        << opener.opened[0];

    // No longer the catalogue's 41.9, so Roma (RM) is still selected in the list but is not the
    // site any more.
    window.setText("Text2", "41.95"); // typed over the municipality's latitude
    click();
    ASSERT_EQ(opener.opened.size(), 2U);
    // The coordinates in the name come from the computed result, which is still at 41.9, and not
    // from the 41.95 just typed.
    EXPECT_EQ(opener.opened[1].filename().string().rfind("Velmaro 41.9000N 12.5000E ", 0), 0U)
        << opener.opened[1];
}

TEST_F(WindowExportTest, ShowsEachFailureInAMessageBox)
{
    // One failure or warning: what to arrange, and the icon, the buttons and the start of the text
    // expected for it.
    struct Case
    {
        const char* label;
        void (*arrange)(WindowExportTest&);
        Dialogs::Icon icon;
        Dialogs::Buttons buttons;
        const char* textStart;
    };
    const Case cases[] = {
        {"no parameters",
         [](WindowExportTest& t) {
             t.window.hasParameters = false;
             // Selecting again makes the fake empty its ag text; the flag alone would change
             // nothing.
             t.window.selectLimitState(QStringLiteral("SLD"));
         },
         Dialogs::Icon::Critical, Dialogs::Buttons::Ok,
         "Impossibile esportare in Excel, nessun punto del reticolo vicino al sito indicato."},
        {"no template", [](WindowExportTest& t) { fs::remove(templateFileOf(t.program)); },
         Dialogs::Icon::Critical, Dialogs::Buttons::Ok,
         "Impossibile esportare in Excel: il modello"},
        // Written but not shown: the folder button leads the user to it.
        {"desktop refuses", [](WindowExportTest& t) { t.opener.accept = false; },
         Dialogs::Icon::Warning, Dialogs::Buttons::OkOpenFolder, "Il file"},
        {"no program for workbooks", [](WindowExportTest& t) { t.opener.available = false; },
         Dialogs::Icon::Information, Dialogs::Buttons::OkOpenFolder, "Esportazione completata: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window.fakeDialogs.clear();
        // Has to be reset before the selection below, which brings the ag text back after the case
        // without parameters.
        window.hasParameters = true;
        window.selectLimitState(QStringLiteral("SLD"));
        opener.accept = true;
        opener.available = true;
        // Only the case without a template removes it, and copy_file without options fails on a
        // file that exists.
        if (!fs::exists(templateFileOf(program))) {
            fs::copy_file(testing::builtTemplate(), templateFileOf(program));
        }
        c.arrange(*this);
        click();
        // Exactly one message for each export; front() below relies on there being one.
        ASSERT_EQ(window.fakeDialogs.count(), 1);
        const auto& message = window.fakeDialogs.messages().front();
        EXPECT_EQ(message.title, QStringLiteral("Velmaro"));
        EXPECT_EQ(message.icon, c.icon);
        EXPECT_EQ(message.buttons, c.buttons);
        EXPECT_TRUE(message.text.startsWith(QString::fromUtf8(c.textStart)))
            << message.text.toStdString();
    }
}

TEST_F(WindowExportTest, WithoutAProgramTellsThePathAndOpensTheFolderOnRequest)
{
    // Nothing on the desktop handles workbooks. The export then succeeds with an information
    // message and does not try to open the file.
    opener.available = false;
    // Plays the user who presses the folder button in the message.
    window.fakeDialogs.setDefaultAnswer(Dialogs::Answer::OpenFolder);
    click();
    EXPECT_TRUE(opener.opened.empty()) << "nobody is asked to open what nothing can open";
    ASSERT_EQ(window.fakeDialogs.count(), 1);
    const QString text = window.fakeDialogs.messages()[0].text;
    ASSERT_TRUE(text.startsWith(QStringLiteral("Esportazione completata: "))) << text.toStdString();
    // Cuts the leading text off: "Esportazione completata: " is 25 characters long with its final
    // blank, so the path starts at index 25. UTF-16 keeps letters outside ASCII intact on the way
    // into the path.
    const fs::path written(text.mid(25).toStdU16String());
    EXPECT_EQ(written.parent_path(), work);
    EXPECT_TRUE(readSheetCells(written, "Velmaro").has_value()) << "the path names the workbook";
    ASSERT_EQ(opener.folders.size(), 1U);
    // The folder shown is the one that holds the workbook, not the workbook itself.
    EXPECT_EQ(opener.folders[0], work);

    // A folder the desktop will not show is said, not passed over.
    opener.acceptFolder = false;
    window.fakeDialogs.clear();
    click();
    // First the completed export with its folder button, then the warning that the folder could
    // not be opened.
    ASSERT_EQ(window.fakeDialogs.count(), 2);
    EXPECT_TRUE(window.fakeDialogs.messages()[1].text.startsWith(
        QStringLiteral("Impossibile aprire la cartella")));
    EXPECT_EQ(window.fakeDialogs.messages()[1].icon, Dialogs::Icon::Warning);
}

TEST_F(WindowExportTest, ProjectDataAreAskedRememberedAndWritten)
{
    test_support::FakeProjectPrompt prompt;
    // The exporter is given a pointer, so the prompt has to live as long as clicks may use it.
    exporter.setProjectPrompt(&prompt);
    // The settings file in the program folder, through which the spectrum choices saved below
    // reach the export.
    const QString settings = QString::fromStdString((program / "Settings.ini").string());

    prompt.cancel();
    click();
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_TRUE(opener.opened.empty()) << "a cancel writes nothing";
    // After a cancel the work folder is either missing or empty; neither a workbook nor a leftover
    // may be in it.
    EXPECT_FALSE(fs::exists(work) && !fs::is_empty(work));

    test_support::FakeProjectPrompt answering;
    // Replaces the prompt that cancels, so the following clicks get an answer.
    exporter.setProjectPrompt(&answering);
    const common::ProjectData given{QStringLiteral("Comune di Roma"),
                                    QStringLiteral("Scuola «Dante»"), QStringLiteral("Ing. Rossi"),
                                    QStringLiteral("Via Appia 1"), QDate(2026, 12, 31)};
    answering.answerWith(given);
    // The spectrum settings the spectra window left.
    common::SpectrumChoice choice;
    choice.soil = QStringLiteral("C");
    choice.topography = QStringLiteral("T2");
    choice.relativeHeight = 0.5;
    choice.dampingPercent = 10.0;
    choice.q = 3.0;
    // The export reads these settings back from the file, so a failed save would make the cell
    // checks below meaningless.
    ASSERT_TRUE(common::saveSpectrumChoice(settings, choice));
    // Province and region are empty in the fake until set here; they are expected in E35 and E36.
    window.setText("Text14", "Roma");
    window.setText("Text15", "Lazio");
    click();
    ASSERT_EQ(opener.opened.size(), 1U);
    const auto cells = readSheetCells(opener.opened[0], "Velmaro");
    ASSERT_TRUE(cells.has_value());
    struct Case
    {
        const char* cell;
        std::string value;
    };
    // The first rows are the project data, with the date written as day/month/year. Then come the
    // site and its origin, and last the spectrum settings, where whole numbers carry no decimals:
    // a damping of 10.0 is stored as 10 and q of 3.0 as 3.
    const Case cases[] = {
        {"E27", "Comune di Roma"},
        {"E28", "Scuola «Dante»"},
        {"E29", "Ing. Rossi"},
        {"E30", "Via Appia 1"},
        {"E31", "31/12/2026"},
        {"E34", "Roma (RM)"},
        {"E35", "Roma"},
        {"E36", "Lazio"},
        {"E37", "ED50 (reticolo)"},
        {"E16", "C"},
        {"E17", "T2"},
        {"E21", "0.5"},
        {"E18", "10"},
        {"E22", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        ASSERT_EQ(cells->count(c.cell), 1U);
        EXPECT_EQ(cells->at(c.cell).value, c.value);
    }
    EXPECT_NE(cells->at("E38").value.find("Reticolo"), std::string::npos);

    // The next export starts from what was given, dated today.
    answering.answerWith(common::ProjectData{});
    click();
    EXPECT_EQ(answering.lastShown().client, given.client);
    EXPECT_EQ(answering.lastShown().notes, given.notes);
    // Client and notes come back from the previous answer, but the date does not: it is today's
    // and not the 31/12/2026 given before.
    EXPECT_EQ(answering.lastShown().date, QDate::currentDate());

    // Coordinates typed over the municipality's: no municipality, no province.
    window.setText("Text2", "41.95");
    click();
    // The third workbook of this test; the cancelled click at the start wrote none.
    ASSERT_EQ(opener.opened.size(), 3U);
    const auto typed = readSheetCells(opener.opened[2], "Velmaro");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->at("E34").value, "coordinate digitate");
    EXPECT_EQ(typed->at("E35").value, "");
}

} // namespace
} // namespace velmaro::exporting
