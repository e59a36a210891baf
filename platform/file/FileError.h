#pragma once
// The one conversion point of this library from errno to the Win32 error that Windows gives for the same case.
#include "platform/base/WinError.h"

namespace zu::file {

// ENOENT 2, ENOTDIR 3, EACCES/EPERM/EROFS/EISDIR 5, EEXIST 183 (80 where the caller says so), ENOTEMPTY 145,
// ENAMETOOLONG 206, ENOSPC 112, EMFILE 4, EXDEV 17, EBADF 6, EINVAL 87, ENOMEM 8, EBUSY 170; else 31.
DWORD Win32FromErrno(int err);

// Sets the last error from errno (or from err) and returns FALSE / INVALID_HANDLE_VALUE / 0, as the caller needs.
BOOL FailErrno();
BOOL FailErrno(int err);
BOOL Fail(DWORD win32Error);

// Turns ENOENT into 3 when a folder on the way is missing (Windows tells a missing file from a missing folder).
DWORD MissingError(const char* linuxPath);

}  // namespace zu::file
