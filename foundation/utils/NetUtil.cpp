/*
 * Answers questions about network addresses, partly by asking Windows and partly by scanning text.
 * The subnet test goes from text to socket address, then to the adapter list and the comparison of
 * prefixes; a stage that fails hands on null or false, so the answer becomes "not on a subnet".
 * The IPv6 form check picks the address family, which then fixes the structure size and the casts
 * in the later stages, so these must stay in step. The subnet and host lookups put their socket
 * calls between WSAStartup and WSACleanup, while the text checks need no such setup.
 */
#include "foundation/utils/NetUtil.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/IPHelperApi.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/WinSockApi.h"
#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/net/NetApi.h"

#include <cstring>
#include <memory>
#include <new>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr WORD kWinSock22 = 0x0202;
// Leaves out the lists that FindSubnet does not read and asks for the prefixes, which it does.
constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_SKIP_FRIENDLY_NAME;
constexpr ULONG kAdapterBufferSize = 15000;
constexpr int kAnsiHostSize = 512;
constexpr DWORD kAddressTextSize = 46;
constexpr int kWsaNotEnoughMemory = 8;

// A zeroed buffer of the given size, or null.
std::unique_ptr<BYTE[]> ZeroedBuffer(size_t size) {
  std::unique_ptr<BYTE[]> p(new (std::nothrow) BYTE[size]);
  if (p) std::memset(p.get(), 0, size);
  return p;
}

// The device address as a socket address of the family, or null (traced).
std::unique_ptr<BYTE[]> DeviceAddress(const std::u16string& wsIPAddress, int family, int size) {
  std::unique_ptr<BYTE[]> pAddress = ZeroedBuffer(static_cast<size_t>(size));
  // WSAStringToAddressW takes a writable string, so it gets a copy and the caller's text stays
  // constant.
  std::u16string wsText = wsIPAddress;
  INT nLength = size;
  ZuWinApi::IWinSockApi* pWinSock = ZuWinApi::g_pWinSockApi;
  INT nResult = pWinSock->WSAStringToAddressW(wsText.data(), family, nullptr,
                                              reinterpret_cast<LPSOCKADDR>(pAddress.get()), &nLength);
  if (nResult != 0 && pWinSock->WSAGetLastError() == kWsaNotEnoughMemory && nLength > 0) {
    pAddress = ZeroedBuffer(static_cast<size_t>(nLength));
    if (pAddress)
      nResult = pWinSock->WSAStringToAddressW(wsText.data(), family, nullptr,
                                              reinterpret_cast<LPSOCKADDR>(pAddress.get()), &nLength);
  }
  // A result shorter than the family's structure is refused too, because the subnet comparison
  // later casts these bytes to sockaddr_in or sockaddr_in6 and reads the whole address.
  if (nResult != 0 || !pAddress || nLength < size) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Failed to convert %s to sockaddr struct. err=%d", wsIPAddress.c_str(),
                  pWinSock->WSAGetLastError());
    return nullptr;
  }
  return pAddress;
}

// The adapters of the family with their prefixes, or null.
std::unique_ptr<BYTE[]> AdapterList(ULONG family) {
  ULONG ulSize = kAdapterBufferSize;
  std::unique_ptr<BYTE[]> pList = ZeroedBuffer(ulSize);
  if (!pList) return nullptr;
  ULONG ulResult = ZuWinApi::g_pIPHelperApi->GetAdaptersAddresses(
      family, kAdapterFlags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(pList.get()), &ulSize);
  // On overflow the call has stored the needed size in ulSize, so one retry with that size
  // normally succeeds. If the list grows again in between, the second call fails as well and the
  // result is null.
  if (ulResult == ERROR_BUFFER_OVERFLOW && ulSize > 0) {
    pList = ZeroedBuffer(ulSize);
    if (!pList) return nullptr;
    ulResult = ZuWinApi::g_pIPHelperApi->GetAdaptersAddresses(
        family, kAdapterFlags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(pList.get()), &ulSize);
  }
  if (ulResult != ERROR_SUCCESS || ulSize == 0) return nullptr;
  return pList;
}

