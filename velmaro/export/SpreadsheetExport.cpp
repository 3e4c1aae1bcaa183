/*
 * Exports the values of the current site into a copy of a workbook template and reports how it
 * went. Both entry points gather the values through valuesToExport, add the caller's details, turn
 * them into cell writes with exportCells and pass these to fillWorkbookCopy. exportAndOpen chooses
 * a free name in a work folder and hands the result to an opener, while exportToFile writes to the
 * one name it is given. Either way the result is an ExportOutcome, which exportMessage turns into
 * the Italian text for the user.
 */
#include "velmaro/export/SpreadsheetExport.h"

#include "velmaro/export/FilePlacement.h"
#include "velmaro/export/Workbook.h"

#include <QDateTime>
#include <QString>

#include <charconv>
#include <cmath>
#include <system_error>

namespace velmaro::exporting {

namespace fs = std::filesystem;

namespace {

// Counted in bytes of UTF-8, not in characters, so a name with accented letters is cut after fewer
// characters.
constexpr std::size_t kMaxSiteBytes = 80;
constexpr int kMaxNumberedCopies = 99;

// Four decimals with a point in any locale: 41.90278 gives "41.9028". The buffer is ample for
// degrees but not for an arbitrary double, which can take over 300 digits in fixed form.
std::string fixed4(double value)
{
    char buffer[32];
    const std::to_chars_result done =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return std::string(buffer, done.ptr);
}

// The sign moves into the letter: 41.9028 and 12.4964 give "41.9028N 12.4964E", and a negative
// latitude gives "S".
std::string coordinatesText(double latitudeDeg, double longitudeDeg)
{
    return fixed4(std::fabs(latitudeDeg)) + (latitudeDeg < 0 ? "S " : "N ")
           + fixed4(std::fabs(longitudeDeg)) + (longitudeDeg < 0 ? "W" : "E");
}

// Characters refused in file names on Windows (and "/" everywhere) become "_"; the text is cut
// at a character boundary so a long name stays usable.
std::string fileNamePart(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        const bool refused =
            u < 0x20 || std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos;
        out += refused ? '_' : ch;
    }
    if (out.size() > kMaxSiteBytes) {
        std::size_t cut = kMaxSiteBytes;
        // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte letter fills bytes 79 and
        // 80, out[80] is such a byte, so the cut steps back to 79 and drops the letter whole.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.resize(cut);
    }
    // Windows drops trailing dots and blanks from names.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) {
        out.pop_back();
    }
    // The trimming comes after the cut, which can itself leave a blank at the end. A text of
    // nothing but dots and blanks ends up empty, and exportFileName then uses the coordinates.
    return out;
}

// Leaves the outcome's file empty; callers that know the target set it afterwards, because the
// message for WriteFailed names it.
ExportOutcome failure(ExportStatus status, const fs::path& templateFile, std::string detail)
{
    ExportOutcome outcome;
    outcome.status = status;
    outcome.templateFile = templateFile;
    outcome.detail = std::move(detail);
    return outcome;
}

// The template's own faults are told apart from trouble with the output by error code alone, so
// what fillWorkbookCopy returns decides which message the user sees. Any code not listed counts as
// a failed write.
ExportStatus statusOf(const common::Error& error)
{
    switch (error.code) {
    case common::ErrorCode::NotFound:
        return ExportStatus::SheetMissing;
    case common::ErrorCode::BadData:
    case common::ErrorCode::ReadFailed:
        return ExportStatus::TemplateUnreadable;
    default:
        return ExportStatus::WriteFailed;
    }
}

// The panel's values for a copy of `templateFile`; none, with `refusal` the outcome to give,
// when the site has no parameters or the template is missing.
std::optional<ExportValues>
valuesToExport(LimitStatePanel& panel, const fs::path& templateFile, ExportOutcome& refusal)
{
    // Tested before the template, so a site without parameters is reported as such even when the
    // template is missing too.
    if (panel.agMs2().empty()) {
        refusal = failure(ExportStatus::NoParameters, templateFile, "no parameters for the site");
        return std::nullopt;
    }
    // Checked before the limit states are run through, so a missing template costs nothing.
    if (!isWorkbookPresent(templateFile)) {
        refusal =
            failure(ExportStatus::TemplateMissing, templateFile, "no " + pathText(templateFile));
        return std::nullopt;
    }
    // This runs the site computation for each of the four limit states and then restores the
    // selection, so it is the slow step and the one that acts on the panel.
    std::optional<ExportValues> values = collectExportValues(panel);
    if (!values) {
        refusal = failure(ExportStatus::NoParameters, templateFile, "no parameters for the site");
    }
    return values;
}

} // namespace

fs::path templateFileOf(const fs::path& programFolder)
{
    return programFolder / "Modelli" / "Excel" / "Velmaro.xlsx";
}

std::string exportFileName(const ExportValues& values, std::chrono::system_clock::time_point now)
{
    std::string site = fileNamePart(values.siteName);
    if (site.empty()) {
        site = coordinatesText(values.latitudeDeg, values.longitudeDeg);
    }
    // QDateTime shows this instant in local time. The time is written with dots because a colon is
    // refused in Windows file names. It stops at seconds, so two exports within one second get the
    // same name and are told apart by the copy number.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const QString time =
        QDateTime::fromMSecsSinceEpoch(ms.count()).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    return "Velmaro " + site + " " + time.toStdString() + ".xlsx";
}

