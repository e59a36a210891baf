#pragma once
// The operating-system version of the process, read once: major * 100 + minor (Windows Vista 600, Windows 8.1
// 603, Windows 10 1000) and the platform identifier (2 for the NT family). Both are 0 until read.
#include "platform/base/WinTypes.h"

namespace ZuUtils {

// Reads the version (RtlGetVersion of "ntdll.dll", else GetVersionExW); false when no record was filled.
bool GetOSVersion();
// Version 600 or later; reads it first when it is still 0.
bool IsVistaOrLater();
// The NT platform at version 603 exactly.
bool IsWindows81();

// The values read so far (0 until read).
DWORD GetOSVersionNumber();
DWORD GetOSPlatformId();
// Forgets what was read, for tests that present several versions in one process.
void ResetOSVersionForTesting();

}  // namespace ZuUtils
