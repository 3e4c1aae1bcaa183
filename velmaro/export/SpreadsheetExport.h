#pragma once

#include "velmaro/export/ExportValues.h"
#include "velmaro/export/WorkbookOpener.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace velmaro::exporting {

// The sheet the export fills, and the title of its message boxes.
inline constexpr const char* kSheetName = "Velmaro";
inline constexpr const char* kMessageTitle = "Velmaro";
// The message when the last computation produced no parameters.
inline constexpr const char* kNoParametersMessage =
    "Impossibile esportare in Excel, nessun punto del reticolo vicino al sito indicato.";

// programFolder + "/Modelli/Excel/Velmaro.xlsx".
std::filesystem::path templateFileOf(const std::filesystem::path& programFolder);

enum class ExportStatus {
    Opened,             // written and handed to the spreadsheet program
    Written,            // written; nobody was asked to open it
    NoOpener,           // written; no program on this computer opens it
    NoParameters,       // no ag: nothing done
    TemplateMissing,    // no template file, or an empty one
    SheetMissing,       // the template has no sheet "Velmaro"
    TemplateUnreadable, // the template is no readable OOXML workbook
    WriteFailed,        // the copy could not be written (nothing is left of it)
    OpenFailed,         // written, but the desktop refused to open it
};

struct ExportOutcome
{
    ExportStatus status = ExportStatus::NoParameters;
    std::filesystem::path templateFile;
    std::filesystem::path file; // the copy; set whenever isWritten()
    std::string detail;         // what went wrong, for developers
    bool isWritten() const
    {
        return status == ExportStatus::Opened || status == ExportStatus::Written
               || status == ExportStatus::NoOpener || status == ExportStatus::OpenFailed;
    }
};

// The file name of a copy: "Velmaro " + the site + " " + the local time as
// "yyyy-MM-dd HH.mm.ss" + ".xlsx". The site is the panel's site name when it has one, else the
// coordinates ("45.5000N 9.1900E"); characters that file systems refuse become "_".
std::string exportFileName(const ExportValues& values, std::chrono::system_clock::time_point now);

// The click of "Esporta in Excel": when ag is empty, NoParameters and nothing else. Otherwise
// checks the template, gathers the values of the four limit states (which leaves the panel as it
// was), writes the filled copy into `workFolder` (made when missing) under exportFileName, adding
// " (2)", " (3)", ... rather than replacing an earlier export, and hands it to `opener` when
// the opener can open it (NoOpener otherwise). `details` fill the project, place and spectrum
// cells.
ExportOutcome exportAndOpen(LimitStatePanel& panel,
                            const std::filesystem::path& programFolder,
                            const std::filesystem::path& workFolder,
                            WorkbookOpener& opener,
                            std::chrono::system_clock::time_point now,
                            const ExportDetails& details = {});

// The same filling into `outputFile`, which must not exist yet; nothing is opened.
ExportOutcome exportToFile(LimitStatePanel& panel,
                           const std::filesystem::path& templateFile,
                           const std::filesystem::path& outputFile,
                           const ExportDetails& details = {});

// The Italian text shown to the user for a failed outcome (the NoParameters text exactly as the
// window has always shown it), "Esportazione completata: <path>" for NoOpener; empty for Opened
// and Written.
std::string exportMessage(const ExportOutcome& outcome);

} // namespace velmaro::exporting