bool OnIPv4Subnet(const sockaddr_in& prefix, ULONG ulLength, const sockaddr_in& device) {
  // A prefix of length 0 has no bits to compare and would match every address, so it is excluded
  // here.
  if (ulLength == 0) return false;
  // The top ulLength bits are set: for 24, 0xFFFFFFFF >> 24 is 0xFF and its complement is
  // 0xFFFFFF00. Lengths from 32 up are handled apart, because shifting a 32-bit value by 32 is
  // undefined.
  const ULONG ulHostMask = ulLength >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> ulLength);
  // The mask in network byte order, most significant bit first.
  BYTE mask[4] = {static_cast<BYTE>(ulHostMask >> 24), static_cast<BYTE>(ulHostMask >> 16),
                  static_cast<BYTE>(ulHostMask >> 8), static_cast<BYTE>(ulHostMask)};
  const auto* pPrefix = reinterpret_cast<const BYTE*>(&prefix.sin_addr);
  const auto* pDevice = reinterpret_cast<const BYTE*>(&device.sin_addr);
  for (int i = 0; i < 4; ++i)
    if ((pPrefix[i] & mask[i]) != (pDevice[i] & mask[i])) return false;
  return true;
}

bool OnIPv6Subnet(const sockaddr_in6& prefix, ULONG ulLength, const sockaddr_in6& device) {
  if (ulLength == 0) return false;
  // A length beyond 128 would compare past the address.
  const ULONG ulBits = ulLength > 128 ? 128 : ulLength;
  const BYTE* pPrefix = prefix.sin6_addr.u.Byte;
  const BYTE* pDevice = device.sin6_addr.u.Byte;
  // Whole bytes are compared at once, then the remaining bits under a mask. A length of 61 gives 7
  // whole bytes and 5 bits.
  const ULONG ulWhole = ulBits / 8;
  if (std::memcmp(pPrefix, pDevice, ulWhole) != 0) return false;
  const ULONG ulRest = ulBits % 8;
  // Needed at length 128 in particular: ulWhole is then 16, and the comparison below would read
  // behind the last address byte.
  if (ulRest == 0) return true;
  // For 5 remaining bits 0xFF00 >> 5 is 0x7F8, and the cast keeps the low byte 0xF8, which has its
  // five highest bits set.
  const BYTE mask = static_cast<BYTE>(0xFF00u >> ulRest);
  return (pPrefix[ulWhole] & mask) == (pDevice[ulWhole] & mask);
}

// Whether the prefix contains the device address (prefixes of another family never do).
bool PrefixContains(const IP_ADAPTER_PREFIX& prefix, int family, const BYTE* pDevice) {
  const sockaddr* pAddress = prefix.Address.lpSockaddr;
  // The family is compared before any cast, since the prefix and the device address are then both
  // read as the same structure.
  if (!pAddress || pAddress->sa_family != family) return false;
  if (family == AF_INET) {
    if (prefix.Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in))) return false;
    return OnIPv4Subnet(*reinterpret_cast<const sockaddr_in*>(pAddress), prefix.PrefixLength,
                        *reinterpret_cast<const sockaddr_in*>(pDevice));
  }
  if (prefix.Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6))) return false;
  return OnIPv6Subnet(*reinterpret_cast<const sockaddr_in6*>(pAddress), prefix.PrefixLength,
                      *reinterpret_cast<const sockaddr_in6*>(pDevice));
}

bool FindSubnet(const IP_ADAPTER_ADDRESSES* pAdapters, int family, const BYTE* pDevice,
                const std::u16string& wsIPAddress) {
  for (const IP_ADAPTER_ADDRESSES* pAdapter = pAdapters; pAdapter; pAdapter = pAdapter->Next) {
    // Prefixes of an adapter that is not up are passed over, as the device cannot be reached
    // through it at the moment.
    if (pAdapter->OperStatus != IfOperStatusUp) continue;
    for (const IP_ADAPTER_PREFIX* pPrefix = pAdapter->FirstPrefix; pPrefix; pPrefix = pPrefix->Next) {
      if (!PrefixContains(*pPrefix, family, pDevice)) continue;
      if (family == AF_INET)
        ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Found %s on subnet\n", wsIPAddress.c_str());
      else
        ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Found IPv6 address %s on subnet\n", wsIPAddress.c_str());
      return true;
    }
  }
  return false;
}

