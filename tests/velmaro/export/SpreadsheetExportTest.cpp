/*
 * Runs the spreadsheet export against a fake panel and a fake opener, over a temporary program
 * folder holding a copy of the generated template. A test arranges the panel, the opener or the
 * files, calls run(), and then judges the returned outcome, the limit states the panel was asked
 * for, the files on disk and the cells read back from the workbook. The fake panel starts on SLV,
 * and an export has to leave it on the limit state it found, also after a failure. The
 * command-line form, exportToFile, is held against the window form cell by cell.
 */
#include "velmaro/export/SpreadsheetExport.h"

#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/export/ExportFixture.h"
#include "velmaro/export/Workbook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using test_support::readSheetCells;
using test_support::StoredCell;
using testing::FakeOpener;
using testing::FakePanel;
using velmaro::test_support::TempFolder;

// A fixed moment, so that two exports get the same base name.
const std::chrono::system_clock::time_point kNow{std::chrono::seconds(1798700000)};

// The work folder is not created here, so a successful export also shows that exportAndOpen makes
// it. The members are public because the lambdas of the failure table reach them through an
// ExportTest reference, which protected members would refuse from the class TEST_F derives.
class ExportTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A failed ASSERT in the set-up makes gtest skip the test body, so nothing is copied or
        // exported without a temporary folder and a generated template.
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(fs::is_regular_file(testing::builtTemplate()))
            << "the build writes " << testing::builtTemplate();
        fs::create_directories(program / "Modelli" / "Excel");
        fs::copy_file(testing::builtTemplate(), templateFile());
        // Tests delete and overwrite their copy of the template. These bytes are what it is
        // compared with afterwards and what restores it between failure cases.
        templateBytes = testing::readBytes(templateFile());
    }

    fs::path templateFile() const { return templateFileOf(program); }

    // The clock stays at kNow, so two runs for the same site ask for the same file name.
    ExportOutcome run() { return exportAndOpen(panel, program, work, opener, kNow); }

    // Must stay ahead of program and work: members are initialised in declaration order, and both
    // paths are built from it.
    TempFolder folder;
    fs::path program = folder / "program";
    fs::path work = folder / "work";
    FakePanel panel;
    FakeOpener opener;
    std::string templateBytes;
};

