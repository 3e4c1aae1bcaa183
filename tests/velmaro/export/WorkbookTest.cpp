/*
 * Tests the parsing of cell names and the filling of cells in a copy of an xlsx package. The
 * workbook tests start from foreignPackage, a hand-written list of parts that is zipped into a
 * temporary folder and passed to fillWorkbookCopy with a sheet name and cell writes. The patching
 * test reads the copy back both as cell values and as raw XML, since order, prefixes and leftovers
 * show in the XML. The two failure tests share one rule: the error is BadData and the folder holds
 * nothing but the source.
 */
#include "velmaro/export/Workbook.h"

#include "tests/support/workbook/WorkbookReader.h"
#include "tests/velmaro/export/ExportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <pugixml.hpp>

namespace velmaro::exporting {
namespace {

namespace fs = std::filesystem;
using test_support::listWorkbookParts;
using test_support::readSheetCells;
using test_support::readWorkbookPart;
using velmaro::test_support::TempFolder;

TEST(CellName, ReadsAndWritesExcelNames)
{
    struct Case
    {
        const char* name;
        unsigned row, column; // 0, 0: refused
    };
    // Columns are numbers in base 26 with digits from 1 to 26: AA is 1 x 26 + 1 = 27, and XFD is
    // 24 x 676 + 6 x 26 + 4 = 16384, so XFE would be 16385, one past the limit.
    const Case cases[] = {
        {"A1", 1, 1},
        {"E5", 5, 5},
        {"Z9", 9, 26},
        {"AA10", 10, 27},               // two letters start after Z
        {"XFD1048576", 1048576, 16384}, // the last cell of a sheet
        {"XFE1", 0, 0},                 // beyond the last column
        {"A1048577", 0, 0},             // beyond the last row
        {"A0", 0, 0},
        {"A01", 0, 0}, // no leading zeros
        {"a1", 0, 0},  // letters are upper case in a stored name
        {"A", 0, 0},
        {"1", 0, 0},
        {"A1:B2", 0, 0},
        {"$A$1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CellPosition> at = parseCellName(c.name);
        // Rows count from 1, so a 0 can stand for a refused name without hiding a real position.
        // The continue keeps the checks below from reading an empty optional.
        if (c.row == 0) {
            EXPECT_FALSE(at.has_value());
            continue;
        }
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->row, c.row);
        EXPECT_EQ(at->column, c.column);
        EXPECT_EQ(cellName(*at), c.name);
    }
}

// kRel has two uses below: it is bound to the r prefix of r:id, and it is the stem of the
// relationship types, to which /worksheet or /calcChain is added.
const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A package as other programs write them: a namespace prefix on every element, rows and cells
// without "r", the target sheet second with an absolute target, cached formula results, a
// calculation chain, and no <calcPr>.
std::vector<std::pair<std::string, std::string>> foreignPackage()
{
    const std::string pkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/worksheets/other.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
        R"(</Types>)";
    const std::string rootRels =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns=")") + pkgRel
        + R"("><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // A sheet is found by its name in two steps: Velmaro has r:id rId2, and rId2 leads to
    // other.xml in the relationships. The file name gives no hint of it. The extLst at the end
    // lets the test check where a new calcPr goes.
    const std::string workbook =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x=")") + kMain
        + R"(" xmlns:r=")" + kRel
        + R"("><x:sheets><x:sheet name="Dati" sheetId="1" r:id="rId1"/>)"
          R"(<x:sheet name="Velmaro" sheetId="2" r:id="rId2"/></x:sheets>)"
          R"(<x:extLst/></x:workbook>)";
    // The two sheet targets resolve differently: worksheets/sheet1.xml is relative to the
    // workbook's folder xl, while /xl/worksheets/other.xml starts at the package root.
    const std::string workbookRels =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns=")") + pkgRel
        + R"("><Relationship Id="rId1" Type=")" + kRel
        + R"(/worksheet" Target="worksheets/sheet1.xml"/>)" + R"(<Relationship Id="rId2" Type=")"
        + kRel + R"(/worksheet" Target="/xl/worksheets/other.xml"/>)"
        + R"(<Relationship Id="rId3" Type=")" + kRel + R"(/calcChain" Target="calcChain.xml"/>)"
        + R"(</Relationships>)";
    // This formula reads I9 of the other sheet, so its cached 4 goes stale as soon as I9 is
    // written, although the caller writes nothing to this sheet.
    const std::string dati =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x=")") + kMain
        + R"("><x:sheetData><x:row r="1"><x:c r="A1"><x:f>Velmaro!I9*2</x:f><x:v>4</x:v></x:c>)"
          R"(</x:row></x:sheetData></x:worksheet>)";
    // Row 1: A1 3, B1 a formula with a cached text; row 2 (implicit): A2; row 5: D5 and F5
    // around E5; row 11: E11 an old formula; no row 9.
    const std::string velmaro =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x=")") + kMain
        + R"("><x:dimension ref="A1:F11"/><x:sheetData>)"
          R"(<x:row spans="1:2"><x:c><x:v>3</x:v></x:c><x:c t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c></x:row>)"
          R"(<x:row><x:c t="inlineStr"><x:is><x:t xml:space="preserve"> due </x:t></x:is></x:c></x:row>)"
          R"(<x:row r="5" spans="4:6"><x:c r="D5" s="1" t="inlineStr"><x:is><x:t>Lat</x:t></x:is></x:c>)"
          R"(<x:c r="F5"><x:v>6</x:v></x:c></x:row>)"
          R"(<x:row r="11"><x:c r="E11" s="2"><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row>)"
          R"(</x:sheetData></x:worksheet>)";
    const std::string chain =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns=")") + kMain
        + R"("><c r="B1" i="2"/><c r="E11" i="2"/><c r="A1" i="1"/></calcChain>)";
    return {
        {"[Content_Types].xml", types},     {"_rels/.rels", rootRels},
        {"xl/workbook.xml", workbook},      {"xl/_rels/workbook.xml.rels", workbookRels},
        {"xl/worksheets/sheet1.xml", dati}, {"xl/worksheets/other.xml", velmaro},
        {"xl/calcChain.xml", chain},
    };
}

