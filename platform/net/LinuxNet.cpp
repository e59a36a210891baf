// The Linux calls behind the network functions: getaddrinfo, inet_pton/inet_ntop, getifaddrs, getdomainname.
// This file sees only Linux socket headers; the Windows structures live in the other files of the folder.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/base/Utf.h"
#include "platform/net/Adapters.h"
#include "platform/net/HostResolver.h"
#include "platform/net/LinuxSockaddr.h"

namespace zu::net {
namespace {

// WinSock's numbers (platform/net/WinSock.h cannot be included beside the Linux headers).
constexpr int kWsaEinval = 10022;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEsocktnosupport = 10044;
constexpr int kWsaTypeNotFound = 10109;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;
constexpr int kNotEnoughMemory = 8;

constexpr int kWinAiPassive = 0x1;
constexpr int kWinAiCanonName = 0x2;
constexpr int kWinAiNumericHost = 0x4;
constexpr int kWinAiNumericServ = 0x8;
constexpr int kWinAiAll = 0x100;
constexpr int kWinAiAddrConfig = 0x400;
constexpr int kWinAiV4Mapped = 0x800;

constexpr std::uint32_t kIfTypeOther = 1;
constexpr std::uint32_t kIfTypeEthernet = 6;
constexpr std::uint32_t kIfTypeLoopback = 24;

// Returns -1 for a family with no counterpart, which Resolve turns into kWsaEafnosupport before
// calling getaddrinfo.
int ToLinuxFamily(int family) {
  switch (family) {
    case 0:
      return AF_UNSPEC;
    case kFamilyInet:
      return AF_INET;
    case kFamilyInet6:
      return AF_INET6;
    default:
      return -1;
  }
}

// The two systems number these flags differently, so each bit is translated on its own. Bits not
// in the table are dropped silently.
int ToLinuxFlags(int flags) {
  static constexpr struct {
    int windows;
    int linux;
  } kFlags[] = {{kWinAiPassive, AI_PASSIVE},       {kWinAiCanonName, AI_CANONNAME}, {kWinAiNumericHost, AI_NUMERICHOST},
                {kWinAiNumericServ, AI_NUMERICSERV}, {kWinAiAll, AI_ALL},           {kWinAiAddrConfig, AI_ADDRCONFIG},
                {kWinAiV4Mapped, AI_V4MAPPED}};
  int result = 0;
  for (const auto& flag : kFlags)
    if (flags & flag.windows) result |= flag.linux;
  return result;
}

int ToWinSockError(int eai) {
  switch (eai) {
    // Windows has no separate code for a name without addresses (of the family): EAI_NODATA is EAI_NONAME.
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return kWsaHostNotFound;
    case EAI_AGAIN:
      return kWsaTryAgain;
    case EAI_FAMILY:
      return kWsaEafnosupport;
    case EAI_SOCKTYPE:
      return kWsaEsocktnosupport;
    case EAI_SERVICE:
      return kWsaTypeNotFound;
    case EAI_MEMORY:
      return kNotEnoughMemory;
    case EAI_BADFLAGS:
      return kWsaEinval;
    // Whatever has no closer match, EAI_SYSTEM and EAI_FAIL among them, becomes a non-recoverable
    // failure.
    default:
      return kWsaNoRecovery;
  }
}

// Flow information is left out of the comparison, so addresses differing only there count as the
// same.
bool SameAddress(const IpAddress& a, const IpAddress& b) {
  return a.family == b.family && a.bytes == b.bytes && a.port == b.port && a.scopeId == b.scopeId;
}

struct AddrInfoFree {
  void operator()(addrinfo* p) const { ::freeaddrinfo(p); }
};
struct IfAddrsFree {
  void operator()(ifaddrs* p) const { ::freeifaddrs(p); }
};

// Decimal digits only, at most `limit`.
bool ParseNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value) {
  // Ten digits are enough for any 32-bit value and keep the 64-bit sum from overflowing. Leading
  // zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > limit) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseIpv4(std::string_view text, IpAddress& address) {
  // inet_pton needs a terminated string, which a string_view does not promise. Its result is in
  // network order, so bytes[0] is the first number of the dotted text.
  const std::string host(text);
  in_addr in{};
  if (host.empty() || ::inet_pton(AF_INET, host.c_str(), &in) != 1) return false;
  address.family = kFamilyInet;
  std::memcpy(address.bytes.data(), &in, 4);
  return true;
}

// "addr" or "addr%scope".
bool ParseIpv6(std::string_view text, IpAddress& address) {
  const size_t percent = text.find('%');
  std::uint32_t scope = 0;
  // The scope must be numeric: "fe80::1%3" gives scope 3, while "fe80::1%eth0" and a bare trailing
  // "%" are rejected.
  if (percent != text.npos && !ParseNumber(text.substr(percent + 1), 0xFFFFFFFFu, scope)) return false;
  const std::string host(text.substr(0, percent));
  in6_addr in6{};
  if (host.empty() || ::inet_pton(AF_INET6, host.c_str(), &in6) != 1) return false;
  address.family = kFamilyInet6;
  std::memcpy(address.bytes.data(), &in6, 16);
  address.scopeId = scope;
  return true;
}

bool ParsePort(std::string_view text, IpAddress& address) {
  std::uint32_t port = 0;
  if (!ParseNumber(text, 0xFFFF, port)) return false;
  address.port = static_cast<std::uint16_t>(port);
  return true;
}

std::uint8_t PrefixLength(const sockaddr* mask) {
  IpAddress m;
  if (!FromSockaddr(mask, m)) return 0;
  const size_t size = m.family == kFamilyInet ? 4 : 16;
  int bits = 0;
  for (size_t i = 0; i < size; ++i) bits += std::popcount(m.bytes[i]);
  return static_cast<std::uint8_t>(bits);
}

IpAddress Masked(IpAddress address, std::uint32_t length) {
  const size_t size = address.family == kFamilyInet ? 4 : 16;
  for (size_t i = 0; i < size; ++i) {
    const std::uint32_t bitsHere = length >= 8 * (i + 1) ? 8 : (length > 8 * i ? length - 8 * i : 0);
    address.bytes[i] &= static_cast<std::uint8_t>(0xFF00u >> bitsHere);
  }
  address.port = 0;
  return address;
}

// Finds the adapter or appends a new one. The reference points into the vector, so it holds only
// until the next call that appends.
Adapter& AdapterNamed(std::vector<Adapter>& adapters, const char* name) {
  for (Adapter& adapter : adapters)
    if (adapter.name == name) return adapter;
  Adapter adapter;
  adapter.name = name;
  adapter.description = zu::ToUtf16(name);
  adapter.friendlyName = adapter.description;
  adapter.index = ::if_nametoindex(name);
  adapters.push_back(std::move(adapter));
  return adapters.back();
}

void AddInterfaceEntry(Adapter& adapter, const ifaddrs& entry) {
  // Set before the address is looked at, so an entry without an address still updates the
  // adapter's state. Up needs both flags: enabled, and running.
  adapter.up = (entry.ifa_flags & IFF_UP) && (entry.ifa_flags & IFF_RUNNING);
  if (entry.ifa_flags & IFF_LOOPBACK) {
    adapter.ifType = kIfTypeLoopback;
    adapter.mtu = 65536;
  }
  if (!entry.ifa_addr) return;
  if (entry.ifa_addr->sa_family == AF_PACKET) {
    sockaddr_ll link;
    std::memcpy(&link, entry.ifa_addr, sizeof link);
    // sll_addr has room for 8 bytes, so a larger sll_halen must not be believed.
    adapter.physicalAddress.assign(link.sll_addr, link.sll_addr + std::min<size_t>(link.sll_halen, 8));
    // The packet entry of a loopback interface must not overwrite the type set above.
    if (!(entry.ifa_flags & IFF_LOOPBACK))
      adapter.ifType = link.sll_hatype == ARPHRD_ETHER ? kIfTypeEthernet : kIfTypeOther;
    return;
  }
  UnicastAddress unicast;
  if (!FromSockaddr(entry.ifa_addr, unicast.address)) return;
  unicast.onLinkPrefixLength = PrefixLength(entry.ifa_netmask);
  adapter.unicast.push_back(unicast);
  adapter.prefixes.push_back({Masked(unicast.address, unicast.onLinkPrefixLength), unicast.onLinkPrefixLength});
  adapter.prefixes.push_back({Masked(unicast.address, unicast.address.family == kFamilyInet ? 32 : 128),
                              unicast.address.family == kFamilyInet ? 32u : 128u});
}

}  // namespace

