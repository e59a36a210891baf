// The C library's socket structures in a program that also holds the layer's WinSock ones.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

int LinuxLoopbackPort(unsigned short port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in6_addr any6 = in6addr_any;
  sockaddr_in6 in6{};
  std::memcpy(&in6.sin6_addr, &any6, sizeof any6);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  sockaddr_storage storage{};
  std::memcpy(&storage, &in, sizeof in);
  linger l{};
  return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port) + hints.ai_family - AF_INET + l.l_onoff +
         in6.sin6_port;
}