// The cell names of a sheet in document order, read with pugixml.
std::vector<std::string> documentOrder(const std::string& sheetXml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(sheetXml.c_str()));
    std::vector<std::string> names;
    // The cells are x:c elements, which a plain //c would miss. A cell without r gives an empty
    // name, so the expected list also proves that A1, B1 and A2, stored without r, get one in the
    // copy.
    for (pugi::xpath_node c : doc.select_nodes("//*[local-name()='c']")) {
        names.emplace_back(c.node().attribute("r").value());
    }
    return names;
}

TEST(Workbook, PatchesPackagesWrittenByOtherPrograms)
{
    TempFolder folder;
    const fs::path source = folder / "foreign.xlsx";
    testing::writeZip(source, foreignPackage());
    const std::string sourceBytes = testing::readBytes(source);
    const fs::path copy = folder / "copy.xlsx";

    // Four situations in one call, not given in sheet order: E5 is a new cell between D5 and F5,
    // E11 replaces a formula, I9 needs a row that does not exist yet, and A2 lies in a row without
    // a number, which counts as 2 because it follows row 1.
    const common::Expected<void> done = fillWorkbookCopy(
        source, "Velmaro",
        {{"E5", 45.5}, {"E11", std::string("II")}, {"I9", 1.5}, {"A2", std::string(" x ")}}, copy);
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(testing::readBytes(source), sourceBytes);

    const auto cells = readSheetCells(copy, "Velmaro");
    ASSERT_TRUE(cells.has_value()) << cells.error().detail;
    EXPECT_EQ(cells->at("A1").value, "3");
    EXPECT_EQ(cells->at("B1").formula, "\"a\"&\"b\"");
    // B1 was not written, but a formula may depend on cells that were, so the cached ab has to go
    // while the formula stays.
    EXPECT_FALSE(cells->at("B1").hasValue);
    EXPECT_EQ(cells->at("B1").type, "") << "a cached type without its value misleads readers";
    EXPECT_EQ(cells->at("A2").value, " x ");
    EXPECT_EQ(cells->at("D5").value, "Lat");
    EXPECT_EQ(cells->at("E5").value, "45.5");
    EXPECT_EQ(cells->at("F5").value, "6");
    EXPECT_EQ(cells->at("E11").value, "II");
    EXPECT_EQ(cells->at("E11").type, "inlineStr");
    EXPECT_TRUE(cells->at("E11").formula.empty()) << "a written cell loses its formula";
    EXPECT_EQ(cells->at("I9").value, "1.5");

    const auto sheetXml = readWorkbookPart(copy, "xl/worksheets/other.xml");
    ASSERT_TRUE(sheetXml.has_value());
    // Row 9 is inserted between rows 5 and 11, which puts I9 before E11 although its column comes
    // later.
    const std::vector<std::string> order{"A1", "B1", "A2", "D5", "E5", "F5", "I9", "E11"};
    EXPECT_EQ(documentOrder(*sheetXml), order) << "rows and cells stay in sheet order";
    pugi::xml_document sheet;
    ASSERT_TRUE(sheet.load_string(sheetXml->c_str()));
    // The used range grows from A1:F11 to A1:I11: I9 adds columns up to I, and row 11 stays the
    // last.
    EXPECT_STREQ(sheet.select_node("//*[local-name()='dimension']").node().attribute("ref").value(),
                 "A1:I11");
    EXPECT_STREQ(sheet.select_node("//*[local-name()='c'][@r='E11']").node().attribute("s").value(),
                 "2")
        << "the written cell keeps its style";
    // The new element has to carry the prefix of its neighbours; a plain c would belong to no
    // namespace, as the sheet declares no default one.
    EXPECT_STREQ(sheet.select_node("//*[local-name()='c'][@r='E5']").node().name(), "x:c");

    const auto dati = readSheetCells(copy, "Dati");
    ASSERT_TRUE(dati.has_value());
    EXPECT_FALSE(dati->at("A1").hasValue) << "formulas of other sheets are recalculated too";

    const auto parts = listWorkbookParts(copy);
    ASSERT_TRUE(parts.has_value());
    // The calculation chain has to disappear from three places together: the part itself, its
    // Override in the content types and its relationship in the workbook.
    EXPECT_EQ(std::count(parts->begin(), parts->end(), "xl/calcChain.xml"), 0);
    pugi::xml_document types;
    ASSERT_TRUE(types.load_string(readWorkbookPart(copy, "[Content_Types].xml")->c_str()));
    EXPECT_FALSE(types.select_node("//*[@PartName='/xl/calcChain.xml']"));
    EXPECT_TRUE(types.select_node("//*[@PartName='/xl/worksheets/other.xml']"));
    pugi::xml_document rels;
    ASSERT_TRUE(rels.load_string(readWorkbookPart(copy, "xl/_rels/workbook.xml.rels")->c_str()));
    EXPECT_EQ(rels.select_nodes("//*[local-name()='Relationship']").size(), 2U);

    pugi::xml_document workbook;
    ASSERT_TRUE(workbook.load_string(readWorkbookPart(copy, "xl/workbook.xml")->c_str()));
    // pugixml gives an empty node when nothing matches, and its name is an empty string, so a
    // missing calcPr fails the comparison and does not crash.
    const pugi::xml_node calcPr = workbook.select_node("//*[local-name()='calcPr']").node();
    EXPECT_STREQ(calcPr.name(), "x:calcPr");
    EXPECT_STREQ(calcPr.attribute("fullCalcOnLoad").value(), "1");
    EXPECT_STREQ(calcPr.next_sibling().name(), "x:extLst") << "calcPr comes before extLst";
}

