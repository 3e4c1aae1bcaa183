/*
 * Records each start request, also when set to report failure, and returns the configured result,
 * which can be changed between calls.
 */
#include "tests/support/qt/FakeProcessLauncher.h"

namespace velmaro::test_support {

FakeProcessLauncher::FakeProcessLauncher(bool succeeds)
    : m_succeeds(succeeds)
{}

bool FakeProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    m_starts.push_back(Start{program, arguments});
    return m_succeeds;
}

void FakeProcessLauncher::setSucceeds(bool succeeds)
{
    m_succeeds = succeeds;
}

} // namespace velmaro::test_support