int Resolve(const char* node, const char* service, const ResolveHints* hints, std::vector<ResolvedAddress>& results) {
  results.clear();
  addrinfo linuxHints{};
  const ResolveHints given = hints ? *hints : ResolveHints();
  linuxHints.ai_family = ToLinuxFamily(given.family);
  if (linuxHints.ai_family < 0) return kWsaEafnosupport;
  linuxHints.ai_flags = ToLinuxFlags(given.flags);
  linuxHints.ai_socktype = given.socktype;
  linuxHints.ai_protocol = given.protocol;
  addrinfo* pList = nullptr;
  const int eai = ::getaddrinfo(node, service, &linuxHints, &pList);
  // Takes ownership at once, so the list is freed on every return below; a null list is never
  // passed to freeaddrinfo.
  std::unique_ptr<addrinfo, AddrInfoFree> list(pList);
  if (eai != 0) return ToWinSockError(eai);
  // Without a socket type or protocol in the hints, getaddrinfo repeats an address for each socket
  // type. Only the first copy is kept then, with both fields zero because it stands for all of
  // them.
  const bool onceEach = given.socktype == 0 && given.protocol == 0;
  for (const addrinfo* p = list.get(); p; p = p->ai_next) {
    ResolvedAddress result;
    if (!FromSockaddr(p->ai_addr, result.address)) continue;
    if (onceEach && std::any_of(results.begin(), results.end(), [&](const ResolvedAddress& r) {
          return SameAddress(r.address, result.address);
        }))
      continue;
    result.socktype = onceEach ? 0 : p->ai_socktype;
    result.protocol = onceEach ? 0 : p->ai_protocol;
    if (p->ai_canonname) result.canonicalName = p->ai_canonname;
    results.push_back(std::move(result));
  }
  // A successful lookup that brought only addresses of other families is reported as host not
  // found.
  return results.empty() ? kWsaHostNotFound : 0;
}

