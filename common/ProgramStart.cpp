#include "common/ProgramStart.h"

#include "common/Settings.h"

#include <QtGlobal>

#include <csignal>

namespace velmaro::common {

void prepareProgramProcess()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
    takeUpdatePasswordFromEnvironment();
}

} // namespace velmaro::common
