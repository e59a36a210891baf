// What "iphlpapi.dll" answers to GetProcAddress (its ICMP functions included).
#include "platform/exports/Tables.h"
#include "platform/net/IpHelper.h"

namespace zu::module {

const ExportTable& IphlpapiExports() {
  static const Export entries[] = {
      // Adapters, interfaces and leases.
      ZU_EXPORT(AddIPAddress),
      ZU_EXPORT(DeleteIPAddress),
      ZU_EXPORT(GetAdaptersAddresses),
      ZU_EXPORT(GetAdaptersInfo),
      ZU_EXPORT(GetIfEntry),
      ZU_EXPORT(GetInterfaceInfo),
      ZU_EXPORT(IpReleaseAddress),
      ZU_EXPORT(IpRenewAddress),
      ZU_EXPORT(NotifyAddrChange),
      // Echo requests.
      ZU_EXPORT(IcmpCloseHandle),
      ZU_EXPORT(IcmpCreateFile),
      ZU_EXPORT(IcmpSendEcho),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