std::string SystemDomainName() {
  char szName[256] = {};
  // One byte is held back because a name that fills the buffer may come without a terminator.
  // "(none)" is what Linux reports when no domain is set.
  if (::getdomainname(szName, sizeof szName - 1) != 0) return std::string();
  const std::string name(szName);
  return name == "(none)" ? std::string() : name;
}

bool ParseIpAddress(std::string_view text, int family, IpAddress& address) {
  IpAddress parsed;
  bool ok = false;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == text.npos) return false;
    const std::string_view rest = text.substr(close + 1);
    // For "[::1]:80" close is 4: the three characters after the bracket are the address and ":80"
    // remains. Anything else after the bracket fails.
    ok = ParseIpv6(text.substr(1, close - 1), parsed) &&
         (rest.empty() || (rest.front() == ':' && ParsePort(rest.substr(1), parsed)));
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    // With two or more colons and no brackets a port could not be told from the address, so
    // everything is read as IPv6.
    ok = ParseIpv6(text, parsed);
  } else {
    const size_t colon = text.find(':');
    ok = ParseIpv4(text.substr(0, colon), parsed) && (colon == text.npos || ParsePort(text.substr(colon + 1), parsed));
  }
  if (!ok || (family != 0 && family != parsed.family)) return false;
  address = parsed;
  return true;
}

// Produces text that ParseIpAddress reads back. Port 0 and scope 0 are omitted, and another family
// gives an empty string.
std::string FormatIpAddress(const IpAddress& address) {
  char szText[INET6_ADDRSTRLEN] = {};
  if (address.family == kFamilyInet) {
    ::inet_ntop(AF_INET, address.bytes.data(), szText, sizeof szText);
    std::string text(szText);
    if (address.port != 0) text += ":" + std::to_string(address.port);
    return text;
  }
  if (address.family != kFamilyInet6) return std::string();
  ::inet_ntop(AF_INET6, address.bytes.data(), szText, sizeof szText);
  std::string text(szText);
  // The scope goes in before the brackets are added: scope 3 and port 80 give "[fe80::1%3]:80".
  if (address.scopeId != 0) text += "%" + std::to_string(address.scopeId);
  if (address.port != 0) text = "[" + text + "]:" + std::to_string(address.port);
  return text;
}

// getifaddrs lists an interface once per address, plus a packet entry with its hardware address;
// AdapterNamed merges them by name. A failed call gives an empty list.
std::vector<Adapter> SystemAdapters() {
  std::vector<Adapter> adapters;
  ifaddrs* pList = nullptr;
  if (::getifaddrs(&pList) != 0) return adapters;
  std::unique_ptr<ifaddrs, IfAddrsFree> list(pList);
  for (const ifaddrs* p = list.get(); p; p = p->ifa_next)
    if (p->ifa_name) AddInterfaceEntry(AdapterNamed(adapters, p->ifa_name), *p);
  return adapters;
}

}  // namespace zu::net
