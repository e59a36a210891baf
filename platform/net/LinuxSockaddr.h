#pragma once
// The Linux socket addresses of the layer's neutral addresses (Adapters.h), for the files of this folder that see
// the Linux socket headers (never together with WinSock.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/net/Adapters.h"

namespace zu::net {

inline bool FromSockaddr(const sockaddr* sa, IpAddress& address) {
  address = IpAddress();
  if (!sa) return false;
  if (sa->sa_family == AF_INET) {
    sockaddr_in in;
    std::memcpy(&in, sa, sizeof in);
    address.family = kFamilyInet;
    std::memcpy(address.bytes.data(), &in.sin_addr, 4);
    address.port = ntohs(in.sin_port);
    return true;
  }
  if (sa->sa_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, sa, sizeof in6);
    address.family = kFamilyInet6;
    std::memcpy(address.bytes.data(), &in6.sin6_addr, 16);
    address.port = ntohs(in6.sin6_port);
    address.scopeId = in6.sin6_scope_id;
    address.flowInfo = ntohl(in6.sin6_flowinfo);
    return true;
  }
  return false;
}

// The length written, 0 for a family other than IPv4 and IPv6.
inline socklen_t ToSockaddr(const IpAddress& address, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  if (address.family == kFamilyInet) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, address.bytes.data(), 4);
    std::memcpy(&storage, &in, sizeof in);
    return sizeof in;
  }
  if (address.family == kFamilyInet6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port);
    in6.sin6_flowinfo = htonl(address.flowInfo);
    std::memcpy(&in6.sin6_addr, address.bytes.data(), 16);
    in6.sin6_scope_id = address.scopeId;
    std::memcpy(&storage, &in6, sizeof in6);
    return sizeof in6;
  }
  return 0;
}

}  // namespace zu::net
