/*
 * Translates an errno value the caller passes in to a Win32 error code through one switch; it
 * neither reads errno nor sets the last error.
 */
#include "platform/base/ErrnoMap.h"

#include <cerrno>

namespace zu {

DWORD Win32FromErrno(int err, DWORD unknown) {
  // Case labels must differ in value, so an alias such as EWOULDBLOCK, equal to EAGAIN on Linux,
  // cannot be added beside it.
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL:
    case E2BIG:
    case ESRCH: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ECHILD: return ERROR_WAIT_NO_CHILDREN;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EPIPE: return ERROR_NO_DATA;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    // The caller's fallback is returned untouched, so it decides how unlisted values are reported.
    default: return unknown;
  }
}

}  // namespace zu
