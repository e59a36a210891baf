#pragma once
// The one conversion point of this library from errno to the Win32 error Windows gives for the same case.
#include "platform/base/WinError.h"

namespace zu::reg {

// ENOENT 2, ENOTDIR 3, EACCES/EPERM/EROFS 5, ENOMEM 8, EMFILE/ENFILE 4, ENOSPC/EDQUOT 112, ENAMETOOLONG 206;
// anything else gives `fallback` (ERROR_CANTREAD or ERROR_CANTWRITE, as the caller was reading or writing).
DWORD Win32FromErrno(int err, DWORD fallback);

}  // namespace zu::reg
