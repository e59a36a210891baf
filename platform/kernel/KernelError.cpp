/*
 * Translates POSIX errno values into Win32 error codes through one switch. It neither reads errno
 * nor sets the last error; the caller does both.
 */
#include <cerrno>

#include "platform/kernel/KernelInternal.h"

namespace zu::kernel::detail {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    // EAGAIN counts as a resource shortage here, as when pthread_create cannot start a thread, and
    // not as a request to retry.
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_BUSY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EFBIG:
    case EOVERFLOW: return ERROR_NOT_ENOUGH_MEMORY;
    // Unlisted values still give a failure code, never ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace zu::kernel::detail
