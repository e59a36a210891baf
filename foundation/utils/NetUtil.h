#pragma once
// Address operations that the device manager, the device connections, the SOAP fax client and the user-interface
// plug-in share. Stateless; sockets, names and adapters go through the WinSock and IP Helper wrappers.
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

namespace ZuUtils {

class CNetworkUtils {
 public:
  CNetworkUtils() = delete;

  // True when a subnet prefix of an adapter that is up contains the address (IPv4 dotted or IPv6); a prefix of
  // length 0 never matches. False for every failure.
  static bool IsOnSubnet(const std::u16string& wsIPAddress);

  // The host's addresses: the last IPv4 one found and every IPv6 one, in the resolver's order. Both outputs are
  // emptied first; a null or empty host, or one whose ANSI form does not fit 512 bytes, finds nothing.
  static void GetIpAddrByHost(LPCWSTR pszHost, std::u16string& wsIPv4, std::vector<std::u16string>& ipv6);

  // The workgroup or domain and the computer name; both are left as they were when the query fails.
  static void GetDomainName(std::u16string& wsDomain, std::u16string& wsComputerName);

  // "host.name:port", "[v6]:port", a bare IPv6 address (all host); false, outputs untouched, for a text without
  // ":" and "." and for an unclosed "[". The port need not be a number.
  static bool SplitHostAndPort(const std::u16string& wsAddress, std::u16string& wsHost, std::u16string& wsPort);

  // The form of an IPv6 address: hex groups with 2 to 7 ":" and at most one "::", optionally a dotted IPv4 tail
  // or a "/" or "%" with decimal digits.
  static bool IsIPv6Address(const std::u16string& wsText);

  static bool IsHexDigit(WCHAR c);
};

}  // namespace ZuUtils
