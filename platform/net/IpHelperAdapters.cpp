// GetAdaptersAddresses and GetAdaptersInfo over the adapter table (Adapters.h). Each list is laid out twice:
// once without a buffer to learn its size, once into the caller's buffer, every pointer pointing inside it.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/net/Adapters.h"
#include "platform/net/IpHelper.h"
#include "platform/net/Sockaddr.h"

namespace {

using zu::net::Adapter;
using zu::net::IpAddress;

// Hands out 8-aligned pieces of the buffer; without a buffer it only counts.
class Arena {
 public:
  // With a null base every Take returns null yet still advances the count, so the same layout code
  // serves both the sizing and the writing pass.
  explicit Arena(BYTE* pBase) : m_pBase(pBase) {}
  template <class T>
  T* Take(size_t bytes = sizeof(T)) {
    // Rounds up to the next multiple of 8 before placing: with 13 bytes used, (13 + 7) & ~7 puts
    // the next piece at 16. The offset is aligned, not the address, so the base must be 8-aligned
    // itself.
    m_used = (m_used + 7) & ~size_t{7};
    T* p = m_pBase ? reinterpret_cast<T*>(m_pBase + m_used) : nullptr;
    // Zeroing here lets the fill code set only the fields it knows. Next pointers left alone end
    // their lists, and CopyNarrow relies on the zeros for its terminator.
    if (p) std::memset(static_cast<void*>(p), 0, bytes);
    m_used += bytes;
    return p;
  }
  size_t Used() const { return m_used; }

