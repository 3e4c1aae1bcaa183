#pragma once

#include "common/ProcessLauncher.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmaro::test_support {

// Records every process it is asked to start instead of starting it.
class FakeProcessLauncher final : public common::ProcessLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    // `succeeds` is what startDetached returns.
    explicit FakeProcessLauncher(bool succeeds = true);

    bool startDetached(const QString& program, const QStringList& arguments) override;

    void setSucceeds(bool succeeds);
    const std::vector<Start>& starts() const { return m_starts; }
    int count() const { return static_cast<int>(m_starts.size()); }

private:
    bool m_succeeds;
    std::vector<Start> m_starts;
};

} // namespace velmaro::test_support
