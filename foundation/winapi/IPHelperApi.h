/*
 * Puts an abstract interface in front of the IP Helper functions, so that callers reach them
 * through g_pIPHelperApi and do not bind to the global names. CIPHelperApi has no data members, so
 * one shared object can serve several threads as far as the underlying functions allow. Errors
 * come back in two ways: as a returned code from the adapter and address calls, and through the
 * last error from the ICMP ones.
 */
#pragma once
// The IP Helper wrapper: adapters and addresses, interfaces, DHCP leases, echo requests, address changes.
#include "platform/file/FileIo.h"
#include "platform/net/IpHelper.h"

namespace ZuWinApi {

class IIPHelperApi {
 public:
  virtual ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) = 0;
  virtual ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved,
                                     PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer) = 0;
  // The caller fills in dwIndex of the row first; it selects the interface.
  virtual DWORD GetIfEntry(PMIB_IFROW pIfRow) = 0;
  virtual DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) = 0;
  virtual DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) = 0;
  virtual DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) = 0;
  virtual DWORD AddIPAddress(IPAddr Address, IPMask IpMask, DWORD IfIndex, PULONG NTEContext, PULONG NTEInstance) = 0;
  virtual DWORD DeleteIPAddress(ULONG NTEContext) = 0;
  // Failure is INVALID_HANDLE_VALUE, not null.
  virtual HANDLE IcmpCreateFile() = 0;
  // ReplyBuffer must have room for at least one ICMP_ECHO_REPLY plus RequestSize bytes of data.
  virtual DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                             PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize,
                             DWORD Timeout) = 0;
  virtual BOOL IcmpCloseHandle(HANDLE IcmpHandle) = 0;
  virtual DWORD NotifyAddrChange(PHANDLE Handle, LPOVERLAPPED overlapped) = 0;
  // Virtual and public, so an implementation may be deleted through the interface.
  virtual ~IIPHelperApi() = default;
};

// Forwards every operation to the layer.
class CIPHelperApi : public IIPHelperApi {
 public:
  // constexpr lets the static object be initialised at compile time.
  constexpr CIPHelperApi() = default;

  ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) override;
  ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved, PIP_ADAPTER_ADDRESSES AdapterAddresses,
                             PULONG SizePointer) override;
  DWORD GetIfEntry(PMIB_IFROW pIfRow) override;
  DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) override;
  DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) override;
  DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) override;
  DWORD AddIPAddress(IPAddr Address, IPMask IpMask, DWORD IfIndex, PULONG NTEContext, PULONG NTEInstance) override;
  DWORD DeleteIPAddress(ULONG NTEContext) override;
  HANDLE IcmpCreateFile() override;
  DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                     PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize,
                     DWORD Timeout) override;
  BOOL IcmpCloseHandle(HANDLE IcmpHandle) override;
  DWORD NotifyAddrChange(PHANDLE Handle, LPOVERLAPPED overlapped) override;
};

extern IIPHelperApi* g_pIPHelperApi;

}  // namespace ZuWinApi
