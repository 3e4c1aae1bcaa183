#pragma once

#include "common/ProjectPrompt.h"

#include <optional>

namespace velmaro::test_support {

// Answers the project data dialog without showing it: with `answer` when set (nothing for a
// cancel), else with what it was shown. Counts the questions and keeps the last one shown.
class FakeProjectPrompt final : public common::ProjectPrompt
{
public:
    std::optional<common::ProjectData> ask(QWidget* parent,
                                           const common::ProjectData& initial) override;

    void answerWith(common::ProjectData data) { m_answer = std::move(data); }
    void cancel() { m_cancel = true; }

    int count() const { return m_count; }
    const common::ProjectData& lastShown() const { return m_lastShown; }

private:
    std::optional<common::ProjectData> m_answer;
    bool m_cancel = false;
    int m_count = 0;
    common::ProjectData m_lastShown;
};

} // namespace velmaro::test_support
