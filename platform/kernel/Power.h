#pragma once
// SetThreadExecutionState: what the calling thread asks of the system's power management. Nothing sleeps here;
// the state is kept per thread so that a caller can restore what it found.
#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

using EXECUTION_STATE = DWORD;

constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_USER_PRESENT = 0x00000004;
constexpr EXECUTION_STATE ES_AWAYMODE_REQUIRED = 0x00000040;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;

// The thread's previous state (ES_CONTINUOUS alone before its first continuous request). With ES_CONTINUOUS the
// flags become the thread's state; without it they only reset the idle timers and the state stays. Unknown bits
// fail: 0 with ERROR_INVALID_PARAMETER, nothing changes.
ZU_WINAPI EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags);
