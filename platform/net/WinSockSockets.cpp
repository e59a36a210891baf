// WinSock sockets and their events over the socket objects of SocketObject.h. A SOCKET is a handle of the
// layer's table, so ReadFile, WriteFile, CancelIo and GetOverlappedResult work on it as on Windows; the WSA events
// are manual-reset events of the kernel family.
#include "platform/base/NotBuilt.h"
#include "platform/kernel/Sync.h"
#include "platform/net/Sockaddr.h"
#include "platform/net/SocketObject.h"
#include "platform/net/WinSock.h"

namespace {

using zu::net::SocketObject;

int Fail(int error) {
  WSASetLastError(error);
  return SOCKET_ERROR;
}

// Turns the 0-or-error result of the SocketObject methods into the WinSock convention. On success
// the last error is left as it was.
int Result(int error) { return error ? Fail(error) : 0; }

// The socket behind s, or null with the WinSock error set (WSANOTINITIALISED before start-up, WSAENOTSOCK).
std::shared_ptr<SocketObject> Socket(SOCKET s) {
  // Start-up is tested first, so a bad handle before WSAStartup reports WSANOTINITIALISED, not
  // WSAENOTSOCK. The returned pointer shares ownership, so the object outlives the call even if
  // another thread closes the handle meanwhile.
  if (!zu::net::WinSockStarted()) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  auto socket = zu::net::LookupSocket(s);
  if (!socket) WSASetLastError(WSAENOTSOCK);
  return socket;
}

// The sign is tested before the cast; a length of -1 would otherwise become a huge size_t and pass
// for a large buffer.
bool ReadAddress(const sockaddr* name, int length, zu::net::IpAddress& address) {
  return length > 0 && zu::net::ReadSockaddr(name, static_cast<size_t>(length), address);
}

// Writes the address into a caller's buffer of *length bytes; WSAEFAULT when it does not fit.
int WriteAddress(const zu::net::IpAddress& address, sockaddr* name, int* length) {
  // With either pointer null nothing is written and the call counts as a success, because accept's
  // address is optional.
  if (!name || !length) return 0;
  const int size = zu::net::SockaddrSize(address.family);
  if (*length < size) return WSAEFAULT;
  zu::net::WriteSockaddr(address, name);
  *length = size;
  return 0;
}

// The handle value itself is the SOCKET. The table takes over the reference passed in, which keeps
// the socket alive between calls.
SOCKET Insert(std::shared_ptr<SocketObject> socket) {
  HANDLE h = zu::kernel::InsertHandle(std::move(socket));
  if (!h) {
    WSASetLastError(WSAENOBUFS);
    return INVALID_SOCKET;
  }
  return reinterpret_cast<SOCKET>(h);
}

}  // namespace

// WinSock errors share the thread's last error with the rest of the Windows functions, so a later
// call that sets it replaces the WinSock code.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW lpProtocolInfo, GROUP, DWORD) {
  if (!zu::net::WinSockStarted()) {
    WSASetLastError(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  // A protocol description, when given, overrides all three arguments.
  if (lpProtocolInfo) {
    af = lpProtocolInfo->iAddressFamily;
    type = lpProtocolInfo->iSocketType;
    protocol = lpProtocolInfo->iProtocol;
  }
  int error = 0;
  auto socket = SocketObject::Create(af, type, protocol, error);
  if (!socket) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return Insert(std::move(socket));
}

// Handing a socket to another process is not built (nothing here uses it).
int WSADuplicateSocketW(SOCKET, DWORD, LPWSAPROTOCOL_INFOW) {
  return zu::NotBuilt(zu::trace::Channel::Net, __func__, SOCKET_ERROR);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  auto socket = Socket(s);
  // When the lookup fails, Socket has already set the last error, so only SOCKET_ERROR is left to
  // return.
  return socket ? Result(socket->SetOption(level, optname, optval, optlen)) : SOCKET_ERROR;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  zu::net::IpAddress address;
  if (!ReadAddress(name, namelen, address)) return Fail(WSAEFAULT);
  return Result(socket->Bind(address));
}

int listen(SOCKET s, int backlog) {
  auto socket = Socket(s);
  // SOMAXCONN (0x7FFFFFFF) is a request for the largest reasonable queue rather than a real
  // length, so 4096 stands in for it; other values pass unchanged.
  return socket ? Result(socket->Listen(backlog == SOMAXCONN ? 4096 : backlog)) : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  auto socket = Socket(s);
  if (!socket) return INVALID_SOCKET;
  std::shared_ptr<SocketObject> accepted;
  zu::net::IpAddress peer;
  // The peer's address is always fetched; WriteAddress then decides whether the caller wanted it.
  if (int error = socket->Accept(accepted, &peer)) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  if (int error = WriteAddress(peer, addr, addrlen)) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return Insert(std::move(accepted));
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  // Null must be refused here because WriteAddress would take it as an address nobody asked for
  // and report success.
  if (!name || !namelen) return Fail(WSAEFAULT);
  zu::net::IpAddress address;
  if (int error = socket->LocalAddress(address)) return Fail(error);
  return Result(WriteAddress(address, name, namelen));
}

// Caller and callee data and the qualities of service are not supported by TCP/IP on Windows either; they are
// ignored.
int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF, LPWSABUF, LPQOS, LPQOS) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  zu::net::IpAddress address;
  if (!ReadAddress(name, namelen, address)) return Fail(WSAEFAULT);
  // After WSAEventSelect the socket is non-blocking, so SOCKET_ERROR with WSAEWOULDBLOCK means
  // that the connect is under way; its outcome arrives as FD_CONNECT.
  return Result(socket->Connect(address));
}

