#pragma once
// The machine's network adapters as the IP Helper reports them (GetAdaptersAddresses, GetAdaptersInfo): the
// system's, read from getifaddrs at each call, or a table a test has set for its process.
//
// The types hold no Windows or Linux socket structure, so both sides of the layer (and tests) can use them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"

namespace zu::net {

// Address families with their Windows values.
constexpr int kFamilyInet = 2;
constexpr int kFamilyInet6 = 23;

// One IPv4 address (the first 4 bytes) or IPv6 address, in network byte order.
struct IpAddress {
  int family = 0;
  std::array<std::uint8_t, 16> bytes{};
  std::uint16_t port = 0;  // host byte order
  std::uint32_t scopeId = 0;
  std::uint32_t flowInfo = 0;
};

struct UnicastAddress {
  IpAddress address;
  std::uint8_t onLinkPrefixLength = 0;
};

struct Prefix {
  IpAddress address;
  std::uint32_t length = 0;
};

struct Adapter {
  std::string name;  // AdapterName
  std::u16string description;
  std::u16string friendlyName;
  std::uint32_t index = 0;
  std::uint32_t ifType = 6;  // IF_TYPE_ETHERNET_CSMACD; 24 is the loopback
  bool up = true;            // OperStatus 1, else 2
  std::uint32_t mtu = 1500;
  std::vector<std::uint8_t> physicalAddress;  // at most 8 bytes are reported
  std::vector<UnicastAddress> unicast;
  // The subnet prefixes, reported with GAA_FLAG_INCLUDE_PREFIX. The system's adapters give, for each address,
  // its subnet and the address itself as a host prefix (/32, /128).
  std::vector<Prefix> prefixes;
};

// The table a test set, else the system's adapters in the order getifaddrs gives them.
std::vector<Adapter> CurrentAdapters();
// From now on the IP Helper of this process reports exactly these adapters (an empty table: none at all).
ZU_API void SetAdaptersForTesting(std::vector<Adapter> adapters);
// Back to the system's adapters.
ZU_API void UseSystemAdapters();

// The system's adapters (getifaddrs); up means IFF_UP and IFF_RUNNING.
std::vector<Adapter> SystemAdapters();

// A numeric address text: "1.2.3.4", "1.2.3.4:80", "fe80::1", "fe80::1%12", "[fe80::1%12]:80". Family 0 takes
// either; dotted IPv4 must have four parts. False for anything else (names, "%eth0", ports above 65535).
ZU_API bool ParseIpAddress(std::string_view text, int family, IpAddress& address);
// The text WSAAddressToString gives: "1.2.3.4", "1.2.3.4:80", "fe80::1%12", "[fe80::1]:80".
std::string FormatIpAddress(const IpAddress& address);

}  // namespace zu::net
