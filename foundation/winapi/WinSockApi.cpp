/*
 * Implements the WinSock wrapper as one constant-initialised object with a pointer to it. A call
 * through g_pWinSockApi lands in a CWinSockApi method, which hands its arguments over and returns
 * the result untouched. Nothing here starts WinSock on demand: a successful WSAStartup has to come
 * before the socket calls, and WSACleanup balances it. After a failure the reason is still there
 * for WSAGetLastError, since the methods do nothing after the forwarded call.
 */
#include "foundation/winapi/WinSockApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

// The union wrapper keeps this object's destructor from running, so static destructors elsewhere
// can still close their sockets through it.
constinit detail::StaticInstance<CWinSockApi> s_instance;

}  // namespace

// Constant-initialised like the object, so code in static constructors finds it already set.
constinit IWinSockApi* g_pWinSockApi = &s_instance.object;

int CWinSockApi::WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  // Returns the error code directly. WSAGetLastError is no substitute here, because WinSock may
  // not be loaded when this fails.
  return ::WSAStartup(wVersionRequested, lpWSAData);
}
INT CWinSockApi::WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                                     LPSOCKADDR lpAddress, LPINT lpAddressLength) {
  return ::WSAStringToAddressW(AddressString, AddressFamily, lpProtocolInfo, lpAddress, lpAddressLength);
}
int CWinSockApi::WSACleanup() {
  return ::WSACleanup();
}
SOCKET CWinSockApi::WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW lpProtocolInfo, GROUP g,
                               DWORD dwFlags) {
  return ::WSASocketW(af, type, protocol, lpProtocolInfo, g, dwFlags);
}
int CWinSockApi::setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  // The qualified name matters for the lower-case functions too: a bare setsockopt would call this
  // method again.
  return ::setsockopt(s, level, optname, optval, optlen);
}
WSAEVENT CWinSockApi::WSACreateEvent() {
  return ::WSACreateEvent();
}
int CWinSockApi::WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents) {
  return ::WSAEventSelect(s, hEventObject, lNetworkEvents);
}
int CWinSockApi::WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF lpCallerData, LPWSABUF lpCalleeData,
                            LPQOS lpSQOS, LPQOS lpGQOS) {
  return ::WSAConnect(s, name, namelen, lpCallerData, lpCalleeData, lpSQOS, lpGQOS);
}
int CWinSockApi::WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents) {
  return ::WSAEnumNetworkEvents(s, hEventObject, lpNetworkEvents);
}
BOOL CWinSockApi::WSAResetEvent(WSAEVENT hEvent) {
  return ::WSAResetEvent(hEvent);
}
int CWinSockApi::shutdown(SOCKET s, int how) {
  // Ends sending, receiving or both, but leaves the descriptor open; closesocket is still needed.
  return ::shutdown(s, how);
}
int CWinSockApi::closesocket(SOCKET s) {
  return ::closesocket(s);
}
BOOL CWinSockApi::WSACloseEvent(WSAEVENT hEvent) {
  return ::WSACloseEvent(hEvent);
}
int CWinSockApi::WSADuplicateSocketW(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOW lpProtocolInfo) {
  return ::WSADuplicateSocketW(s, dwProcessId, lpProtocolInfo);
}
int CWinSockApi::bind(SOCKET s, const sockaddr* name, int namelen) {
  return ::bind(s, name, namelen);
}
int CWinSockApi::listen(SOCKET s, int backlog) {
  return ::listen(s, backlog);
}
SOCKET CWinSockApi::accept(SOCKET s, sockaddr* addr, int* addrlen) {
  return ::accept(s, addr, addrlen);
}
int CWinSockApi::recv(SOCKET s, char* buf, int len, int flags) {
  return ::recv(s, buf, len, flags);
}
int CWinSockApi::send(SOCKET s, const char* buf, int len, int flags) {
  return ::send(s, buf, len, flags);
}
INT CWinSockApi::getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult) {
  // Also returns its error code directly, with 0 for success.
  return ::getaddrinfo(pNodeName, pServiceName, pHints, ppResult);
}
void CWinSockApi::freeaddrinfo(PADDRINFOA pAddrInfo) {
  ::freeaddrinfo(pAddrInfo);
}
INT CWinSockApi::WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength,
                                     LPWSAPROTOCOL_INFOW lpProtocolInfo, LPWSTR lpszAddressString,
                                     LPDWORD lpdwAddressStringLength) {
  return ::WSAAddressToStringW(lpsaAddress, dwAddressLength, lpProtocolInfo, lpszAddressString,
                               lpdwAddressStringLength);
}
int CWinSockApi::WSAGetLastError() {
  // Reads the calling thread's error, so ask straight after the failing call and on the same
  // thread.
  return ::WSAGetLastError();
}

}  // namespace ZuWinApi