TEST_F(ExportTest, WritesEveryCellWithItsTypeAndValue)
{
    const ExportOutcome outcome = run();
    ASSERT_EQ(outcome.status, ExportStatus::Opened) << outcome.detail;
    // Checked with ASSERT because the next line indexes the first element.
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_EQ(opener.opened[0], outcome.file);
    EXPECT_EQ(outcome.file.parent_path(), work);

    const auto cells = readSheetCells(outcome.file, "Velmaro");
    ASSERT_TRUE(cells.has_value()) << cells.error().detail;

    // One expected cell. A null text selects the numeric comparison and leaves number as the
    // expected value; otherwise only text counts.
    struct Case
    {
        const char* cell;
        double number; // NaN for a text cell
        const char* text;
    };
    const auto& slo = panel.m_results["SLO"];
    const auto& sld = panel.m_results["SLD"];
    const auto& slv = panel.m_results["SLV"];
    const auto& slc = panel.m_results["SLC"];
    // Fills the unused number of the text rows. NaN equals nothing, not even itself, so a text row
    // that slipped into the numeric branch would fail instead of passing by chance.
    const double nan = std::nan("");
    // Ag is divided by 10 and multiplied by 9.80665 to give m/s²: an Ag of 1.3 becomes about
    // 1.2749. The expected values repeat the export's arithmetic in double, since they are
    // compared exactly and a single-precision step would change the last digits.
    const Case cases[] = {
        {"E5", 45.49999842024074, nullptr}, // 45.5 typed, kept as single radians, back in double
        {"E6", static_cast<double>(testing::engineRadians(9.19)) * 180.0 / 3.14159265358979,
         nullptr},
        {"E10", nan, "50"},
        {"E11", nan, "I"},                                             // "I " loses its blank
        {"I9", static_cast<double>(slo.Ag) / 10.0 * 9.80665, nullptr}, // double, no single step
        {"J9", static_cast<double>(sld.Ag) / 10.0 * 9.80665, nullptr},
        {"K9", static_cast<double>(slv.Ag) / 10.0 * 9.80665, nullptr},
        {"L9", static_cast<double>(slc.Ag) / 10.0 * 9.80665, nullptr},
        {"I11", slo.F0, nullptr}, // the single widened exactly, as Excel stores it
        {"J11", sld.F0, nullptr},
        {"K11", slv.F0, nullptr},
        {"L11", slc.F0, nullptr},
        {"I12", slo.Tc, nullptr},
        {"J12", sld.Tc, nullptr},
        {"K12", slv.Tc, nullptr},
        {"L12", slc.Tc, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto found = cells->find(c.cell);
        // A missing cell ends the test here, before the iterator is dereferenced.
        ASSERT_NE(found, cells->end());
        const StoredCell& cell = found->second;
        // A formula left beside the value would let Excel replace the exported value when it
        // recalculates.
        EXPECT_TRUE(cell.formula.empty());
        if (c.text != nullptr) {
            // An inline string carries its text in the cell itself instead of pointing into the
            // workbook's shared string table.
            EXPECT_EQ(cell.type, "inlineStr");
            EXPECT_EQ(cell.value, c.text);
        } else {
            // Numbers are stored without a type attribute, which the reader gives as an empty
            // type.
            EXPECT_EQ(cell.type, "");
            // Exact equality is intended: the digits written must be enough to read the same
            // double back.
            EXPECT_EQ(testing::storedNumber(cell.value), c.number) << cell.value;
        }
    }
    // The loop above accepts any spelling that parses to the same double; this pins the stored
    // digits themselves.
    EXPECT_EQ(cells->at("E5").value, "45.49999842024074");

    // Row 10 of the limit states keeps the template's ag/g formula; labels stay where they were.
    for (const char* cell : {"I10", "J10", "K10", "L10"}) {
        SCOPED_TRACE(cell);
        // The export fills rows 9, 11 and 12 of these columns and must step over row 10, which
        // works out ag/g by itself.
        EXPECT_FALSE(cells->at(cell).formula.empty());
        EXPECT_FALSE(cells->at(cell).hasValue) << "a cached result would be shown unrecalculated";
    }
    EXPECT_EQ(cells->at("D5").value, "Latitudine");
    EXPECT_EQ(cells->at("K5").value, "SLV");
    EXPECT_EQ(cells->at("E16").value, "A");
    EXPECT_EQ(cells->at("E17").value, "T1");
}

TEST_F(ExportTest, RunsThroughTheLimitStatesAndPutsTheListBack)
{
    ASSERT_EQ(run().status, ExportStatus::Opened);
    // The four limit states in their fixed order, then the one that was selected before the
    // export, here SLV.
    const std::vector<std::string> expected{"SLO", "SLD", "SLV", "SLC", "SLV"};
    EXPECT_EQ(panel.m_selections, expected);
    EXPECT_EQ(panel.limitState(), "SLV");
    // The list and the computed result have to return together; a restored caption over the SLC
    // numbers would mislead the user.
    EXPECT_EQ(panel.siteResult().Ag, panel.m_results["SLV"].Ag);

    panel.m_selections.clear();
    panel.selectLimitState("SLD");
    // Cleared again after the selection, so that the record holds only what the export asks for.
    // Starting from SLD shows that the earlier choice is restored, not a constant SLV.
    panel.m_selections.clear();
    ASSERT_EQ(run().status, ExportStatus::Opened);
    EXPECT_EQ(panel.m_selections.back(), "SLD");
    EXPECT_EQ(panel.limitState(), "SLD");
}

TEST_F(ExportTest, LeavesTheTemplateUntouchedAndKeepsEarlierCopies)
{
    const ExportOutcome first = run();
    const ExportOutcome second = run(); // same second: must not replace the first copy
    ASSERT_EQ(first.status, ExportStatus::Opened);
    ASSERT_EQ(second.status, ExportStatus::Opened);
    EXPECT_NE(first.file, second.file);
    // The second copy finds its name taken and gets the suffix " (2)" before the extension.
    EXPECT_EQ(second.file.filename().string().find(" (2).xlsx") != std::string::npos, true)
        << second.file;
    EXPECT_TRUE(readSheetCells(first.file, "Velmaro").has_value());
    EXPECT_EQ(testing::readBytes(templateFile()), templateBytes);
    // Two exports, two entries: anything else in the folder would be a leftover of the writing.
    EXPECT_EQ(testing::folderEntries(work).size(), 2U) << "no temporary file stays behind";
    EXPECT_EQ(testing::folderEntries(program / "Modelli" / "Excel"),
              std::vector<std::string>{"Velmaro.xlsx"});
}

TEST_F(ExportTest, NamesTheCopyAfterTheSiteAndTheTime)
{
    const ExportOutcome byCoordinates = run();
    ASSERT_EQ(byCoordinates.status, ExportStatus::Opened);
    const std::string name = byCoordinates.file.filename().string();
    // Without a site name the coordinates stand in, with four decimals and a hemisphere letter:
    // 45.5 gives 45.5000N and 9.19 gives 9.1900E. The final 20 is the start of the year; the rest
    // of the time is left out of the comparison.
    EXPECT_EQ(name.rfind("Velmaro 45.5000N 9.1900E 20", 0), 0U) << name;
    EXPECT_EQ(name.substr(name.size() - 5), ".xlsx");

    // Slash, colon and double quote each become one underscore, so a/b: "x" turns into a_b_ _x_.
    // Apostrophe, blanks and parentheses are kept.
    panel.m_siteName = "Sant'Angelo a/b: \"x\" (AQ)";
    const ExportOutcome byName = run();
    ASSERT_EQ(byName.status, ExportStatus::Opened) << byName.detail;
    EXPECT_EQ(byName.file.filename().string().rfind("Velmaro Sant'Angelo a_b_ _x_ (AQ) 20", 0), 0U)
        << byName.file;
}

TEST_F(ExportTest, WithoutParametersShowsTheMessageAndDoesNothing)
{
    // An empty ag text is how the panel says that the site has no parameters; the limit-state
    // results themselves are still there.
    panel.m_agMs2.clear();
    const ExportOutcome outcome = run();
    EXPECT_EQ(outcome.status, ExportStatus::NoParameters);
    EXPECT_EQ(exportMessage(outcome),
              "Impossibile esportare in Excel, nessun punto del reticolo vicino al sito indicato.");
    // The check comes before the limit states are run through, so the panel sees no selection at
    // all.
    EXPECT_TRUE(panel.m_selections.empty());
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(testing::folderEntries(work).empty());
}

// A Sardinian site far from every grid point has parameters (the region's fixed values) but no
// nearest point: it exports like any other.
TEST_F(ExportTest, ExportsASiteWithParametersButNoNearestPoint)
{
    for (auto& [state, result] : panel.m_results) {
        result.Nearest = {0, 0, 0, 0, 0};
    }
    // The current result is held apart from the table, so it has to be set again to lose its
    // nearest point too.
    panel.m_current = panel.m_results["SLV"];
    const ExportOutcome outcome = run();
    ASSERT_EQ(outcome.status, ExportStatus::Opened) << outcome.detail;
    const auto cells = readSheetCells(outcome.file, "Velmaro");
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(testing::storedNumber(cells->at("K11").value), panel.m_results["SLV"].F0);
}

TEST_F(ExportTest, FailuresLeaveNothingBehindAndSayWhatHappened)
{
    struct Case
    {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // fixture as their argument.
        void (*arrange)(ExportTest&);
        ExportStatus status;
        const char* messageStart;
        bool selects; // the limit states were run through before the failure showed
    };
    const Case cases[] = {
        {"template missing", [](ExportTest& t) { fs::remove(t.templateFile()); },
         ExportStatus::TemplateMissing, "Impossibile esportare in Excel: il modello", false},
        {"empty template counts as missing",
         [](ExportTest& t) { testing::writeBytes(t.templateFile(), ""); },
         ExportStatus::TemplateMissing, "Impossibile esportare in Excel: il modello", false},
        {"no sheet Velmaro",
         [](ExportTest& t) { testing::writeOneSheetWorkbook(t.templateFile(), "Foglio1"); },
         ExportStatus::SheetMissing, "Impossibile esportare in Excel: il modello", true},
        {"sheet name compared exactly",
         [](ExportTest& t) { testing::writeOneSheetWorkbook(t.templateFile(), "velmaro"); },
         ExportStatus::SheetMissing, "Impossibile esportare in Excel: il modello", true},
        {"template is no workbook",
         [](ExportTest& t) { testing::writeBytes(t.templateFile(), "Velmaro.xls, old binary"); },
         ExportStatus::TemplateUnreadable, "Impossibile esportare in Excel: il modello", true},
        {"work folder is a file",
         [](ExportTest& t) { testing::writeBytes(t.work, "not a folder"); },
         ExportStatus::WriteFailed, "Impossibile esportare in Excel: non è stato possibile", true},
        {"work folder under a file",
         [](ExportTest& t) {
             // A regular file stands where a parent folder would have to be, so the work folder
             // cannot be created.
             testing::writeBytes(t.folder / "plain", "x");
             t.work = t.folder / "plain" / "work";
         },
         ExportStatus::WriteFailed, "Impossibile esportare in Excel: non è stato possibile", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExportTest& t = *this;
        // An earlier case may have left a plain file here instead of a folder; remove_all clears
        // both. It has to run before work is pointed back to its usual place.
        fs::remove_all(t.work);
        t.work = folder / "work";
        // Recreates the template whether the previous case deleted it or wrote something else into
        // it.
        testing::writeBytes(t.templateFile(), t.templateBytes);
        t.panel.m_selections.clear();
        t.opener.opened.clear();
        c.arrange(t);
        // Read after arrange, because the export must leave alone whatever template the case has
        // put there, not the original one.
        const std::string templateBefore = testing::readBytes(t.templateFile());

        const ExportOutcome outcome = run();
        EXPECT_EQ(outcome.status, c.status) << outcome.detail;
        EXPECT_FALSE(outcome.isWritten());
        const std::string message = exportMessage(outcome);
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0U) << message;
        EXPECT_TRUE(t.opener.opened.empty());
        // A missing or empty template is noticed before the first selection. The other failures
        // show only after the limit states have been run through, so there the record is not
        // empty.
        EXPECT_EQ(t.panel.m_selections.empty(), !c.selects);
        // Holds in both kinds of case: where the states were run through, the export has put SLV
        // back despite the failure.
        EXPECT_EQ(t.panel.limitState(), "SLV");
        // In some cases work is a file or does not exist, and then there is no folder to list.
        if (fs::is_directory(t.work)) {
            EXPECT_TRUE(testing::folderEntries(t.work).empty());
        }
        EXPECT_EQ(testing::readBytes(t.templateFile()), templateBefore);
    }
}

TEST_F(ExportTest, MessagesNameTheFileConcerned)
{
    fs::remove(templateFile());
    const std::string missing = exportMessage(run());
    EXPECT_NE(missing.find(templateFile().string()), std::string::npos) << missing;
    EXPECT_NE(missing.find("non è presente"), std::string::npos) << missing;

    // Puts a file back where the template was just removed, this time a valid workbook with the
    // wrong sheet.
    testing::writeOneSheetWorkbook(templateFile(), "Foglio1");
    const std::string noSheet = exportMessage(run());
    EXPECT_NE(noSheet.find("non contiene il foglio \"Velmaro\""), std::string::npos) << noSheet;
}

TEST_F(ExportTest, ACopyTheDesktopCannotOpenStaysAndIsNamed)
{
    opener.accept = false;
    const ExportOutcome outcome = run();
    EXPECT_EQ(outcome.status, ExportStatus::OpenFailed);
    // The opening comes after the writing, so a refusal by the desktop still leaves a complete
    // workbook that the user can open by hand.
    EXPECT_TRUE(outcome.isWritten());
    EXPECT_TRUE(readSheetCells(outcome.file, "Velmaro").has_value());
    const std::string message = exportMessage(outcome);
    EXPECT_NE(message.find(outcome.file.string()), std::string::npos) << message;
}

TEST_F(ExportTest, CommandLineFormWritesTheSameCellsAndNeverReplacesAFile)
{
    const fs::path out = folder / "batch.xlsx";
    // This form takes the template and the output path directly and gets no opener, so it ends
    // with Written where the window form ends with Opened.
    const ExportOutcome written = exportToFile(panel, templateFile(), out);
    ASSERT_EQ(written.status, ExportStatus::Written) << written.detail;
    EXPECT_TRUE(opener.opened.empty());

    const ExportOutcome windowCopy = run();
    ASSERT_EQ(windowCopy.status, ExportStatus::Opened);
    const auto a = readSheetCells(out, "Velmaro");
    const auto b = readSheetCells(windowCopy.file, "Velmaro");
    ASSERT_TRUE(a.has_value() && b.has_value());
    for (const char* cell : {"E5", "E6", "E10", "E11", "I9", "L9", "J11", "K12"}) {
        SCOPED_TRACE(cell);
        // The stored text is compared, not the parsed number, so the two forms must also agree on
        // the digits they write.
        EXPECT_EQ(a->at(cell).value, b->at(cell).value);
        EXPECT_EQ(a->at(cell).type, b->at(cell).type);
    }

    const std::string before = testing::readBytes(out);
    const ExportOutcome again = exportToFile(panel, templateFile(), out);
    // An output path that already exists is refused, and the bytes of the first export must
    // survive the attempt.
    EXPECT_EQ(again.status, ExportStatus::WriteFailed);
    EXPECT_EQ(testing::readBytes(out), before);
    // Pointing the output at the template itself cannot destroy it.
    const ExportOutcome onTemplate = exportToFile(panel, templateFile(), templateFile());
    // The same refusal protects the template, since it too is an existing file.
    EXPECT_EQ(onTemplate.status, ExportStatus::WriteFailed);
    EXPECT_EQ(testing::readBytes(templateFile()), templateBytes);
}

} // namespace
} // namespace velmaro::exporting
