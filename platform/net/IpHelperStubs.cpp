// The IP Helper's unbuilt entries (the adapter lists are IpHelperAdapters.cpp).
#include "platform/base/NotBuilt.h"
#include "platform/net/IpHelper.h"

namespace {

// For the entries whose result is an error code. Those returning a handle, a count or a BOOL pass
// the failure value of their own type instead.
constexpr DWORD kNotBuilt = ERROR_CALL_NOT_IMPLEMENTED;

}  // namespace

DWORD GetIfEntry(PMIB_IFROW) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
DWORD GetInterfaceInfo(PIP_INTERFACE_INFO, PULONG) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
DWORD AddIPAddress(IPAddr, IPMask, DWORD, PULONG, PULONG) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
DWORD DeleteIPAddress(ULONG) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}

// The caller tests the result as a handle, so failure has to be INVALID_HANDLE_VALUE; an error
// code would look like an open handle.
HANDLE IcmpCreateFile() {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, INVALID_HANDLE_VALUE);
}
// The result counts replies, so zero is the failure; kNotBuilt here would read as that many
// replies received.
DWORD IcmpSendEcho(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, DWORD{0});
}
BOOL IcmpCloseHandle(HANDLE) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, BOOL{FALSE});
}
DWORD NotifyAddrChange(PHANDLE, OVERLAPPED*) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, kNotBuilt);
}
