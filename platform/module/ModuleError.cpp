/*
 * Translates Linux errno values into Windows error codes through one stateless switch, with
 * ERROR_GEN_FAILURE for a number that has no case of its own.
 */
#include <cerrno>

#include "platform/base/WinError.h"
#include "platform/module/ModuleInternal.h"

namespace zu::module::detail {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EAGAIN:
      return ERROR_NOT_ENOUGH_QUOTA;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    // A missing process counts as a bad argument, which is how Windows's OpenProcess answers an
    // unknown process id.
    case ESRCH:
      return ERROR_INVALID_PARAMETER;
    case ECHILD:
      return ERROR_WAIT_NO_CHILDREN;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace zu::module::detail
