#pragma once
// The Windows socket addresses of the layer's neutral addresses (Adapters.h), for the files of this folder that
// see the Windows structures.
#include <cstring>

#include "platform/net/Adapters.h"
#include "platform/net/WinSock.h"

namespace zu::net {

// Whether WSAStartup was called more often than WSACleanup in this process.
bool WinSockStarted();

inline USHORT SwapShort(std::uint16_t v) { return static_cast<USHORT>((v >> 8) | ((v & 0xFF) << 8)); }
inline ULONG SwapLong(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// 16 for IPv4, 28 for IPv6, 0 for any other family.
inline int SockaddrSize(int family) {
  return family == AF_INET ? static_cast<int>(sizeof(sockaddr_in))
                           : family == AF_INET6 ? static_cast<int>(sizeof(sockaddr_in6)) : 0;
}

// Writes SockaddrSize(address.family) bytes.
inline void WriteSockaddr(const IpAddress& address, void* pBuffer) {
  if (address.family == AF_INET) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = SwapShort(address.port);
    std::memcpy(&in.sin_addr, address.bytes.data(), 4);
    std::memcpy(pBuffer, &in, sizeof in);
    return;
  }
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = SwapShort(address.port);
  in6.sin6_flowinfo = SwapLong(address.flowInfo);
  std::memcpy(&in6.sin6_addr, address.bytes.data(), 16);
  in6.sin6_scope_id = address.scopeId;
  std::memcpy(pBuffer, &in6, sizeof in6);
}

// False for a family other than IPv4 and IPv6 or a length too short for it.
inline bool ReadSockaddr(const sockaddr* pAddress, size_t length, IpAddress& address) {
  if (!pAddress || length < sizeof(ADDRESS_FAMILY)) return false;
  const int family = pAddress->sa_family;
  const int size = SockaddrSize(family);
  if (size == 0 || length < static_cast<size_t>(size)) return false;
  address = IpAddress();
  address.family = family;
  if (family == AF_INET) {
    sockaddr_in in;
    std::memcpy(&in, pAddress, sizeof in);
    address.port = SwapShort(in.sin_port);
    std::memcpy(address.bytes.data(), &in.sin_addr, 4);
    return true;
  }
  sockaddr_in6 in6;
  std::memcpy(&in6, pAddress, sizeof in6);
  address.port = SwapShort(in6.sin6_port);
  address.flowInfo = SwapLong(in6.sin6_flowinfo);
  std::memcpy(address.bytes.data(), &in6.sin6_addr, 16);
  address.scopeId = in6.sin6_scope_id;
  return true;
}

}  // namespace zu::net
