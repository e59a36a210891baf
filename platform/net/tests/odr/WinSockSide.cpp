// The layer's WinSock structures beside the C library's (LinuxSide.cpp); linked with -flto -Wodr, which must not
// warn about them.
#include "platform/net/WinSock.h"

#include <cstdio>

int LinuxLoopbackPort(unsigned short port);

int main() {
  WSADATA data;
  if (WSAStartup(WINSOCK_VERSION, &data) != 0) return 1;
  sockaddr_in6 in6{};
  INT length = sizeof in6;
  WCHAR text[] = u"[::1]:8080";
  if (WSAStringToAddressW(text, AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&in6), &length) != 0) return 2;
  addrinfo* pList = nullptr;
  if (getaddrinfo("127.0.0.1", "80", nullptr, &pList) != 0 || !pList) return 3;
  const bool inet = pList->ai_family == AF_INET;
  freeaddrinfo(pList);
  WSACleanup();
  const int port = LinuxLoopbackPort(8080);
  std::printf("%d %d %d\n", in6.sin6_family, port, inet);
  return in6.sin6_family == AF_INET6 && port == 8080 && inet ? 0 : 4;
}
