#pragma once

#include "common/ProjectData.h"

#include <optional>

class QWidget;

namespace velmaro::common {

// Asks for the project data before a report or a workbook is made; the real dialog lives with
// the widgets (common/gui/ProjectDialog.h), tests answer without one.
class ProjectPrompt
{
public:
    virtual ~ProjectPrompt() = default;
    // Shows `initial` for the user to change; nothing when the user cancels. `parent` may be
    // null.
    virtual std::optional<ProjectData> ask(QWidget* parent, const ProjectData& initial) = 0;
};

// The project data for one document: what `settingsFile` remembers (dated today), shown through
// `prompt`, and kept again in `settingsFile` when the user confirms. Nothing when the user
// cancels.
std::optional<ProjectData>
askProjectData(ProjectPrompt& prompt, QWidget* parent, const QString& settingsFile);

} // namespace velmaro::common