ExportOutcome exportAndOpen(LimitStatePanel& panel,
                            const fs::path& programFolder,
                            const fs::path& workFolder,
                            WorkbookOpener& opener,
                            std::chrono::system_clock::time_point now,
                            const ExportDetails& details)
{
    const fs::path templateFile = templateFileOf(programFolder);
    ExportOutcome refusal;
    std::optional<ExportValues> values = valuesToExport(panel, templateFile, refusal);
    if (!values) {
        return refusal;
    }
    // Must come before exportCells, which takes project, place and spectrum from the details.
    values->details = details;
    const std::string name = exportFileName(*values, now);
    std::error_code ec;
    fs::create_directories(workFolder, ec);
    // The test of the folder itself decides, not the error from creating it, since an existing
    // folder is just as good.
    if (!fs::is_directory(workFolder, ec)) {
        ExportOutcome outcome = failure(ExportStatus::WriteFailed, templateFile,
                                        "no work folder " + pathText(workFolder));
        outcome.file = workFolder / name;
        return outcome;
    }
    // The copy number goes before the extension: the second try is the stem followed by "
    // (2).xlsx".
    const std::string stem = name.substr(0, name.size() - std::string_view(".xlsx").size());
    const std::vector<CellWrite> cells = exportCells(*values);
    for (int copy = 1; copy <= kMaxNumberedCopies; ++copy) {
        const fs::path file =
            workFolder / (copy == 1 ? name : stem + " (" + std::to_string(copy) + ").xlsx");
        // A name that cannot be tested counts as taken, and the next number is tried.
        if (fs::exists(file, ec) || ec) {
            continue;
        }
        const common::Expected<void> written =
            fillWorkbookCopy(templateFile, kSheetName, cells, file);
        if (!written) {
            // The name was free a moment ago, so a failed write with a file there now means that
            // something else took it. Any other failure would repeat under the next number and
            // ends the export.
            if (written.error().code == common::ErrorCode::WriteFailed && fs::exists(file, ec)) {
                continue; // taken meanwhile: try the next number
            }
            ExportOutcome outcome =
                failure(statusOf(written.error()), templateFile, written.error().detail);
            outcome.file = file;
            return outcome;
        }
        ExportOutcome outcome;
        outcome.templateFile = templateFile;
        outcome.file = file;
        // The workbook is complete by now, so neither a missing opener nor a failed opening
        // removes it; the outcome still names the file.
        if (!opener.canOpen(file)) {
            outcome.status = ExportStatus::NoOpener;
            return outcome;
        }
        outcome.status = opener.open(file) ? ExportStatus::Opened : ExportStatus::OpenFailed;
        if (outcome.status == ExportStatus::OpenFailed) {
            outcome.detail = "the desktop did not open " + pathText(file);
        }
        return outcome;
    }
    // Reached when none of the 99 names could be used; the outcome names the unnumbered one.
    ExportOutcome outcome =
        failure(ExportStatus::WriteFailed, templateFile,
                "every name for " + name + " is taken in " + pathText(workFolder));
    outcome.file = workFolder / name;
    return outcome;
}

// Unlike exportAndOpen, it tries no other name when outputFile cannot be written, and success ends
// as Written because nothing is opened.
ExportOutcome exportToFile(LimitStatePanel& panel,
                           const fs::path& templateFile,
                           const fs::path& outputFile,
                           const ExportDetails& details)
{
    ExportOutcome refusal;
    std::optional<ExportValues> values = valuesToExport(panel, templateFile, refusal);
    if (!values) {
        return refusal;
    }
    values->details = details;
    const common::Expected<void> written =
        fillWorkbookCopy(templateFile, kSheetName, exportCells(*values), outputFile);
    ExportOutcome outcome;
    outcome.templateFile = templateFile;
    outcome.file = outputFile;
    if (written) {
        outcome.status = ExportStatus::Written;
    } else {
        outcome.status = statusOf(written.error());
        outcome.detail = written.error().detail;
    }
    return outcome;
}

// The outcome's detail stays out of the text, which names just the template or the file concerned.
std::string exportMessage(const ExportOutcome& outcome)
{
    const std::string templateText = "\"" + pathText(outcome.templateFile) + "\"";
    switch (outcome.status) {
    case ExportStatus::Opened:
    // An empty text means there is nothing to tell the user.
    case ExportStatus::Written:
        return {};
    case ExportStatus::NoOpener:
        return "Esportazione completata: " + pathText(outcome.file);
    case ExportStatus::NoParameters:
        return kNoParametersMessage;
    case ExportStatus::TemplateMissing:
        return "Impossibile esportare in Excel: il modello " + templateText + " non è presente.";
    case ExportStatus::SheetMissing:
        return "Impossibile esportare in Excel: il modello " + templateText
               + " non contiene il foglio \"Velmaro\".";
    case ExportStatus::TemplateUnreadable:
        return "Impossibile esportare in Excel: il modello " + templateText
               + " non è una cartella di lavoro Excel (.xlsx) leggibile.";
    case ExportStatus::WriteFailed:
        return "Impossibile esportare in Excel: non è stato possibile scrivere il file \""
               + pathText(outcome.file) + "\".";
    case ExportStatus::OpenFailed:
        return "Il file \"" + pathText(outcome.file)
               + "\" è stato scritto, ma non è stato possibile aprirlo: aprirlo con il proprio "
                 "programma di fogli di calcolo.";
    }
    // The switch has no default, so compilers can warn when a new status lacks its case; this
    // return serves values outside the enumerators.
    return {};
}

} // namespace velmaro::exporting
