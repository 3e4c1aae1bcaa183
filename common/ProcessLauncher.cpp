#include "common/ProcessLauncher.h"

#include <QProcess>

namespace velmaro::common {

bool SystemProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace velmaro::common
