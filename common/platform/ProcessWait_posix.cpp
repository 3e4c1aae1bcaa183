/*
 * Polls a process until it is gone or the time is up, which also works for one that is not a child
 * of this process.
 */
#include "common/platform/ReplaceFile.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace velmaro::common::platform {

namespace {

// A process that has ended but was not yet reaped by its parent counts as gone.
bool isZombie(std::int64_t processId)
{
    // The state letter follows the command name, which may itself hold parentheses, hence the
    // search for the last one: "42 (a) b) Z 1" yields 'Z'.
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool isRunning(std::int64_t processId)
{
    // Signal 0 only probes; a refusal for lack of rights still proves that the process exists.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) {
        return false;
    }
    return !isZombie(processId);
}

} // namespace

bool waitForProcessEnd(std::int64_t processId, std::chrono::milliseconds timeout)
{
    if (processId <= 0) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning(processId)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace velmaro::common::platform
