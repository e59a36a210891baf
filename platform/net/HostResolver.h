#pragma once
// The Linux side of name resolution and of the workstation's names, for the WinSock and network-management
// functions. Windows values only (families 2 and 23, AI_* flags and error numbers of WinSock), no socket header.
#include <string>
#include <vector>

#include "platform/net/Adapters.h"

namespace zu::net {

struct ResolveHints {
  int flags = 0;  // Windows AI_* bits
  int family = 0;
  int socktype = 0;
  int protocol = 0;
};

struct ResolvedAddress {
  int socktype = 0;
  int protocol = 0;
  IpAddress address;
  std::string canonicalName;  // the first entry's, with AI_CANONNAME
};

// getaddrinfo of the C library. The WinSock error (0 on success, 11001 for an unknown name …). Without a socket
// type and protocol each address is reported once with type and protocol 0, as Windows does (the C library
// lists it once per socket type).
int Resolve(const char* node, const char* service, const ResolveHints* hints, std::vector<ResolvedAddress>& results);

// The system's NIS domain name; empty when it has none ("(none)").
std::string SystemDomainName();

}  // namespace zu::net
