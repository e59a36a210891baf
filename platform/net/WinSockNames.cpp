// WinSock start-up, name resolution and address texts over the C library's resolver (HostResolver.h). Host and
// service names arrive in the ANSI code page and go to the resolver as UTF-8.
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/net/Adapters.h"
#include "platform/net/HostResolver.h"
#include "platform/net/Sockaddr.h"
#include "platform/net/WinSock.h"

namespace {

using zu::net::SockaddrSize;

// The major version sits in the low byte and the minor in the high byte, so this is 2.2.
constexpr WORD kHighestVersion = 0x0202;

// Number of successful WSAStartup calls not yet undone by WSACleanup. It is shared by all threads,
// hence atomic; the name and socket functions refuse to work while it is 0.
std::atomic<int> g_nStartups{0};

// WinSock functions report failure as SOCKET_ERROR with the code as the thread's last error.
int Fail(int error) {
  WSASetLastError(error);
  return SOCKET_ERROR;
}


// A null text becomes an empty string, so a caller that must tell null from "" has to test the
// pointer itself, as getaddrinfo does.
std::string FromAnsi(PCSTR text) { return text ? zu::ToUtf8(zu::Cp1252ToUtf16(text)) : std::string(); }

// One entry of the list, its socket address and canonical name in the same block (freed by freeaddrinfo).
addrinfo* NewEntry(const zu::net::ResolvedAddress& result, int flags) {
  const size_t addrSize = static_cast<size_t>(SockaddrSize(result.address.family));
  const size_t nameSize = result.canonicalName.empty() ? 0 : result.canonicalName.size() + 1;
  // Rounds the end of the addrinfo up to a multiple of 8 so that the address behind it is aligned.
  // With the 48-byte addrinfo this stays 48; a 16-byte sockaddr_in then ends at 64, where the name
  // starts.
  const size_t addrOffset = (sizeof(addrinfo) + 7) & ~size_t{7};
  char* pBlock = new (std::nothrow) char[addrOffset + addrSize + nameSize];
  if (!pBlock) return nullptr;
  // The empty braces zero every member: ai_next stays null and ends the list until getaddrinfo
  // links another entry, and ai_canonname stays null when there is no name.
  auto* pEntry = new (pBlock) addrinfo{};
  pEntry->ai_flags = flags;
  pEntry->ai_family = result.address.family;
  pEntry->ai_socktype = result.socktype;
  pEntry->ai_protocol = result.protocol;
  pEntry->ai_addrlen = addrSize;
  zu::net::WriteSockaddr(result.address, pBlock + addrOffset);
  pEntry->ai_addr = reinterpret_cast<sockaddr*>(pBlock + addrOffset);
  if (nameSize) {
    // Characters need no alignment, so the name follows the address directly; nameSize already
    // counts the terminating zero.
    char* pName = pBlock + addrOffset + addrSize;
    std::memcpy(pName, result.canonicalName.c_str(), nameSize);
    pEntry->ai_canonname = pName;
  }
  return pEntry;
}

}  // namespace

bool zu::net::WinSockStarted() { return g_nStartups.load() > 0; }

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  const BYTE major = static_cast<BYTE>(wVersionRequested & 0xFF);
  const BYTE minor = static_cast<BYTE>(wVersionRequested >> 8);
  // Failures are returned as the code itself, not as SOCKET_ERROR with a last error, and leave the
  // start-up count alone.
  if (major == 0) return WSAVERNOTSUPPORTED;
  if (!lpWSAData) return WSAEFAULT;
  // A request for 2.3 (0x0302) or 3.0 (0x0003) is answered with 2.2, while 1.1 (0x0101) is echoed
  // unchanged.
  const bool above = major > 2 || (major == 2 && minor > 2);
  std::memset(lpWSAData, 0, sizeof(WSADATA));
  lpWSAData->wVersion = above ? kHighestVersion : wVersionRequested;
  lpWSAData->wHighVersion = kHighestVersion;
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  ++g_nStartups;
  return 0;
}

int WSACleanup() {
  int n = g_nStartups.load();
  // A failed exchange reloads n, so the test is repeated on the current count and it cannot drop
  // below 0. If two threads race on a count of 1, one takes it to 0 and the other sees 0 and
  // fails.
  while (n > 0 && !g_nStartups.compare_exchange_weak(n, n - 1)) {
  }
  // After a successful exchange n still holds the count from before the decrement, so it is at
  // least 1 here.
  if (n <= 0) return Fail(WSANOTINITIALISED);
  return 0;
}

