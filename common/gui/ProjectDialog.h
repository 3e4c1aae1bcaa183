#pragma once

#include "common/ProjectPrompt.h"

namespace velmaro::common::gui {

// The real dialog "Dati del progetto": "Committente", "Opera", "Progettista", "Località/Note"
// and "Data", with OK and "Annulla". Children by objectName: "clientEdit", "workEdit",
// "designerEdit", "notesEdit", "dateEdit".
class ProjectDialogPrompt final : public ProjectPrompt
{
public:
    std::optional<ProjectData> ask(QWidget* parent, const ProjectData& initial) override;
};

} // namespace velmaro::common::gui
