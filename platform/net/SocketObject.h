#pragma once
// The kernel object behind a SOCKET: a TCP or UDP socket of Linux, always non-blocking underneath, with the
// Windows behaviour the WinSock functions and the file functions (ReadFile, WriteFile, CancelIo,
// GetOverlappedResult) expect of it:
//  - an overlapped ReadFile takes what has arrived; with nothing there it pends (ERROR_IO_PENDING) until bytes
//    arrive, the peer closes (0 bytes, as Windows completes it) or CancelIo ends it with 995;
//  - after the peer's close a read completes at once with 0 bytes;
//  - an overlapped WriteFile completes when every byte is in the send buffer;
//  - WSAEventSelect's events are recorded and set the WSA event: FD_CONNECT when a connect ends (with its error),
//    FD_CLOSE when the peer's close arrives (bytes sent before it may still be unread, as on Windows), FD_READ,
//    FD_WRITE and FD_ACCEPT.
// One process-wide thread watches the sockets that wait for something (poll over their descriptors).
//
// Neutral types only (Windows values: families 2 and 23, WinSock error numbers): this header is seen by the
// WinSock side and by the Linux side of the folder.
#include <memory>
#include <mutex>

#include "platform/file/FileIo.h"
#include "platform/kernel/Handle.h"
#include "platform/net/Adapters.h"

namespace zu::net {

class SocketObject : public kernel::KernelObject, public file::IoObject {
 public:
  // A new socket, or null with the WinSock error set in wsaError.
  static std::shared_ptr<SocketObject> Create(int family, int type, int protocol, int& wsaError);
  ~SocketObject() override;

  int FileDescriptor() override;
  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override;
  DWORD FileType() override { return FILE_TYPE_PIPE; }
  BOOL Cancel(OVERLAPPED* ov) override;

  // Each returns 0 or the WinSock error.
  int Connect(const IpAddress& address);  // non-blocking after EventSelect: WSAEWOULDBLOCK, then FD_CONNECT
  int Bind(const IpAddress& address);
  int Listen(int backlog);
  int Accept(std::shared_ptr<SocketObject>& accepted, IpAddress* peer);
  int SetOption(int level, int name, const void* value, int length);
  int Receive(void* buffer, int size, int flags, int& received);
  int Send(const void* buffer, int size, int flags, int& sent);
  int Shutdown(int how);
  int LocalAddress(IpAddress& address);
  // Records the events of the mask on the event (null with mask 0 ends the selection); puts the socket into
  // non-blocking mode, as on Windows.
  int EventSelect(HANDLE event, LONG mask);
  // The events recorded since the last call and their error codes (10 entries); clears them and, when given,
  // resets the event.
  int EnumNetworkEvents(HANDLE event, LONG& events, int* errorCodes);
  // Closes the descriptor; transfers in flight end with ERROR_OPERATION_ABORTED.
  void CloseNow();

  struct State;

 private:
  explicit SocketObject(int fd, int family);
  std::shared_ptr<State> m_state;
};

// The socket object of a SOCKET value, or null.
std::shared_ptr<SocketObject> LookupSocket(UINT_PTR socket);

}  // namespace zu::net