int recv(SOCKET s, char* buf, int len, int flags) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  // A null buffer is accepted only together with a length of 0.
  if (!buf && len) return Fail(WSAEFAULT);
  int received = 0;
  if (int error = socket->Receive(buf, len, flags, received)) return Fail(error);
  // On a stream socket, 0 for a non-empty buffer means that the peer has closed its side.
  return received;
}

int send(SOCKET s, const char* buf, int len, int flags) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  if (!buf && len) return Fail(WSAEFAULT);
  int sent = 0;
  if (int error = socket->Send(buf, len, flags, sent)) return Fail(error);
  return sent;
}

int shutdown(SOCKET s, int how) {
  auto socket = Socket(s);
  return socket ? Result(socket->Shutdown(how)) : SOCKET_ERROR;
}

int closesocket(SOCKET s) {
  if (!zu::net::WinSockStarted()) return Fail(WSANOTINITIALISED);
  auto object = zu::kernel::LookupHandleAs<SocketObject>(reinterpret_cast<HANDLE>(s));
  if (!object) return Fail(WSAENOTSOCK);
  // Closing comes before the handle is removed: other threads may still hold references to the
  // object, so dropping the handle alone need not end its transfers. CloseNow ends them at once
  // with ERROR_OPERATION_ABORTED.
  object->CloseNow();
  zu::kernel::RemoveHandle(reinterpret_cast<HANDLE>(s));
  return 0;
}

WSAEVENT WSACreateEvent() {
  // TRUE makes it a manual-reset event and FALSE leaves it unset. Once set it stays set, through
  // any number of waits, until WSAResetEvent or WSAEnumNetworkEvents resets it.
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!h) return WSA_INVALID_EVENT;
  return h;
}

BOOL WSAResetEvent(WSAEVENT hEvent) { return ResetEvent(hEvent); }
BOOL WSACloseEvent(WSAEVENT hEvent) { return CloseHandle(hEvent); }

int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  // A mask needs an event to signal. Mask 0 with a null event is valid and ends the selection.
  if (lNetworkEvents && !hEventObject) return Fail(WSAEINVAL);
  return Result(socket->EventSelect(hEventObject, lNetworkEvents));
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents) {
  auto socket = Socket(s);
  if (!socket) return SOCKET_ERROR;
  if (!lpNetworkEvents) return Fail(WSAEFAULT);
  LONG events = 0;
  // The error codes go straight into the caller's array, whose FD_MAX_EVENTS (10) entries match
  // what the method fills. An entry is found by the event's bit number, so a connect error is at
  // FD_CONNECT_BIT, 4. The call also clears the recorded events, so each is reported once.
  if (int error = socket->EnumNetworkEvents(hEventObject, events, lpNetworkEvents->iErrorCode)) return Fail(error);
  lpNetworkEvents->lNetworkEvents = events;
  return 0;
}
