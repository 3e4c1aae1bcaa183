#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace velmaro::common {

// Who and what a report or a workbook is for, as the engineer hands it in. Any field may be
// empty.
struct ProjectData
{
    QString client;   // "Committente"
    QString work;     // "Opera"
    QString designer; // "Progettista"
    QString notes;    // "Località/Note"
    QDate date;       // the date written on the documents; invalid: none

    bool operator==(const ProjectData&) const = default;
};

// The project data kept in `settingsFile` ("Settings.ini", group [project]: client, work,
// designer, notes); the date is `today`, since a remembered date would be stale. Missing keys or
// an unreadable file give empty texts.
ProjectData loadProjectData(const QString& settingsFile, QDate today);

// Keeps the texts of `data` in `settingsFile` for the next run, other keys untouched. False when
// the file cannot be written.
bool saveProjectData(const QString& settingsFile, const ProjectData& data);

// The folder the last report was saved in ([paths] reports), empty when none is kept.
QString loadReportFolder(const QString& settingsFile);
bool saveReportFolder(const QString& settingsFile, const QString& folder);

// The spectrum settings last used in the spectra window, for the documents made elsewhere (the
// workbook). Texts as the window lists them.
struct SpectrumChoice
{
    QString soil = QStringLiteral("A");        // "A" .. "E"
    QString topography = QStringLiteral("T1"); // "T1" .. "T4"
    std::optional<double> relativeHeight;      // h/H, 0..1; none: the top of the relief
    double dampingPercent = 5.0;
    double q = 1.0;         // horizontal behaviour factor
    double qVertical = 1.5; // vertical behaviour factor

    bool operator==(const SpectrumChoice&) const = default;
};

// The choice kept in `settingsFile` (group [spectra]: soil, topography, relative_height,
// damping, q, q_vertical); a missing or unusable value gives its default.
SpectrumChoice loadSpectrumChoice(const QString& settingsFile);
bool saveSpectrumChoice(const QString& settingsFile, const SpectrumChoice& choice);

} // namespace velmaro::common