// The address text of one resolved address, or empty (traced).
std::u16string AddressText(const addrinfo& entry) {
  WCHAR szText[kAddressTextSize] = {};
  DWORD dwLength = kAddressTextSize;
  if (ZuWinApi::g_pWinSockApi->WSAAddressToStringW(entry.ai_addr, static_cast<DWORD>(entry.ai_addrlen), nullptr,
                                                   szText, &dwLength) != 0) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"WSAAddressToString failed with %u\n",
                  ZuWinApi::g_pWinSockApi->WSAGetLastError());
    return std::u16string();
  }
  return szText;
}

bool IsDecimal(WCHAR c) { return iswdigit(c) != 0; }

// The dotted IPv4 tail after a ":": decimal digits and exactly three dots, each right after a digit.
bool IsDottedTail(const std::u16string& wsTail) {
  if (wsTail.empty()) return false;
  int nDots = 0;
  for (size_t i = 0; i < wsTail.size(); ++i) {
    // A dot needs a digit just before it, which rules out a leading dot and two dots in a row. The
    // size of the numbers is not looked at: this is a check of form.
    if (wsTail[i] == u'.') {
      if (i == 0 || !IsDecimal(wsTail[i - 1])) return false;
      ++nDots;
    } else if (!IsDecimal(wsTail[i])) {
      return false;
    }
  }
  return nDots == 3;
}

bool IsDecimalSuffix(const std::u16string& wsText, size_t nStart) {
  for (size_t i = nStart; i < wsText.size(); ++i)
    if (!IsDecimal(wsText[i])) return false;
  return true;
}

}  // namespace

bool CNetworkUtils::IsOnSubnet(const std::u16string& wsIPAddress) {
  ZU_LOG_BOOL_FUNCTION(u"ZuUtils::CNetworkUtils::IsOnSubnet");
  ZU_LOG(ZuLogging::kLogInfo, u"IPAddress: %s", wsIPAddress.c_str());
  ZuWinApi::IWinSockApi* pWinSock = ZuWinApi::g_pWinSockApi;
  WSADATA data;
  if (pWinSock->WSAStartup(kWinSock22, &data) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"Failed to start winsock with WSAStartup(2.2).  Returned %d",
           pWinSock->WSAGetLastError());
    return zuLog.Return(false);
  }
  // Text without the form of an IPv6 address is treated as IPv4; if it is not that either, the
  // conversion in DeviceAddress fails and the answer is false.
  const bool bIPv6 = IsIPv6Address(wsIPAddress);
  const int family = bIPv6 ? AF_INET6 : AF_INET;
  const int size = bIPv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
  bool bFound = false;
  // The device address is converted first, so a malformed text costs no adapter query. Both
  // buffers must outlive FindSubnet, which works on plain pointers into them.
  if (std::unique_ptr<BYTE[]> pDevice = DeviceAddress(wsIPAddress, family, size)) {
    if (std::unique_ptr<BYTE[]> pList = AdapterList(static_cast<ULONG>(family)))
      bFound = FindSubnet(reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(pList.get()), family, pDevice.get(),
                          wsIPAddress);
  }
  pWinSock->WSACleanup();
  return zuLog.Return(bFound);
}

void CNetworkUtils::GetIpAddrByHost(LPCWSTR pszHost, std::u16string& wsIPv4, std::vector<std::u16string>& ipv6) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CNetworkUtils::GetIpAddrByHost", u"pszHost = %s", pszHost ? pszHost : u"(null)");
  wsIPv4.clear();
  ipv6.clear();
  if (!pszHost || !*pszHost) return;
  ZuWinApi::IWinSockApi* pWinSock = ZuWinApi::g_pWinSockApi;
  WSADATA data;
  pWinSock->WSAStartup(kWinSock22, &data);
  char szHost[kAnsiHostSize] = {};
  // Zeroed hints leave the family unspecified, so one query can return IPv4 and IPv6 entries
  // together.
  ADDRINFOA hints{};
  ADDRINFOA* pResults = nullptr;
  // The length -1 converts the terminator too, so szHost is a complete C string on success. A
  // result of 0 means failure, including a name that is too long, and the resolver is then not
  // asked.
  if (ZuWinApi::g_pKernelApi->WideCharToMultiByte(CP_ACP, 0, pszHost, -1, szHost, kAnsiHostSize, nullptr,
                                                  nullptr) == 0) {
    ZU_LOG(ZuLogging::kLogError, u"host name does not fit %d bytes", kAnsiHostSize);
  } else if (pWinSock->getaddrinfo(szHost, nullptr, &hints, &pResults) == 0) {
    for (const ADDRINFOA* p = pResults; p; p = p->ai_next) {
      if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
      const std::u16string wsText = AddressText(*p);
      if (wsText.empty()) continue;
      if (p->ai_family == AF_INET)
        wsIPv4 = wsText;
      else
        ipv6.push_back(wsText);
    }
    // The list belongs to WinSock and is given back before WSACleanup, and only after a successful
    // query.
    pWinSock->freeaddrinfo(pResults);
  }
  pWinSock->WSACleanup();
}

