/*
 * Turns errno values or given Win32 codes into the last error plus FALSE, and chooses the code for
 * a missing name.
 */
#include "platform/file/FileError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace zu::file {

BOOL FailErrno() { return FailErrno(errno); }

BOOL FailErrno(int err) { return Fail(Win32FromErrno(err)); }

BOOL Fail(DWORD win32Error) {
  SetLastError(win32Error);
  return FALSE;
}

DWORD MissingError(const char* linuxPath) {
  std::string parent(linuxPath);
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  // The parent of /a/b is /a; that of /a stays / instead of becoming empty.
  parent.resize(slash == 0 ? 1 : slash);
  struct stat st;
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

}  // namespace zu::file
