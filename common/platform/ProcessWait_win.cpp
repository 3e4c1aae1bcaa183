/*
 * Waits on a handle to the process, so the system wakes the caller when it ends and no polling is
 * needed.
 */
#include "common/platform/ReplaceFile.h"

#include <windows.h>

namespace velmaro::common::platform {

bool waitForProcessEnd(std::int64_t processId, std::chrono::milliseconds timeout)
{
    if (processId <= 0) {
        return true;
    }
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        // No such process (or it ended already).
        return GetLastError() != ERROR_ACCESS_DENIED;
    }
    const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
    CloseHandle(process);
    // A timeout and a failed wait both count as "not ended".
    return waited == WAIT_OBJECT_0;
}

} // namespace velmaro::common::platform
