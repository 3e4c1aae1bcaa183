#include "common/ProjectData.h"

#include "common/ProjectPrompt.h"

#include <QSettings>

namespace velmaro::common {

using namespace Qt::StringLiterals;

namespace {

const QString kClientKey = u"project/client"_s;
const QString kWorkKey = u"project/work"_s;
const QString kDesignerKey = u"project/designer"_s;
const QString kNotesKey = u"project/notes"_s;
const QString kReportFolderKey = u"paths/reports"_s;
const QString kSoilKey = u"spectra/soil"_s;
const QString kTopographyKey = u"spectra/topography"_s;
const QString kRelativeHeightKey = u"spectra/relative_height"_s;
const QString kDampingKey = u"spectra/damping"_s;
const QString kQKey = u"spectra/q"_s;
const QString kQVerticalKey = u"spectra/q_vertical"_s;

// The number of `key` when it reads as one within [min, max]; none otherwise.
std::optional<double> numberAt(const QSettings& ini, const QString& key, double min, double max)
{
    bool ok = false;
    const double value = ini.value(key).toString().toDouble(&ok);
    if (!ok || !(value >= min && value <= max)) {
        return std::nullopt;
    }
    return value;
}

bool synced(QSettings& ini)
{
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace

ProjectData loadProjectData(const QString& settingsFile, QDate today)
{
    const QSettings ini(settingsFile, QSettings::IniFormat);
    ProjectData data;
    data.client = ini.value(kClientKey).toString();
    data.work = ini.value(kWorkKey).toString();
    data.designer = ini.value(kDesignerKey).toString();
    data.notes = ini.value(kNotesKey).toString();
    data.date = today;
    return data;
}

bool saveProjectData(const QString& settingsFile, const ProjectData& data)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.setValue(kClientKey, data.client);
    ini.setValue(kWorkKey, data.work);
    ini.setValue(kDesignerKey, data.designer);
    ini.setValue(kNotesKey, data.notes);
    return synced(ini);
}

QString loadReportFolder(const QString& settingsFile)
{
    return QSettings(settingsFile, QSettings::IniFormat).value(kReportFolderKey).toString();
}

bool saveReportFolder(const QString& settingsFile, const QString& folder)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.setValue(kReportFolderKey, folder);
    return synced(ini);
}

SpectrumChoice loadSpectrumChoice(const QString& settingsFile)
{
    const QSettings ini(settingsFile, QSettings::IniFormat);
    SpectrumChoice choice;
    const QString soil = ini.value(kSoilKey).toString();
    if (soil.size() == 1 && soil >= u"A"_s && soil <= u"E"_s) {
        choice.soil = soil;
    }
    const QString topography = ini.value(kTopographyKey).toString();
    if (topography == u"T1"_s || topography == u"T2"_s || topography == u"T3"_s
        || topography == u"T4"_s) {
        choice.topography = topography;
    }
    choice.relativeHeight = numberAt(ini, kRelativeHeightKey, 0.0, 1.0);
    choice.dampingPercent = numberAt(ini, kDampingKey, 0.0, 50.0).value_or(choice.dampingPercent);
    choice.q = numberAt(ini, kQKey, 1.0, 10.0).value_or(choice.q);
    choice.qVertical = numberAt(ini, kQVerticalKey, 1.0, 10.0).value_or(choice.qVertical);
    return choice;
}

bool saveSpectrumChoice(const QString& settingsFile, const SpectrumChoice& choice)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.setValue(kSoilKey, choice.soil);
    ini.setValue(kTopographyKey, choice.topography);
    // The text form keeps "." whatever the locale.
    ini.setValue(kRelativeHeightKey, choice.relativeHeight
                                         ? QString::number(*choice.relativeHeight, 'g', 17)
                                         : QString());
    ini.setValue(kDampingKey, QString::number(choice.dampingPercent, 'g', 17));
    ini.setValue(kQKey, QString::number(choice.q, 'g', 17));
    ini.setValue(kQVerticalKey, QString::number(choice.qVertical, 'g', 17));
    return synced(ini);
}

std::optional<ProjectData>
askProjectData(ProjectPrompt& prompt, QWidget* parent, const QString& settingsFile)
{
    std::optional<ProjectData> data =
        prompt.ask(parent, loadProjectData(settingsFile, QDate::currentDate()));
    if (data) {
        // A settings file that cannot be written only loses the memory for the next time.
        (void)saveProjectData(settingsFile, *data);
    }
    return data;
}

} // namespace velmaro::common
