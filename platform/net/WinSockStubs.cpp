// The sockets of WinSock before the socket layer exists: each call fails as an unbuilt entry does. The
// last-error pair is real (it is the thread's last error on Windows too); start-up, names and address texts are
// WinSockNames.cpp.
#include "platform/net/WinSock.h"

namespace {

template <class T>
T NotBuilt(T failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}

int SocketError() {
  return NotBuilt(SOCKET_ERROR);
}

}  // namespace

int WSAGetLastError() {
  return static_cast<int>(GetLastError());
}
void WSASetLastError(int iError) {
  SetLastError(static_cast<DWORD>(iError));
}

SOCKET WSASocketW(int, int, int, LPWSAPROTOCOL_INFOW, GROUP, DWORD) {
  return NotBuilt(INVALID_SOCKET);
}
int WSADuplicateSocketW(SOCKET, DWORD, LPWSAPROTOCOL_INFOW) {
  return SocketError();
}
int setsockopt(SOCKET, int, int, const char*, int) {
  return SocketError();
}
int bind(SOCKET, const sockaddr*, int) {
  return SocketError();
}
int listen(SOCKET, int) {
  return SocketError();
}
SOCKET accept(SOCKET, sockaddr*, int*) {
  return NotBuilt(INVALID_SOCKET);
}
int WSAConnect(SOCKET, const sockaddr*, int, LPWSABUF, LPWSABUF, LPQOS, LPQOS) {
  return SocketError();
}
int recv(SOCKET, char*, int, int) {
  return SocketError();
}
int send(SOCKET, const char*, int, int) {
  return SocketError();
}
int shutdown(SOCKET, int) {
  return SocketError();
}
int closesocket(SOCKET) {
  return SocketError();
}

WSAEVENT WSACreateEvent() {
  return NotBuilt(WSA_INVALID_EVENT);
}
BOOL WSAResetEvent(WSAEVENT) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL WSACloseEvent(WSAEVENT) {
  return NotBuilt<BOOL>(FALSE);
}
int WSAEventSelect(SOCKET, WSAEVENT, LONG) {
  return SocketError();
}
int WSAEnumNetworkEvents(SOCKET, WSAEVENT, LPWSANETWORKEVENTS) {
  return SocketError();
}
