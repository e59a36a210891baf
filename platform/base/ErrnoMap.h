#pragma once
// The one conversion of the layer from errno to the Win32 error Windows gives for the same case. Every family
// maps through it; a family keeps its own code only where Windows gives another for that one call, and says so
// beside the call.
#include "platform/base/WinError.h"

namespace zu {

// errno                          Win32 error
// 0                              0 ERROR_SUCCESS
// ENOENT                         2 ERROR_FILE_NOT_FOUND (the file family turns it into 3 for a missing folder)
// ENOTDIR, ELOOP                 3 ERROR_PATH_NOT_FOUND
// EMFILE, ENFILE                 4 ERROR_TOO_MANY_OPEN_FILES
// EACCES, EPERM, EISDIR, EROFS   5 ERROR_ACCESS_DENIED
// EBADF                          6 ERROR_INVALID_HANDLE
// ENOMEM, EAGAIN                 8 ERROR_NOT_ENOUGH_MEMORY (EAGAIN: a thread, a process or memory the system
//                                  cannot give now; a resource Windows has no quota for)
// EXDEV                         17 ERROR_NOT_SAME_DEVICE
// ETXTBSY                       32 ERROR_SHARING_VIOLATION (a running program opened for writing)
// EINVAL, E2BIG, ESRCH          87 ERROR_INVALID_PARAMETER
// ENOSPC, EDQUOT               112 ERROR_DISK_FULL
// ECHILD                       128 ERROR_WAIT_NO_CHILDREN
// ENOTEMPTY                    145 ERROR_DIR_NOT_EMPTY
// EBUSY                        170 ERROR_BUSY
// EEXIST                       183 ERROR_ALREADY_EXISTS (the file family gives 80 where Windows does)
// ENOEXEC                      193 ERROR_BAD_EXE_FORMAT
// ENAMETOOLONG                 206 ERROR_FILENAME_EXCED_RANGE
// EFBIG                        223 ERROR_FILE_TOO_LARGE
// EPIPE                        232 ERROR_NO_DATA (a write to a pipe whose reader has gone)
// ETIMEDOUT                   1460 ERROR_TIMEOUT
// anything else                `unknown` (31 ERROR_GEN_FAILURE unless the caller names a better one, as the
//                                registry's 1012 ERROR_CANTREAD and 1013 ERROR_CANTWRITE)
DWORD Win32FromErrno(int err, DWORD unknown = ERROR_GEN_FAILURE);

}  // namespace zu
