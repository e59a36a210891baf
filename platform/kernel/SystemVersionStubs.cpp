// Version and memory status before the layer answers them: each fails as an unbuilt entry does.
#include "platform/kernel/OsVersion.h"
#include "platform/kernel/SystemVersion.h"

namespace {

BOOL NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

}  // namespace

// Built: the layer's emulated version (platform/kernel/OsVersion.h).
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (zu::FillOsVersion(lpVersionInformation)) return TRUE;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW, DWORD, DWORDLONG) {
  return NotBuilt();
}
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX) {
  return NotBuilt();
}