 private:
  BYTE* m_pBase;
  size_t m_used = 0;
};

// AF_UNSPEC lets both families through; otherwise the address must be of the requested one.
bool Wanted(const IpAddress& address, ULONG family) { return family == AF_UNSPEC || address.family == int(family); }

SOCKET_ADDRESS PlaceSockaddr(Arena& arena, const IpAddress& address) {
  const int size = zu::net::SockaddrSize(address.family);
  // The bytes are taken even when only counting. Every Place function must make the same Take
  // calls in both passes, or the size reported would not match what is written.
  auto* p = arena.Take<BYTE>(static_cast<size_t>(size));
  if (p) zu::net::WriteSockaddr(address, p);
  return SOCKET_ADDRESS{reinterpret_cast<LPSOCKADDR>(p), size};
}

PWCHAR PlaceWide(Arena& arena, const std::u16string& text) {
  // One unit more than the text holds, so the terminator that c_str() supplies is copied too.
  auto* p = arena.Take<WCHAR>((text.size() + 1) * sizeof(WCHAR));
  if (p) std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return p;
}

PCHAR PlaceNarrow(Arena& arena, const std::string& text) {
  auto* p = arena.Take<CHAR>(text.size() + 1);
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

IP_ADAPTER_UNICAST_ADDRESS* PlaceUnicast(Arena& arena, const Adapter& adapter, ULONG family) {
  IP_ADAPTER_UNICAST_ADDRESS* pFirst = nullptr;
  // ppNext points at the link to fill next: first pFirst, then the Next field of the last entry.
  // Skipped addresses therefore leave no gap and the first entry needs no special case.
  IP_ADAPTER_UNICAST_ADDRESS** ppNext = &pFirst;
  for (const zu::net::UnicastAddress& unicast : adapter.unicast) {
    if (!Wanted(unicast.address, family)) continue;
    auto* pEntry = arena.Take<IP_ADAPTER_UNICAST_ADDRESS>();
    const SOCKET_ADDRESS address = PlaceSockaddr(arena, unicast.address);
    // May only be tested after both Takes; leaving earlier would drop the socket address from the
    // count.
    if (!pEntry) continue;
    pEntry->Header.Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
    pEntry->Address = address;
    pEntry->PrefixOrigin = IpPrefixOriginManual;
    pEntry->SuffixOrigin = IpSuffixOriginManual;
    pEntry->DadState = IpDadStatePreferred;
    // All ones means an infinite lifetime, fitting addresses reported as manually configured.
    pEntry->ValidLifetime = pEntry->PreferredLifetime = pEntry->LeaseLifetime = 0xFFFFFFFFu;
    pEntry->OnLinkPrefixLength = unicast.onLinkPrefixLength;
    *ppNext = pEntry;
    ppNext = &pEntry->Next;
  }
  return pFirst;
}

// Same linking and counting scheme as PlaceUnicast: the entry, then its address, then the null
// test.
IP_ADAPTER_PREFIX* PlacePrefixes(Arena& arena, const Adapter& adapter, ULONG family) {
  IP_ADAPTER_PREFIX* pFirst = nullptr;
  IP_ADAPTER_PREFIX** ppNext = &pFirst;
  for (const zu::net::Prefix& prefix : adapter.prefixes) {
    if (!Wanted(prefix.address, family)) continue;
    auto* pEntry = arena.Take<IP_ADAPTER_PREFIX>();
    const SOCKET_ADDRESS address = PlaceSockaddr(arena, prefix.address);
    if (!pEntry) continue;
    pEntry->Header.Length = sizeof(IP_ADAPTER_PREFIX);
    pEntry->Address = address;
    pEntry->PrefixLength = prefix.length;
    *ppNext = pEntry;
    ppNext = &pEntry->Next;
  }
  return pFirst;
}

bool HasFamily(const Adapter& adapter, int family) {
  return std::any_of(adapter.unicast.begin(), adapter.unicast.end(),
                     [&](const zu::net::UnicastAddress& u) { return u.address.family == family; });
}

void FillFixedPart(IP_ADAPTER_ADDRESSES& entry, const Adapter& adapter) {
  entry.Length = sizeof(IP_ADAPTER_ADDRESSES);
  entry.IfIndex = adapter.index;
  // Clipped to the fixed array, and the length field reports the bytes actually copied, so a
  // longer hardware address cannot overrun the entry.
  const size_t macBytes = std::min(adapter.physicalAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH);
  std::copy_n(adapter.physicalAddress.begin(), macBytes, entry.PhysicalAddress);
  entry.PhysicalAddressLength = static_cast<ULONG>(macBytes);
  // Judged by all the adapter's unicast addresses, not by the family asked for: an IPv4-only query
  // still shows that IPv6 is enabled.
  entry.Flags = (HasFamily(adapter, AF_INET) ? IP_ADAPTER_IPV4_ENABLED : 0) |
                (HasFamily(adapter, AF_INET6) ? IP_ADAPTER_IPV6_ENABLED : 0);
  entry.Mtu = adapter.mtu;
  entry.IfType = adapter.ifType;
  entry.OperStatus = adapter.up ? IfOperStatusUp : IfOperStatusDown;
  // Zero tells the caller that the adapter has no IPv6 interface.
  entry.Ipv6IfIndex = HasFamily(adapter, AF_INET6) ? adapter.index : 0;
  entry.Luid.Info.NetLuidIndex = adapter.index;
  entry.Luid.Info.IfType = adapter.ifType;
  entry.ConnectionType = NET_IF_CONNECTION_DEDICATED;
}

// Places the adapter's entry first, then what it points to. An adapter with no address of the
// wanted family still gets an entry, only with empty lists.
IP_ADAPTER_ADDRESSES* PlaceAdapter(Arena& arena, const Adapter& adapter, ULONG family, ULONG flags) {
  auto* pEntry = arena.Take<IP_ADAPTER_ADDRESSES>();
  if (pEntry) FillFixedPart(*pEntry, adapter);
  IP_ADAPTER_UNICAST_ADDRESS* pUnicast =
      (flags & GAA_FLAG_SKIP_UNICAST) ? nullptr : PlaceUnicast(arena, adapter, family);
  IP_ADAPTER_PREFIX* pPrefixes = (flags & GAA_FLAG_INCLUDE_PREFIX) ? PlacePrefixes(arena, adapter, family) : nullptr;
  PCHAR pName = PlaceNarrow(arena, adapter.name);
  PWCHAR pSuffix = PlaceWide(arena, u"");
  PWCHAR pDescription = PlaceWide(arena, adapter.description);
  PWCHAR pFriendly = PlaceWide(arena, (flags & GAA_FLAG_SKIP_FRIENDLY_NAME) ? u"" : adapter.friendlyName);
  // The sizing pass leaves here, after the last Take, with everything counted and no entry to
  // point from.
  if (!pEntry) return nullptr;
  pEntry->FirstUnicastAddress = pUnicast;
  pEntry->FirstPrefix = pPrefixes;
  pEntry->AdapterName = pName;
  pEntry->DnsSuffix = pSuffix;
  pEntry->Description = pDescription;
  pEntry->FriendlyName = pFriendly;
  return pEntry;
}

// The first entry starts at offset 0, so the caller's buffer pointer is itself the head of the
// list. While sizing, pPrevious stays null and nothing is linked.
void LayOutAddresses(Arena& arena, const std::vector<Adapter>& adapters, ULONG family, ULONG flags) {
  IP_ADAPTER_ADDRESSES* pPrevious = nullptr;
  for (const Adapter& adapter : adapters) {
    IP_ADAPTER_ADDRESSES* pEntry = PlaceAdapter(arena, adapter, family, flags);
    if (pPrevious) pPrevious->Next = pEntry;
    pPrevious = pEntry;
  }
}

// Dotted text into the fixed 16-byte field.
void SetText(IP_ADDRESS_STRING& field, const std::string& text) {
  std::memset(field.String, 0, sizeof field.String);
  std::memcpy(field.String, text.c_str(), std::min(text.size(), sizeof field.String - 1));
}

std::string MaskText(std::uint32_t length) {
  IpAddress mask;
  mask.family = zu::net::kFamilyInet;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t bits = length >= 8 * (i + 1) ? 8 : (length > 8 * i ? length - 8 * i : 0);
    mask.bytes[i] = static_cast<std::uint8_t>(0xFF00u >> bits);
  }
  return zu::net::FormatIpAddress(mask);
}

// Writes no terminator: the field must already be zeroed, as Arena::Take leaves it. At most size -
// 1 bytes are copied, so the last zero survives.
void CopyNarrow(char* pField, size_t size, const std::string& text) {
  std::memcpy(pField, text.c_str(), std::min(text.size(), size - 1));
}

void FillInfo(IP_ADAPTER_INFO& info, const Adapter& adapter) {
  info.ComboIndex = adapter.index;
  CopyNarrow(info.AdapterName, sizeof info.AdapterName, adapter.name);
  CopyNarrow(info.Description, sizeof info.Description, zu::Utf16ToCp1252(adapter.description));
  const size_t macBytes = std::min(adapter.physicalAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH);
  std::copy_n(adapter.physicalAddress.begin(), macBytes, info.Address);
  info.AddressLength = static_cast<UINT>(macBytes);
  info.Index = adapter.index;
  info.Type = adapter.ifType;
}

void PlaceInfo(Arena& arena, IP_ADAPTER_INFO* pInfo, const Adapter& adapter) {
  if (pInfo) {
    FillInfo(*pInfo, adapter);
    // An adapter without an IPv4 address keeps these zeros, since the list's first node is part of
    // the structure and cannot be left out.
    SetText(pInfo->IpAddressList.IpAddress, "0.0.0.0");
    SetText(pInfo->IpAddressList.IpMask, "0.0.0.0");
  }
  IP_ADDR_STRING* pCurrent = pInfo ? &pInfo->IpAddressList : nullptr;
  bool first = true;
  for (const zu::net::UnicastAddress& unicast : adapter.unicast) {
    if (unicast.address.family != zu::net::kFamilyInet) continue;
    // The first IPv4 address fills the node embedded in IP_ADAPTER_INFO; only later ones take
    // arena space. `first` is a separate flag because pCurrent is null throughout the sizing pass
    // and could not tell the two cases apart.
    IP_ADDR_STRING* pEntry = first ? pCurrent : arena.Take<IP_ADDR_STRING>();
    if (!first && pCurrent) pCurrent->Next = pEntry;
    first = false;
    pCurrent = pEntry;
    if (!pEntry) continue;
    IpAddress address = unicast.address;
    // FormatIpAddress appends ":port" for a nonzero port, which has no place in this field.
    address.port = 0;
    SetText(pEntry->IpAddress, zu::net::FormatIpAddress(address));
    SetText(pEntry->IpMask, MaskText(unicast.onLinkPrefixLength));
    pEntry->Context = adapter.index;
  }
}

void LayOutInfo(Arena& arena, const std::vector<Adapter>& adapters) {
  IP_ADAPTER_INFO* pPrevious = nullptr;
  for (const Adapter& adapter : adapters) {
    auto* pInfo = arena.Take<IP_ADAPTER_INFO>();
    PlaceInfo(arena, pInfo, adapter);
    if (pPrevious) pPrevious->Next = pInfo;
    pPrevious = pInfo;
  }
}

}  // namespace

ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved, PIP_ADAPTER_ADDRESSES AdapterAddresses,
                           PULONG SizePointer) {
  if (!SizePointer || Reserved || (Family != AF_UNSPEC && Family != AF_INET && Family != AF_INET6))
    return ERROR_INVALID_PARAMETER;
  // One snapshot feeds both passes, so the size measured is exactly the size written even if the
  // system's interfaces change meanwhile.
  const std::vector<Adapter> adapters = zu::net::CurrentAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  Arena sizer(nullptr);
  LayOutAddresses(sizer, adapters, Family, Flags);
  const size_t needed = sizer.Used();
  // A null buffer is a size query, whatever *SizePointer says. Callers usually call twice, and
  // must be ready to repeat if the list has grown in between.
  if (!AdapterAddresses || *SizePointer < needed) {
    *SizePointer = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  Arena writer(reinterpret_cast<BYTE*>(AdapterAddresses));
  LayOutAddresses(writer, adapters, Family, Flags);
  return ERROR_SUCCESS;
}

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) {
  if (!SizePointer) return ERROR_INVALID_PARAMETER;
  std::vector<Adapter> adapters = zu::net::CurrentAdapters();
  // The older list leaves the loopback out, as Windows does.
  adapters.erase(std::remove_if(adapters.begin(), adapters.end(),
                                [](const Adapter& a) { return a.ifType == IF_TYPE_SOFTWARE_LOOPBACK; }),
                 adapters.end());
  // Tested after the erase, so a machine with nothing but loopback also reports no data.
  if (adapters.empty()) return ERROR_NO_DATA;
  Arena sizer(nullptr);
  LayOutInfo(sizer, adapters);
  const size_t needed = sizer.Used();
  if (!AdapterInfo || *SizePointer < needed) {
    *SizePointer = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  Arena writer(reinterpret_cast<BYTE*>(AdapterInfo));
  LayOutInfo(writer, adapters);
  return ERROR_SUCCESS;
}
