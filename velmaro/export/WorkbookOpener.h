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
    // Whether a program is there to open `file` at all; when not, the export does not ask.
    virtual bool canOpen(const std::filesystem::path& /*file*/) const { return true; }
    // Shows `folder` in the desktop's file manager; false when the request was refused (always,
    // for an opener that knows no file manager).
    virtual bool openFolder(const std::filesystem::path& /*folder*/) { return false; }
};

// Hands the file to the desktop, which starts the program registered for ".xlsx" (Excel,
// LibreOffice Calc, ...). Needs a QGuiApplication.
// On Linux and the other free desktops a program is there when an application is registered for
// the file's type (mimeapps.list, mimeinfo.cache or defaults.list of the XDG folders) and
// xdg-open is installed; on Windows and macOS the desktop always answers.
class DesktopOpener final : public WorkbookOpener
{
public:
    bool open(const std::filesystem::path& file) override;
    bool canOpen(const std::filesystem::path& file) const override;
    bool openFolder(const std::filesystem::path& folder) override;
};

} // namespace velmaro::exporting
