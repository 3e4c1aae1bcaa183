/*
 * Counts and records each question before answering, cancelled ones included; a cancel wins over a
 * set answer and stays in force.
 */
#include "tests/support/qt/FakeProjectPrompt.h"

namespace velmaro::test_support {

std::optional<common::ProjectData> FakeProjectPrompt::ask(QWidget* /*parent*/,
                                                          const common::ProjectData& initial)
{
    ++m_count;
    m_lastShown = initial;
    if (m_cancel) {
        return std::nullopt;
    }
    return m_answer ? *m_answer : initial;
}

} // namespace velmaro::test_support