INT getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult) {
  if (!ppResult) {
    WSASetLastError(WSAEINVAL);
    return WSAEINVAL;
  }
  *ppResult = nullptr;
  if (!zu::net::WinSockStarted()) {
    WSASetLastError(WSANOTINITIALISED);
    return WSANOTINITIALISED;
  }
  zu::net::ResolveHints hints;
  if (pHints) hints = {pHints->ai_flags, pHints->ai_family, pHints->ai_socktype, pHints->ai_protocol};
  const std::string node = FromAnsi(pNodeName);
  const std::string service = FromAnsi(pServiceName);
  std::vector<zu::net::ResolvedAddress> results;
  // An absent node or service is passed on as null rather than as the empty string FromAnsi made
  // of it.
  int error = zu::net::Resolve(pNodeName ? node.c_str() : nullptr, pServiceName ? service.c_str() : nullptr,
                               pHints ? &hints : nullptr, results);
  addrinfo* pHead = nullptr;
  // Points at the link to fill next: first pHead, then the ai_next of the entry just added, which
  // keeps the resolver's order.
  addrinfo** ppNext = &pHead;
  for (size_t i = 0; error == 0 && i < results.size(); ++i) {
    *ppNext = NewEntry(results[i], hints.flags);
    // Setting error ends the loop; the entries built so far are freed below.
    if (!*ppNext) error = static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
    else ppNext = &(*ppNext)->ai_next;
  }
  if (error != 0) {
    // pHead is null when the resolver itself failed, and freeing null does nothing. The caller's
    // result pointer stays null on every failure.
    freeaddrinfo(pHead);
    WSASetLastError(error);
    return error;
  }
  *ppResult = pHead;
  WSASetLastError(0);
  return 0;
}

void freeaddrinfo(PADDRINFOA pAddrInfo) {
  while (pAddrInfo) {
    addrinfo* pNext = pAddrInfo->ai_next;
    // NewEntry built the entry inside a char array, so it is destroyed by hand and the block
    // released as that array; address and name go with it.
    pAddrInfo->~addrinfo();
    delete[] reinterpret_cast<char*>(pAddrInfo);
    pAddrInfo = pNext;
  }
}

INT WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW, LPSOCKADDR lpAddress,
                        LPINT lpAddressLength) {
  if (!zu::net::WinSockStarted()) return Fail(WSANOTINITIALISED);
  if (!lpAddressLength) return Fail(WSAEFAULT);
  const int size = SockaddrSize(AddressFamily);
  zu::net::IpAddress address;
  // The text is judged before the buffer, so a bad text gives WSAEINVAL even when the buffer is
  // too short as well.
  if (!AddressString || size == 0 ||
      !zu::net::ParseIpAddress(zu::ToUtf8(AddressString), AddressFamily, address))
    return Fail(WSAEINVAL);
  // A null lpAddress also serves as a query for the size needed.
  if (!lpAddress || *lpAddressLength < size) {
    *lpAddressLength = size;
    return Fail(WSAEFAULT);
  }
  zu::net::WriteSockaddr(address, lpAddress);
  *lpAddressLength = size;
  return 0;
}

INT WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW,
                        LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength) {
  if (!zu::net::WinSockStarted()) return Fail(WSANOTINITIALISED);
  if (!lpsaAddress || !lpdwAddressStringLength) return Fail(WSAEFAULT);
  zu::net::IpAddress address;
  // The family field must be present before the address can be examined: a length of 1 ends here
  // with WSAEFAULT, while a longer one that cannot be read as an address gives WSAEINVAL.
  if (dwAddressLength < sizeof(ADDRESS_FAMILY)) return Fail(WSAEFAULT);
  if (!zu::net::ReadSockaddr(lpsaAddress, dwAddressLength, address)) return Fail(WSAEINVAL);
  const std::u16string text = zu::ToUtf16(zu::net::FormatIpAddress(address));
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!lpszAddressString || *lpdwAddressStringLength < needed) {
    *lpdwAddressStringLength = needed;
    return Fail(WSAEFAULT);
  }
  std::memcpy(lpszAddressString, text.c_str(), needed * sizeof(WCHAR));
  *lpdwAddressStringLength = needed;
  return 0;
}