TEST(Workbook, RefusesWhatCannotBeStoredAndLeavesNothing)
{
    TempFolder folder;
    const fs::path source = folder / "foreign.xlsx";
    testing::writeZip(source, foreignPackage());
    struct Case
    {
        const char* label;
        CellWrite write;
    };
    // 5E has its parts in the wrong order, NaN and infinity have no form as a cell number, and XML
    // 1.0 does not allow the character 1 in a text, escaped or not.
    const Case cases[] = {
        {"bad cell name", {"5E", 1.0}},
        {"not a number", {"E5", std::nan("")}},
        {"infinite", {"E5", std::numeric_limits<double>::infinity()}},
        {"control character in a text", {"E5", std::string("a\x01")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path copy = folder / "copy.xlsx";
        const common::Expected<void> done = fillWorkbookCopy(source, "Velmaro", {c.write}, copy);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().code, common::ErrorCode::BadData);
        // Comparing the whole listing also catches a temporary file left under another name.
        EXPECT_EQ(testing::folderEntries(folder.path()), std::vector<std::string>{"foreign.xlsx"});
    }
}

// A broken part inside a valid zip is found before anything is kept.
TEST(Workbook, BrokenPartsGiveBadDataAndNoCopy)
{
    TempFolder folder;
    struct Case
    {
        const char* label;
        const char* part;
        const char* content;
    };
    // The parts lie on the way from the package to the cells: the root relationships lead to the
    // workbook, and the workbook to the sheet. The second case is well-formed XML that names no
    // workbook.
    const Case cases[] = {
        {"sheet not XML", "xl/worksheets/other.xml", "<x:worksheet"},
        {"no package relationships", "_rels/.rels", "<Relationships/>"},
        {"workbook not XML", "xl/workbook.xml", "not xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case, so the part broken in the last pass is whole again.
        auto parts = foreignPackage();
        for (auto& [name, content] : parts) {
            if (name == c.part) {
                content = c.content;
            }
        }
        const fs::path source = folder / "broken.xlsx";
        testing::writeZip(source, parts);
        const fs::path copy = folder / "copy.xlsx";
        const common::Expected<void> done =
            fillWorkbookCopy(source, "Velmaro", {{"E5", 1.0}}, copy);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().code, common::ErrorCode::BadData) << done.error().detail;
        EXPECT_EQ(testing::folderEntries(folder.path()), std::vector<std::string>{"broken.xlsx"});
    }
}

} // namespace
} // namespace velmaro::exporting
