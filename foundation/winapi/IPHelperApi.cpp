/*
 * Passes the IIPHelperApi calls to the global IP Helper and ICMP functions with arguments and
 * results unchanged; buffer sizing, handle closing and error checks stay with the caller.
 */
#include "foundation/winapi/IPHelperApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CIPHelperApi> s_instance;

}  // namespace

// Set at compile time, so it is usable from initialisers in other translation units.
constinit IIPHelperApi* g_pIPHelperApi = &s_instance.object;

ULONG CIPHelperApi::GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) {
  // ERROR_BUFFER_OVERFLOW puts the needed size in *SizePointer, and the caller repeats the call
  // with a larger buffer.
  return ::GetAdaptersInfo(AdapterInfo, SizePointer);
}
ULONG CIPHelperApi::GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved,
                                         PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer) {
  return ::GetAdaptersAddresses(Family, Flags, Reserved, AdapterAddresses, SizePointer);
}
DWORD CIPHelperApi::GetIfEntry(PMIB_IFROW pIfRow) {
  return ::GetIfEntry(pIfRow);
}
DWORD CIPHelperApi::GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) {
  return ::GetInterfaceInfo(pIfTable, dwOutBufLen);
}
DWORD CIPHelperApi::IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  return ::IpReleaseAddress(AdapterInfo);
}
DWORD CIPHelperApi::IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  return ::IpRenewAddress(AdapterInfo);
}
DWORD CIPHelperApi::AddIPAddress(IPAddr Address, IPMask IpMask, DWORD IfIndex, PULONG NTEContext,
                                 PULONG NTEInstance) {
  // *NTEContext receives the value that DeleteIPAddress later takes to remove the same address.
  return ::AddIPAddress(Address, IpMask, IfIndex, NTEContext, NTEInstance);
}
DWORD CIPHelperApi::DeleteIPAddress(ULONG NTEContext) {
  return ::DeleteIPAddress(NTEContext);
}
HANDLE CIPHelperApi::IcmpCreateFile() {
  return ::IcmpCreateFile();
}
DWORD CIPHelperApi::IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                                 PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize,
                                 DWORD Timeout) {
  // Returns the number of replies stored in ReplyBuffer; 0 means that none was stored, with the
  // reason in the last error.
  return ::IcmpSendEcho(IcmpHandle, DestinationAddress, RequestData, RequestSize, RequestOptions, ReplyBuffer,
                        ReplySize, Timeout);
}
BOOL CIPHelperApi::IcmpCloseHandle(HANDLE IcmpHandle) {
  return ::IcmpCloseHandle(IcmpHandle);
}
DWORD CIPHelperApi::NotifyAddrChange(PHANDLE Handle, LPOVERLAPPED overlapped) {
  // With both arguments null the call blocks until an address changes.
  return ::NotifyAddrChange(Handle, overlapped);
}

}  // namespace ZuWinApi
