// The IP Helper's unbuilt entries (the adapter lists are IpHelperAdapters.cpp): each call fails as an unbuilt
// entry does.
#include "platform/net/IpHelper.h"

namespace {

DWORD NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

DWORD GetIfEntry(PMIB_IFROW) {
  return NotBuilt();
}
DWORD GetInterfaceInfo(PIP_INTERFACE_INFO, PULONG) {
  return NotBuilt();
}
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP) {
  return NotBuilt();
}
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP) {
  return NotBuilt();
}
DWORD AddIPAddress(IPAddr, IPMask, DWORD, PULONG, PULONG) {
  return NotBuilt();
}
DWORD DeleteIPAddress(ULONG) {
  return NotBuilt();
}

HANDLE IcmpCreateFile() {
  NotBuilt();
  return INVALID_HANDLE_VALUE;
}
DWORD IcmpSendEcho(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD) {
  NotBuilt();
  return 0;
}
BOOL IcmpCloseHandle(HANDLE) {
  NotBuilt();
  return FALSE;
}
DWORD NotifyAddrChange(PHANDLE, OVERLAPPED*) {
  return NotBuilt();
}
