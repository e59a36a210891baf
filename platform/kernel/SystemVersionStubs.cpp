// Version checks and memory status before the layer answers them: each fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/kernel/SystemVersion.h"

using zu::trace::Channel;

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW, DWORD, DWORDLONG) {
  return zu::NotBuilt(Channel::Kernel, __func__, FALSE);
}
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX) {
  return zu::NotBuilt(Channel::Kernel, __func__, FALSE);
}
