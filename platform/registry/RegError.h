#pragma once
// How this library turns errno into a Win32 error.
#include "platform/base/WinError.h"

namespace zu::reg {

// A hive is the registry's own file, and Windows reports a failure of its input or output as ERROR_CANTREAD or
// ERROR_CANTWRITE (`fallback`, as the caller was reading or writing). Only the causes a caller can act on keep
// the layer's code (platform/base/ErrnoMap.h): ENOENT 2, ENOTDIR 3, EACCES/EPERM/EROFS 5, ENOMEM 8,
// EMFILE/ENFILE 4, ENOSPC/EDQUOT 112, ENAMETOOLONG 206.
DWORD Win32FromErrno(int err, DWORD fallback);

}  // namespace zu::reg
