/*
 * Declares the WinSock calls as an interface and a forwarding class without data members, reached
 * through g_pWinSockApi. Use runs from WSAStartup through sockets and events to WSACleanup. For
 * event-driven work, an event from WSACreateEvent is tied to a socket by WSAEventSelect, and after
 * a wait WSAEnumNetworkEvents tells what happened. Sockets end with closesocket and events with
 * WSACloseEvent.
 */
#pragma once
// The WinSock wrapper: start-up, sockets, network events, names and address texts.
#include "platform/net/WinSock.h"

namespace ZuWinApi {

class IWinSockApi {
 public:
  virtual int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) = 0;
  virtual INT WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                                  LPSOCKADDR lpAddress, LPINT lpAddressLength) = 0;
  // Startups are counted: after two successful WSAStartup calls, the first cleanup leaves WinSock
  // running and the second ends it.
  virtual int WSACleanup() = 0;
  // Failure is INVALID_SOCKET. SOCKET is unsigned, so a test for a negative value would never be
  // true.
  virtual SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW lpProtocolInfo, GROUP g,
                            DWORD dwFlags) = 0;
  virtual int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) = 0;
  virtual WSAEVENT WSACreateEvent() = 0;
  // Also switches the socket to non-blocking mode, so later calls on it can fail with
  // WSAEWOULDBLOCK, which means not yet rather than broken.
  virtual int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents) = 0;
  virtual int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF lpCallerData, LPWSABUF lpCalleeData,
                         LPQOS lpSQOS, LPQOS lpGQOS) = 0;
  // Given the event as well, it clears the recorded network events and resets the event in one
  // step, so that nothing is lost in between.
  virtual int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents) = 0;
  virtual BOOL WSAResetEvent(WSAEVENT hEvent) = 0;
  virtual int shutdown(SOCKET s, int how) = 0;
  virtual int closesocket(SOCKET s) = 0;
  virtual BOOL WSACloseEvent(WSAEVENT hEvent) = 0;
  // Fills lpProtocolInfo for the process dwProcessId, which passes it to WSASocketW to get its own
  // descriptor. The connection stays up until both descriptors are closed.
  virtual int WSADuplicateSocketW(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOW lpProtocolInfo) = 0;
  virtual int bind(SOCKET s, const sockaddr* name, int namelen) = 0;
  virtual int listen(SOCKET s, int backlog) = 0;
  // Returns a new socket that has to be closed separately; the listening one goes on listening.
  virtual SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) = 0;
  // On a stream socket, 0 means that the peer has finished sending (or that len was 0), and
  // SOCKET_ERROR means failure. Fewer than len bytes is a normal result.
  virtual int recv(SOCKET s, char* buf, int len, int flags) = 0;
  // May take fewer bytes than offered: if 600 of 1000 are accepted, the caller has to send the
  // remaining 400.
  virtual int send(SOCKET s, const char* buf, int len, int flags) = 0;
  // The result is a linked list allocated by the library, to be released as a whole with
  // freeaddrinfo.
  virtual INT getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult) = 0;
  virtual void freeaddrinfo(PADDRINFOA pAddrInfo) = 0;
  // The length goes in as the buffer's size and comes back as the length used, in characters
  // including the terminating null.
  virtual INT WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                                  LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength) = 0;
  virtual int WSAGetLastError() = 0;
  virtual ~IWinSockApi() = default;
};

// Forwards every operation to the layer.
class CWinSockApi : public IWinSockApi {
 public:
  // Needed for the constinit instance in the source file, which must not run code at start-up.
  constexpr CWinSockApi() = default;

  int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) override;
  INT WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                          LPSOCKADDR lpAddress, LPINT lpAddressLength) override;
  int WSACleanup() override;
  SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW lpProtocolInfo, GROUP g,
                    DWORD dwFlags) override;
  int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) override;
  WSAEVENT WSACreateEvent() override;
  int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents) override;
  int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF lpCallerData, LPWSABUF lpCalleeData,
                 LPQOS lpSQOS, LPQOS lpGQOS) override;
  int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents) override;
  BOOL WSAResetEvent(WSAEVENT hEvent) override;
  int shutdown(SOCKET s, int how) override;
  int closesocket(SOCKET s) override;
  BOOL WSACloseEvent(WSAEVENT hEvent) override;
  int WSADuplicateSocketW(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOW lpProtocolInfo) override;
  int bind(SOCKET s, const sockaddr* name, int namelen) override;
  int listen(SOCKET s, int backlog) override;
  SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) override;
  int recv(SOCKET s, char* buf, int len, int flags) override;
  int send(SOCKET s, const char* buf, int len, int flags) override;
  INT getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult) override;
  void freeaddrinfo(PADDRINFOA pAddrInfo) override;
  INT WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                          LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength) override;
  int WSAGetLastError() override;
};

extern IWinSockApi* g_pWinSockApi;

}  // namespace ZuWinApi
