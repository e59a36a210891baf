#pragma once
// How this library fails: the last error from errno (through the layer's one map) and the failure value.
#include "platform/base/ErrnoMap.h"
#include "platform/base/WinError.h"

namespace zu::file {

// The layer's map (platform/base/ErrnoMap.h). Where Windows tells cases apart that errno does not (a missing
// folder, ERROR_FILE_EXISTS for a copy or move onto a file), the call says so itself.
using zu::Win32FromErrno;

// Sets the last error from errno (or from err) and returns FALSE / INVALID_HANDLE_VALUE / 0, as the caller needs.
BOOL FailErrno();
BOOL FailErrno(int err);
BOOL Fail(DWORD win32Error);

// Turns ENOENT into 3 when a folder on the way is missing (Windows tells a missing file from a missing folder).
DWORD MissingError(const char* linuxPath);

}  // namespace zu::file
