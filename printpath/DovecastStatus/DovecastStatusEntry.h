#pragma once
// The status monitor's process entry, as the module's RunDLLEntryW calls it with rundll32's command line (the
// job's settings text): publishes the job to the queue's running monitor, or becomes that monitor.
#include "platform/base/WinTypes.h"

namespace ZuDovecastStatus {

void RunStatusMonitor(LPCWSTR pszCommandLine);

}  // namespace ZuDovecastStatus
