#pragma once

#include <filesystem>

namespace velmaro::exporting {

// Shows a written workbook to the user in their spreadsheet program; tests replace it.
class WorkbookOpener
{
public:
    virtual ~WorkbookOpener() = default;
    // Asks for `file` to be opened and returns at once; false when the request was refused (no
    // program for the file type, no desktop). The program's start is not awaited.
    virtual bool open(const std::filesystem::path& file) = 0;
};

// Hands the file to the desktop, which starts the program registered for ".xlsx" (Excel,
// LibreOffice Calc, ...). Needs a QGuiApplication.
class DesktopOpener final : public WorkbookOpener
{
public:
    bool open(const std::filesystem::path& file) override;
};

} // namespace velmaro::exporting