void CNetworkUtils::GetDomainName(std::u16string& wsDomain, std::u16string& wsComputerName) {
  ZU_LOG_FUNCTION(u"ZuUtils::CNetworkUtils::GetDomainName");
  LPBYTE pBuffer = nullptr;
  // The null server name means the local computer, and level 100 determines that the buffer holds
  // a WKSTA_INFO_100. The API allocates it, so the names are copied out before it is freed.
  if (::NetWkstaGetInfo(nullptr, 100, &pBuffer) != NERR_Success || !pBuffer) return;
  const auto* pInfo = reinterpret_cast<const WKSTA_INFO_100*>(pBuffer);
  wsDomain = pInfo->wki100_langroup ? pInfo->wki100_langroup : u"";
  wsComputerName = pInfo->wki100_computername ? pInfo->wki100_computername : u"";
  ::NetApiBufferFree(pBuffer);
}

bool CNetworkUtils::SplitHostAndPort(const std::u16string& wsAddress, std::u16string& wsHost,
                                     std::u16string& wsPort) {
  // Whichever of ":" and "." comes first decides the form. In "printer.local:9100" the dot at 7
  // comes first, so the colon at 13 separates the host "printer.local" from the port "9100".
  const size_t nFirst = wsAddress.find_first_of(u":.");
  if (nFirst == std::u16string::npos) return false;
  if (wsAddress[nFirst] == u'.') {
    const size_t nColon = wsAddress.find(u':', nFirst + 1);
    // Without a colon nColon is npos, and substr then takes the whole text as the host.
    wsHost = wsAddress.substr(0, nColon);
    wsPort = nColon == std::u16string::npos ? std::u16string() : wsAddress.substr(nColon + 1);
    return true;
  }
  // Index 0 exists because a separator was found above. With a colon first and no opening bracket,
  // the text is taken whole as the host, since the colons of a bare IPv6 address cannot be told
  // from a port separator.
  if (wsAddress[0] != u'[') {
    wsHost = wsAddress;
    wsPort.clear();
    return true;
  }
  const size_t nClose = wsAddress.find(u']', nFirst + 1);
  if (nClose == std::u16string::npos) return false;
  // In "[fe80::1]:80" the bracket closes at 8, so seven characters from 1 on give "fe80::1", and
  // the port starts at 10, behind the colon.
  wsHost = wsAddress.substr(1, nClose - 1);
  const bool bPort = nClose + 1 < wsAddress.size() && wsAddress[nClose + 1] == u':';
  wsPort = bPort ? wsAddress.substr(nClose + 2) : std::u16string();
  return true;
}

bool CNetworkUtils::IsIPv6Address(const std::u16string& wsText) {
  if (wsText.empty()) return false;
  int nColons = 0;
  int nPairs = 0;
  for (size_t i = 0; i < wsText.size(); ++i) {
    const WCHAR c = wsText[i];
    if (IsHexDigit(c)) continue;
    if (c == u'/' || c == u'%') {
      // The suffix ends the scan but not the test: the colon counts below still decide, so "12/8"
      // is refused for having no colon.
      if (!IsDecimalSuffix(wsText, i + 1)) return false;
      break;
    }
    if (c != u':') return false;
    ++nColons;
    // Counts colons that directly follow another one. "fe80::1" has one such pair, while ":::" has
    // two and is refused at the end.
    if (i > 0 && wsText[i - 1] == u':') ++nPairs;
    if (nColons >= 2) {
      const size_t nNext = wsText.find_first_of(u":.", i + 1);
      if (nNext != std::u16string::npos && wsText[nNext] == u'.') return IsDottedTail(wsText.substr(i + 1));
    }
  }
  return nColons >= 2 && nColons <= 7 && nPairs <= 1;
}

bool CNetworkUtils::IsHexDigit(WCHAR c) {
  return iswdigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

}  // namespace ZuUtils
