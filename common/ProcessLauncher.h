#pragma once

#include <QString>
#include <QStringList>

namespace velmaro::common {

// Starts programs as new, detached processes with an argument list, never through a shell.
// Injected so tests can see what would be started instead of starting it.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with `arguments` and returns at once; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// Starts real processes (QProcess::startDetached).
class SystemProcessLauncher final : public ProcessLauncher
{
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace velmaro::common
