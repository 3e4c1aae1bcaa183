#pragma once

#include "tests/support/folders/TempFolder.h"
#include "velmaro/engine/SiteResult.h"
#include "velmaro/export/ExportValues.h"
#include "velmaro/export/WorkbookOpener.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmaro::exporting::testing {

// The template the build generates into the program folder.
std::filesystem::path builtTemplate();

// A window stand-in: each limit state has its result, selecting one "runs the computation" by
// making that result current, and every selection is recorded.
class FakePanel final : public LimitStatePanel
{
public:
    // Site 45.5 N, 9.19 E as the engine keeps it (single-precision radians), VN "50", CU "I ",
    // limit state "SLV", and distinct values per limit state.
    FakePanel();

    std::string agMs2() const override { return m_agMs2; }
    std::string nominalLife() const override { return m_nominalLife; }
    std::string useClass() const override { return m_useClass; }
    std::string limitState() const override { return m_limitState; }
    void selectLimitState(const std::string& text) override;
    engine::SiteResult siteResult() const override { return m_current; }
    std::string siteName() const override { return m_siteName; }

    std::string m_agMs2 = "2.511";
    std::string m_nominalLife = "50";
    std::string m_useClass = "I ";
    std::string m_limitState = "SLV";
    std::string m_siteName;
    std::map<std::string, engine::SiteResult> m_results;
    engine::SiteResult m_current;
    std::vector<std::string> m_selections;
};

// Records the files and folders it is asked to open and answers `accept`; `available` tells
// whether a program is there at all.
class FakeOpener final : public WorkbookOpener
{
public:
    bool open(const std::filesystem::path& file) override;
    bool canOpen(const std::filesystem::path& /*file*/) const override { return available; }
    bool openFolder(const std::filesystem::path& folder) override;
    bool accept = true;
    bool available = true;
    bool acceptFolder = true;
    std::vector<std::filesystem::path> opened;
    std::vector<std::filesystem::path> folders;
};

// The radians the engine keeps for a typed angle: float(degrees x pi / 180).
float engineRadians(double degrees);

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);
// The names in a folder, sorted; empty for a missing folder.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// The double a stored number text reads back as (NaN when it is none).
double storedNumber(const std::string& text);

// Writes a zip file with these parts (name, content), in this order.
void writeZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& parts);

// A workbook written by libxlsxwriter with one sheet of this name holding a label in A1.
void writeOneSheetWorkbook(const std::filesystem::path& file, const char* sheetName);

} // namespace velmaro::exporting::testing
