#include "platform/registry/RegError.h"

#include <cerrno>

#include "platform/base/ErrnoMap.h"

namespace zu::reg {

DWORD Win32FromErrno(int err, DWORD fallback) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case ENOSPC:
    case EDQUOT:
    case ENAMETOOLONG: return zu::Win32FromErrno(err);
    default: return fallback;  // a folder in the hive's place, a broken file system …
  }
}

}  // namespace zu::reg
