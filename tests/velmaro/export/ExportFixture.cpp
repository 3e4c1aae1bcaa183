#include "tests/velmaro/export/ExportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <xlsxwriter.h>
#include <zip.h>

namespace velmaro::exporting::testing {

namespace fs = std::filesystem;

fs::path builtTemplate()
{
    return fs::path(VELMARO_PROGRAM_DIR) / "Modelli" / "Excel" / "Velmaro.xlsx";
}

float engineRadians(double degrees)
{
    return static_cast<float>(degrees * 3.14159265358979 / 180.0);
}

FakePanel::FakePanel()
{
    // ag in tenths of g, F0 and Tc* grow with the return period as real sites do.
    const std::array<std::array<float, 3>, 4> values{{
        {0.512F, 2.471F, 0.243F},
        {0.651F, 2.493F, 0.262F},
        {1.573F, 2.587F, 0.311F},
        {1.998F, 2.612F, 0.327F},
    }};
    const char* states[] = {"SLO", "SLD", "SLV", "SLC"};
    for (std::size_t i = 0; i < 4; ++i) {
        engine::SiteResult r;
        r.SiteLatitude = engineRadians(45.5);
        r.SiteLongitude = engineRadians(9.19);
        r.Nearest = {0, 101, 102, 103, 104};
        r.Ag = values[i][0];
        r.F0 = values[i][1];
        r.Tc = values[i][2];
        m_results[states[i]] = r;
    }
    // Matches the initial m_limitState. It is set directly, not through selectLimitState, so
    // m_selections starts empty.
    m_current = m_results["SLV"];
}

// Unknown text is recorded too, but leaves the limit state and the current result as they were.
void FakePanel::selectLimitState(const std::string& text)
{
    m_selections.push_back(text);
    const auto found = m_results.find(text);
    if (found != m_results.end()) {
        m_limitState = text;
        m_current = found->second;
    }
}

bool FakeOpener::open(const fs::path& file)
{
    opened.push_back(file);
    return accept;
}

bool FakeOpener::openFolder(const fs::path& folder)
{
    folders.push_back(folder);
    return acceptFolder;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives an end iterator instead of an exception, so the
    // list stays empty.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

double storedNumber(const std::string& text)
{
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12 m" stops early and gives NaN, as does empty text. NaN
    // equals nothing, so an EXPECT_EQ on it fails.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

void writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& parts)
{
    int code = 0;
    zip_t* zip = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr) << "zip_open " << code;
    for (const auto& [name, content] : parts) {
        // The final 0 leaves the buffer owned by the caller. libzip reads it only in zip_close, so
        // parts must outlive that call.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}

void writeOneSheetWorkbook(const fs::path& file, const char* sheetName)
{
    lxw_workbook* book = workbook_new(file.string().c_str());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName);
    worksheet_write_string(sheet, 0, 0, "Altro", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

} // namespace velmaro::exporting::testing
