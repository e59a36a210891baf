// The Linux side of sockets (SocketObject.h): the descriptors, their overlapped transfers and network events,
// and the one thread that watches the descriptors that wait for something. This file sees only Linux socket
// headers.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/net/LinuxSockaddr.h"
#include "platform/net/SocketObject.h"

namespace zu::net {
namespace {

// WinSock's numbers (WinSock.h cannot be included beside the Linux headers).
constexpr int kWsaEintr = 10004;
constexpr int kWsaEbadf = 10009;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEinprogress = 10036;
constexpr int kWsaEalready = 10037;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaEprotonosupport = 10043;
constexpr int kWsaEsocktnosupport = 10044;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEisconn = 10056;
constexpr int kWsaEnotconn = 10057;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;
constexpr int kWsaEconnrefused = 10061;
constexpr int kWsaEhostunreach = 10065;

// These are the Windows option numbers, which differ from the Linux ones of the same meaning, so
// SetOption translates each of them and never passes a caller's number on.
constexpr int kWinSolSocket = 0xFFFF;
constexpr int kWinSoReuseAddr = 0x0004;
constexpr int kWinSoKeepAlive = 0x0008;
constexpr int kWinSoLinger = 0x0080;
constexpr int kWinSoSndBuf = 0x1001;
constexpr int kWinSoRcvBuf = 0x1002;
constexpr int kWinIpprotoTcp = 6;
constexpr int kWinTcpNoDelay = 0x0001;
constexpr int kWinMsgPeek = 0x2;

constexpr int kConnectWait = 20;          // ms
constexpr int kVirtualConnectWait = 5000;  // ms

// Each number is a bit position in mask and recorded and also the index into codes: kFdConnect = 4
// means bit 0x10 and codes[4].
constexpr int kFdRead = 0, kFdWrite = 1, kFdAccept = 3, kFdConnect = 4, kFdClose = 5;
constexpr int kEventCount = 10;

// Win32 errors of failed transfers (what ReadFile/WriteFile report on a Windows socket).
constexpr DWORD kErrorNetnameDeleted = 64;
constexpr DWORD kErrorUnexpNetErr = 59;
constexpr DWORD kErrorConnectionAborted = 1236;

// errno to WinSock, for this family only.
int WsaFromErrno(int err) {
  // Several Linux errors share one WinSock code, and an errno without a case becomes kWsaEinval.
  // EAGAIN also covers EWOULDBLOCK, which is the same number on Linux.
  switch (err) {
    case 0: return 0;
    case EINTR: return kWsaEintr;
    case EBADF: return kWsaEbadf;
    case EACCES: case EPERM: return kWsaEacces;
    case EFAULT: return kWsaEfault;
    case EINVAL: return kWsaEinval;
    case EMFILE: case ENFILE: return kWsaEmfile;
    case EAGAIN: return kWsaEwouldblock;
    case EINPROGRESS: return kWsaEinprogress;
    case EALREADY: return kWsaEalready;
    case ENOTSOCK: return kWsaEnotsock;
    case EMSGSIZE: return kWsaEmsgsize;
    case ENOPROTOOPT: return kWsaEnoprotoopt;
    case EPROTONOSUPPORT: return kWsaEprotonosupport;
    case ESOCKTNOSUPPORT: return kWsaEsocktnosupport;
    case EOPNOTSUPP: return kWsaEopnotsupp;
    case EAFNOSUPPORT: return kWsaEafnosupport;
    case EADDRINUSE: return kWsaEaddrinuse;
    case EADDRNOTAVAIL: return kWsaEaddrnotavail;
    case ENETDOWN: return kWsaEnetdown;
    case ENETUNREACH: return kWsaEnetunreach;
    case ECONNABORTED: return kWsaEconnaborted;
    case ECONNRESET: case EPIPE: return kWsaEconnreset;
    case ENOBUFS: case ENOMEM: return kWsaEnobufs;
    case EISCONN: return kWsaEisconn;
    case ENOTCONN: return kWsaEnotconn;
    case ESHUTDOWN: return kWsaEshutdown;
    case ETIMEDOUT: return kWsaEtimedout;
    case ECONNREFUSED: return kWsaEconnrefused;
    case EHOSTUNREACH: case EHOSTDOWN: return kWsaEhostunreach;
    default: return kWsaEinval;
  }
}

// Read, Write and the queued transfers report through SetLastError or the OVERLAPPED, so they need
// Win32 errors here instead of the WinSock codes that Connect, Send and Receive return.
DWORD Win32FromSocketErrno(int err) {
  switch (err) {
    case ECONNRESET: case EPIPE: case ENOTCONN: return kErrorNetnameDeleted;
    case ECONNABORTED: return kErrorConnectionAborted;
    default: return kErrorUnexpNetErr;
  }
}

// A queued read or write. The buffer and the OVERLAPPED belong to the caller and must stay valid
// until Complete runs. For a write, done is the part already sent, so the next send starts at
// buffer + done; for a read it stays 0.
struct Transfer {
  char* buffer;
  DWORD size;
  DWORD done;
  OVERLAPPED* ov;
  // Holds a virtual clock back while the transfer is in flight; let go only after the completion is signalled,
  // so that no time jump can pass the waiter's deadline in between.
  std::shared_ptr<void> hold;
};

// Moving the hold into a local makes it end when this function returns, which is after the
// completion was signalled. Callers take the transfer out of its queue first and hold the socket's
// lock.
void Complete(Transfer& t, DWORD error, DWORD bytes) {
  std::shared_ptr<void> hold = std::move(t.hold);
  file::CompleteOverlapped(t.ov, error, bytes);
}

}  // namespace

// Everything one socket shares between its callers and the polling thread, guarded by lock.
// SocketObject owns it through a shared_ptr and the poller keeps a weak_ptr, so the state can
// outlive its SocketObject for the rest of a polling round.
struct SocketObject::State {
  std::mutex lock;
  // -1 means closed. Blocking calls check it again after each wait, because the socket can be
  // closed while they have released the lock.
  int fd = -1;
  int family = 0;
  bool nonBlocking = false;
  // Set when Connect returns with the attempt still running, and cleared by Service once the
  // outcome is known. connectHold lives for the same span.
  bool connecting = false;
  std::shared_ptr<void> connectHold;
  bool connected = false;
  bool listening = false;
  HANDLE event = nullptr;
  LONG mask = 0;
  LONG recorded = 0;
  int codes[kEventCount] = {};
  // A reported flag stops the same condition from being announced again until something re-arms
  // it: a receive for reads, Accept for connections, EventSelect for all three. finSeen remembers
  // the peer's close separately, so it can still be announced to a mask that is set later.
  bool readReported = false, acceptReported = false, finSeen = false, closeReported = false;
  std::deque<Transfer> reads, writes;

  // The lock must be held. An event outside the mask is dropped, not kept for later, and a repeat
  // before EnumNetworkEvents overwrites the earlier error code but signals the event object again.
  void Record(int bit, int error) {
    if (!(mask & (1 << bit))) return;
    recorded |= 1 << bit;
    codes[bit] = error;
    if (event) SetEvent(event);
  }
  // FD_CLOSE as soon as the peer's close arrives, even with bytes before it still unread (as Windows does).
  void CheckClose(bool error) {
    if (!connected || closeReported || !finSeen || !(mask & (1 << kFdClose))) return;
    closeReported = true;
    Record(kFdClose, error ? kWsaEconnreset : 0);
  }
  // The poll events this socket needs now; 0 leaves it out of the poll set. Since poll() reports a
  // condition for as long as it lasts, unread data that was already announced must not ask for
  // POLLIN again, or the thread would spin until someone reads it.
  short Interest() const {
    if (fd < 0) return 0;
    short events = 0;
    if (connecting || !writes.empty()) events |= POLLOUT;
    if (!reads.empty()) events |= POLLIN;
    if (listening && (mask & (1 << kFdAccept)) && !acceptReported) events |= POLLIN;
    if (connected && (mask & (1 << kFdRead)) && !readReported) events |= POLLIN;
    // Asked for on its own so that the peer's close is noticed even while POLLIN is left out
    // because unread data was already reported.
    if (connected && (mask & (1 << kFdClose)) && !closeReported && !finSeen) events |= POLLRDHUP;
    return events;
  }
  // Completes waiting reads oldest first until the kernel has nothing more. The lock must be held.
  void ServiceReads() {
    while (!reads.empty()) {
      Transfer& t = reads.front();
      const ssize_t n = recv(fd, t.buffer, t.size, MSG_DONTWAIT);
      // The read stays at the front of the queue, so Interest keeps asking for POLLIN and the next
      // round tries again.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      // Saved at once, because the calls that follow may change errno.
      const int err = errno;
      // t refers into the deque, so the transfer is moved out before pop_front destroys the
      // element.
      Transfer done = std::move(t);
      reads.pop_front();
      if (n < 0) {
        Complete(done, Win32FromSocketErrno(err), 0);
        continue;
      }
      readReported = false;
      Complete(done, 0, static_cast<DWORD>(n));
      if (n == 0) finSeen = true;  // every later read completes with 0 too
    }
  }
  // Sends waiting writes in order. A write completes only when all its bytes were taken, or with
  // an error and the count sent before it.
  void ServiceWrites() {
    while (!writes.empty()) {
      Transfer& t = writes.front();
      const ssize_t n = send(fd, t.buffer + t.done, t.size - t.done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n < 0) {
        const int err = errno;
        Transfer done = std::move(t);
        writes.pop_front();
        Complete(done, Win32FromSocketErrno(err), done.done);
        continue;
      }
      t.done += static_cast<DWORD>(n);
      // The kernel took only a part. With 100000 bytes and 60000 taken, done becomes 60000, the
      // write stays in front, and the next POLLOUT sends the remaining 40000 from buffer + 60000.
      if (t.done < t.size) return;
      Transfer done = std::move(t);
      writes.pop_front();
      Complete(done, 0, done.done);
    }
  }
  // Applies one poll result with the lock held. The connect outcome comes first because the steps
  // below depend on connected.
  void Service(short revents) {
    if (fd < 0) return;
    if (connecting && (revents & (POLLOUT | POLLERR | POLLHUP))) {
      int err = 0;
      socklen_t len = sizeof err;
      // POLLOUT only says that the attempt has ended. SO_ERROR tells how: 0 for success, otherwise
      // the errno, which goes out as the code of FD_CONNECT.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      connecting = false;
      connected = err == 0;
      Record(kFdConnect, WsaFromErrno(err));
      if (connected) Record(kFdWrite, 0);
      // Released only after the events are recorded, so a virtual clock cannot jump ahead of the
      // news.
      connectHold.reset();
    }
    // A failed connect raises POLLERR or POLLHUP too. Taking the value from connected keeps that
    // from counting as a peer's close.
    if (revents & (POLLRDHUP | POLLHUP | POLLERR)) finSeen = connected;
    // Hang-ups and errors run the queue as well, so that recv can finish the waiting reads with 0
    // bytes or an error even when no data will come.
    if (!reads.empty() && (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) ServiceReads();
    if (!writes.empty() && (revents & (POLLOUT | POLLHUP | POLLERR))) ServiceWrites();
    if (listening && !acceptReported && (revents & POLLIN) && (mask & (1 << kFdAccept))) {
      acceptReported = true;
      Record(kFdAccept, 0);
    }
    if (connected && !readReported && (revents & POLLIN) && (mask & (1 << kFdRead))) {
      readReported = true;
      Record(kFdRead, 0);
    }
    CheckClose((revents & POLLERR) != 0);
  }
  // Ends every queued transfer with ERROR_OPERATION_ABORTED and the bytes already moved. The
  // caller holds the lock.
  void AbortTransfers() {
    for (auto* queue : {&reads, &writes}) {
      while (!queue->empty()) {
        Transfer t = std::move(queue->front());
        queue->pop_front();
        Complete(t, ERROR_OPERATION_ABORTED, t.done);
      }
    }
  }
};

namespace {

// The thread that polls every socket waiting for something. Made once and kept for the life of the process; a
// child made by fork() gets a thread of its own, since fork() copies only the thread that calls it.
class Poller {
 public:
  static Poller& Instance() {
    // Never deleted, because the detached thread uses its locks and lists until the process ends.
    static Poller* const s_pPoller = new Poller();
    return *s_pPoller;
  }
  void Add(const std::shared_ptr<SocketObject::State>& state) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_states.push_back(state);
    }
    Wake();
  }
  // Must follow every change that can widen Interest, since the thread may be sleeping in poll()
  // with the old set. The eventfd adds the writes up, so several wake-ups before the next read
  // cost one round.
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
  }

 private:
  Poller() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Set before the fork handlers and the thread exist, because the handlers are static functions
    // that reach the object only through this pointer.
    s_pSelf = this;
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    std::thread([this] { Run(); }).detach();
  }

  // A fork happens only while the thread waits in poll(), holding no lock, so that the child finds every lock
  // free and its own thread takes over the sockets.
  static void BeforeFork() {
    // Taken in the same order as in Run, m_work before m_lock, so the two cannot deadlock. Waiting
    // for m_work is what delays the fork until the thread is in poll().
    s_pSelf->m_work.lock();
    s_pSelf->m_lock.lock();
  }
  static void AfterForkInParent() {
    s_pSelf->m_lock.unlock();
    s_pSelf->m_work.unlock();
  }
  static void AfterForkInChild() {
    // The child's copies of both locks are held by the forking thread, which is the one thread
    // that survives, so it releases them here just as the parent does.
    AfterForkInParent();
    // The wake-up descriptor is shared with the parent, whose thread would take the child's wake-ups.
    close(s_pSelf->m_wake);
    s_pSelf->m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread([] { s_pSelf->Run(); }).detach();
  }

  // Each round rebuilds the poll set from the live sockets, waits without a time limit, then
  // serves those that became ready. watched[i] belongs to fds[i], and the wake-up descriptor is
  // the one extra entry at the end.
  void Run() {
    std::vector<std::shared_ptr<SocketObject::State>> watched;
    std::vector<pollfd> fds;
    std::unique_lock<std::mutex> work(m_work);
    for (;;) {
      watched.clear();
      fds.clear();
      std::vector<std::shared_ptr<SocketObject::State>> all;
      {
        // The registry lock is never held with a socket's lock (sockets are made under their listener's lock).
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_states.size();) {
          // An entry whose socket is gone is replaced by the last one, and i stays put so that the
          // moved entry is checked next. With three entries and the first dead, the third moves to
          // index 0 and is looked at in the next pass.
          auto state = m_states[i].lock();
          if (!state) {
            m_states[i] = m_states.back();
            m_states.pop_back();
            continue;
          }
          ++i;
          all.push_back(std::move(state));
        }
      }
      for (auto& state : all) {
        std::lock_guard<std::mutex> stateGuard(state->lock);
        const short events = state->Interest();
        if (!events) continue;
        fds.push_back({state->fd, events, 0});
        watched.push_back(state);
      }
      fds.push_back({m_wake, POLLIN, 0});
      // From here until the lock is taken again is the only time a fork can go ahead.
      work.unlock();
      const int ready = poll(fds.data(), fds.size(), -1);
      work.lock();
      // An interrupted poll leaves nothing to serve, so the round starts over with a fresh set.
      if (ready < 0) continue;
      if (fds.back().revents) {
        std::uint64_t count;
        // One read sets the counter back to 0; otherwise the next poll() would return at once.
        [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
      }
      for (size_t i = 0; i < watched.size(); ++i) {
        if (!fds[i].revents) continue;
        std::lock_guard<std::mutex> stateGuard(watched[i]->lock);
        // CloseNow may have set fd to -1 during the wait. The result then belongs to a descriptor
        // this socket no longer has and is dropped.
        if (watched[i]->fd == fds[i].fd) watched[i]->Service(fds[i].revents);
      }
    }
  }

  static inline Poller* s_pSelf = nullptr;
  std::mutex m_work;  // held by the thread except while it waits in poll()
  std::mutex m_lock;
  // Weak, so that being registered does not keep a socket's state alive.
  std::vector<std::weak_ptr<SocketObject::State>> m_states;
  int m_wake;
};

// Waits (really blocking, for a socket in blocking mode) until the descriptor is ready.
void WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

// Takes ownership of the descriptor. family is the Windows number, which Connect and Bind compare
// with the address they are given.
SocketObject::SocketObject(int fd, int family)
    : kernel::KernelObject(kernel::ObjectKind::Other), m_state(std::make_shared<State>()) {
  m_state->fd = fd;
  m_state->family = family;
  Poller::Instance().Add(m_state);
}

SocketObject::~SocketObject() { CloseNow(); }

std::shared_ptr<SocketObject> SocketObject::Create(int family, int type, int protocol, int& wsaError) {
  const int linuxFamily = family == kFamilyInet ? AF_INET : family == kFamilyInet6 ? AF_INET6 : -1;
  const int linuxType = type == 1 ? SOCK_STREAM : type == 2 ? SOCK_DGRAM : -1;
  if (linuxFamily < 0) {
    wsaError = kWsaEafnosupport;
    return nullptr;
  }
  if (linuxType < 0) {
    wsaError = kWsaEsocktnosupport;
    return nullptr;
  }
  // The descriptor is non-blocking whatever mode the caller sees. Blocking mode is made by
  // WaitReady and a retry, so no system call sleeps while holding the lock in Accept, Receive or
  // Send.
  const int fd = socket(linuxFamily, linuxType | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    wsaError = WsaFromErrno(errno);
    return nullptr;
  }
  if (linuxFamily == AF_INET6) {
    const int off = 0;  // Windows sockets of family 23 accept IPv4-mapped peers unless told otherwise
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  }
  wsaError = 0;
  return std::shared_ptr<SocketObject>(new SocketObject(fd, family));
}

int SocketObject::FileDescriptor() {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->fd;
}

// Tries to receive at once. If nothing is there, a call with an OVERLAPPED is queued for the
// poller and returns FALSE with ERROR_IO_PENDING, while one without waits here, whatever
// nonBlocking says.
BOOL SocketObject::Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
  State& s = *m_state;
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    if (s.fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!s.reads.empty() && ov) break;  // behind the reads already waiting
    const ssize_t n = recv(s.fd, buffer, size, MSG_DONTWAIT);
    if (n >= 0) {
      s.readReported = false;
      // A read of size 0 also returns 0, so only a non-empty buffer makes that 0 mean the end of
      // the stream.
      if (n == 0 && size) s.finSeen = s.connected;
      s.CheckClose(false);
      if (ov) file::CompleteOverlapped(ov, 0, static_cast<DWORD>(n));
      if (done) *done = static_cast<DWORD>(n);
      return TRUE;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      SetLastError(Win32FromSocketErrno(errno));
      return FALSE;
    }
    if (ov) break;
    const int fd = s.fd;
    guard.unlock();
    WaitReady(fd, POLLIN);
    guard.lock();
  }
  // Begun and queued under the lock, so the poller cannot complete the transfer before it is
  // marked as pending.
  file::BeginOverlapped(ov);
  s.reads.push_back({static_cast<char*>(buffer), size, 0, ov, HoldClockForSocketIo()});
  guard.unlock();
  Poller::Instance().Wake();
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

// Sends as much as fits at once. With an OVERLAPPED the rest is queued; without one the call waits
// and goes on until everything is sent.
BOOL SocketObject::Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
  State& s = *m_state;
  std::unique_lock<std::mutex> guard(s.lock);
  DWORD sent = 0;
  // The second condition lets an empty write reach send() once; the check after the send then
  // leaves the loop.
  while (sent < size || size == 0) {
    if (s.fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!s.writes.empty() && ov) break;
    const ssize_t n = send(s.fd, static_cast<const char*>(buffer) + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<DWORD>(n);
      if (size == 0) break;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      // The caller learns how much went out before the failure.
      if (done) *done = sent;
      SetLastError(Win32FromSocketErrno(errno));
      return FALSE;
    }
    if (ov) break;
    const int fd = s.fd;
    guard.unlock();
    WaitReady(fd, POLLOUT);
    guard.lock();
  }
  if (sent == size) {
    if (ov) file::CompleteOverlapped(ov, 0, sent);
    if (done) *done = sent;
    return TRUE;
  }
  file::BeginOverlapped(ov);
  // Queued with what was already sent: if 3000 of 5000 bytes were taken, done starts at 3000 and
  // the completion later reports 5000.
  s.writes.push_back({const_cast<char*>(static_cast<const char*>(buffer)), size, sent, ov, HoldClockForSocketIo()});
  guard.unlock();
  Poller::Instance().Wake();
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

// A null OVERLAPPED cancels every queued transfer, otherwise just those that match. A transfer
// that already completed has left its queue, so cancelling it gives ERROR_NOT_FOUND.
BOOL SocketObject::Cancel(OVERLAPPED* ov) {
  State& s = *m_state;
  std::lock_guard<std::mutex> guard(s.lock);
  bool found = false;
  for (auto* queue : {&s.reads, &s.writes}) {
    for (auto it = queue->begin(); it != queue->end();) {
      if (ov && it->ov != ov) {
        ++it;
        continue;
      }
      Transfer t = std::move(*it);
      it = queue->erase(it);
      Complete(t, ERROR_OPERATION_ABORTED, t.done);
      found = true;
    }
  }
  if (found) return TRUE;
  SetLastError(ERROR_NOT_FOUND);
  return FALSE;
}

// In blocking mode this returns the outcome itself. In non-blocking mode it returns
// kWsaEwouldblock once the attempt was made, and the outcome arrives as FD_CONNECT, from here or
// later from Service.
int SocketObject::Connect(const IpAddress& address) {
  State& s = *m_state;
  sockaddr_storage storage;
  const socklen_t length = ToSockaddr(address, storage);
  std::unique_lock<std::mutex> guard(s.lock);
  if (s.fd < 0) return kWsaEnotsock;
  if (s.connected) return kWsaEisconn;
  if (s.connecting) return kWsaEalready;
  if (!length || address.family != s.family) return kWsaEafnosupport;
  int err = connect(s.fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : errno;
  // These errors concern the peer or the route, so a non-blocking caller gets them through
  // FD_CONNECT. A refused connect returns 10035 and records 10061. Other errors are returned
  // directly in both modes.
  const bool deferred = err == EINPROGRESS || err == ECONNREFUSED || err == ETIMEDOUT || err == ENETUNREACH ||
                        err == EHOSTUNREACH;
  if (err && !deferred) return WsaFromErrno(err);
  if (err == EINPROGRESS) {
    // Most loopback connects end at once; waiting a moment for them keeps their FD_CONNECT ahead of any wait.
    // Under a virtual clock a wait would jump past a connect in flight, so the moment is longer there.
    pollfd p{s.fd, POLLOUT, 0};
    const int waitMs = !s.nonBlocking ? -1 : VirtualClock::Installed() ? kVirtualConnectWait : kConnectWait;
    // On a timeout err stays EINPROGRESS and the poller takes over; otherwise SO_ERROR replaces it
    // with the final outcome, 0 for success.
    if (poll(&p, 1, waitMs) > 0) {
      socklen_t len = sizeof err;
      getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    }
  }
  if (err == EINPROGRESS) {
    s.connecting = true;
    s.connectHold = HoldClockForSocketIo();
    guard.unlock();
    Poller::Instance().Wake();
    return kWsaEwouldblock;
  }
  s.connected = err == 0;
  if (!s.nonBlocking) return WsaFromErrno(err);
  s.Record(kFdConnect, WsaFromErrno(err));
  if (s.connected) s.Record(kFdWrite, 0);
  guard.unlock();
  Poller::Instance().Wake();
  return kWsaEwouldblock;
}

int SocketObject::Bind(const IpAddress& address) {
  sockaddr_storage storage;
  const socklen_t length = ToSockaddr(address, storage);
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (!length || address.family != m_state->family) return kWsaEafnosupport;
  return bind(m_state->fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : WsaFromErrno(errno);
}

int SocketObject::Listen(int backlog) {
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (listen(m_state->fd, backlog < 0 ? 0 : backlog) != 0) return WsaFromErrno(errno);
    m_state->listening = true;
  }
  Poller::Instance().Wake();
  return 0;
}

int SocketObject::Accept(std::shared_ptr<SocketObject>& accepted, IpAddress* peer) {
  State& s = *m_state;
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    if (s.fd < 0) return kWsaEnotsock;
    sockaddr_storage storage;
    socklen_t length = sizeof storage;
    const int fd = accept4(s.fd, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      // Re-arms FD_ACCEPT, so a further connection already waiting is announced again.
      s.acceptReported = false;
      if (peer) FromSockaddr(reinterpret_cast<const sockaddr*>(&storage), *peer);
      const int family = s.family;
      // Released before the new socket is made, since its constructor takes the poller's registry
      // lock.
      guard.unlock();
      accepted.reset(new SocketObject(fd, family));
      {
        std::lock_guard<std::mutex> other(accepted->m_state->lock);
        accepted->m_state->connected = true;
      }
      Poller::Instance().Wake();
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return WsaFromErrno(errno);
    if (s.nonBlocking) {
      // The connection behind the last report may be gone already, so the next one has to be
      // reported anew.
      s.acceptReported = false;
      guard.unlock();
      Poller::Instance().Wake();
      return kWsaEwouldblock;
    }
    const int listener = s.fd;
    guard.unlock();
    WaitReady(listener, POLLIN);
    guard.lock();
  }
}

int SocketObject::SetOption(int level, int name, const void* value, int length) {
  // Four bytes are the least every option here needs: one int, or the two 16-bit fields of the
  // Windows linger.
  if (!value || length < static_cast<int>(sizeof(std::uint16_t) * 2)) return kWsaEfault;
  int linuxLevel = -1, linuxName = -1;
  int number = 0;
  std::memcpy(&number, value, sizeof number);
  linger lingerValue{};
  const void* pValue = &number;
  socklen_t size = sizeof number;
  if (level == kWinSolSocket) {
    linuxLevel = SOL_SOCKET;
    switch (name) {
      case kWinSoReuseAddr: linuxName = SO_REUSEADDR; break;
      case kWinSoKeepAlive: linuxName = SO_KEEPALIVE; break;
      case kWinSoSndBuf: linuxName = SO_SNDBUF; break;
      case kWinSoRcvBuf: linuxName = SO_RCVBUF; break;
      case kWinSoLinger: {
        // Windows packs linger into two 16-bit fields where Linux has two ints. On and 10 seconds,
        // read as a single int, would be 655361, so the fields are widened one by one.
        std::uint16_t pair[2];
        std::memcpy(pair, value, sizeof pair);
        lingerValue.l_onoff = pair[0];
        lingerValue.l_linger = pair[1];
        linuxName = SO_LINGER;
        pValue = &lingerValue;
        size = sizeof lingerValue;
        break;
      }
      default: return kWsaEnoprotoopt;
    }
  } else if (level == kWinIpprotoTcp && name == kWinTcpNoDelay) {
    linuxLevel = IPPROTO_TCP;
    linuxName = TCP_NODELAY;
  } else {
    return kWsaEnoprotoopt;
  }
  std::lock_guard<std::mutex> guard(m_state->lock);
  return setsockopt(m_state->fd, linuxLevel, linuxName, pValue, size) == 0 ? 0 : WsaFromErrno(errno);
}

int SocketObject::Receive(void* buffer, int size, int flags, int& received) {
  State& s = *m_state;
  received = 0;
  if (size < 0) return kWsaEfault;
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    if (s.fd < 0) return kWsaEnotsock;
    const ssize_t n = recv(s.fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT | ((flags & kWinMsgPeek) ? MSG_PEEK : 0));
    if (n >= 0) {
      received = static_cast<int>(n);
      // A peek leaves the bytes in place, so it must not re-arm FD_READ. A real receive does: if
      // 100 bytes came and 40 were taken, the poller finds the other 60 and reports them again.
      if (!(flags & kWinMsgPeek)) {
        s.readReported = false;
        if (n == 0 && size) s.finSeen = s.connected;
        s.CheckClose(false);
      }
      guard.unlock();
      Poller::Instance().Wake();
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return WsaFromErrno(errno);
    if (s.nonBlocking) {
      s.readReported = false;
      guard.unlock();
      Poller::Instance().Wake();
      return kWsaEwouldblock;
    }
    const int fd = s.fd;
    guard.unlock();
    WaitReady(fd, POLLIN);
    guard.lock();
  }
}

// In blocking mode this loops until all bytes are sent. In non-blocking mode one successful send
// ends it, so sent can be less than size with a result of 0.
int SocketObject::Send(const void* buffer, int size, int, int& sent) {
  State& s = *m_state;
  sent = 0;
  if (size < 0) return kWsaEfault;
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    if (s.fd < 0) return kWsaEnotsock;
    const ssize_t n = send(s.fd, static_cast<const char*>(buffer) + sent, static_cast<size_t>(size - sent),
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<int>(n);
      if (sent == size || s.nonBlocking) return 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return WsaFromErrno(errno);
    // sent is above 0 here only if EventSelect made the socket non-blocking while this call was
    // waiting; the partial count is then a success.
    if (s.nonBlocking) return sent ? 0 : kWsaEwouldblock;
    const int fd = s.fd;
    guard.unlock();
    WaitReady(fd, POLLOUT);
    guard.lock();
  }
}

int SocketObject::Shutdown(int how) {
  const int linuxHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : how == 2 ? SHUT_RDWR : -1;
  if (linuxHow < 0) return kWsaEinval;
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (m_state->fd < 0) return kWsaEnotsock;
  return shutdown(m_state->fd, linuxHow) == 0 ? 0 : WsaFromErrno(errno);
}

int SocketObject::LocalAddress(IpAddress& address) {
  sockaddr_storage storage;
  socklen_t length = sizeof storage;
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (getsockname(m_state->fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return WsaFromErrno(errno);
  return FromSockaddr(reinterpret_cast<const sockaddr*>(&storage), address) ? 0 : kWsaEafnosupport;
}

// Replaces any earlier selection and discards events not yet fetched. The socket stays
// non-blocking even when the mask is 0.
int SocketObject::EventSelect(HANDLE event, LONG mask) {
  State& s = *m_state;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.fd < 0) return kWsaEnotsock;
    s.event = mask ? event : nullptr;
    s.mask = mask;
    s.recorded = 0;
    s.nonBlocking = true;
    // Cleared so that data or connections already waiting are reported to the new selection too.
    s.readReported = s.acceptReported = s.closeReported = false;
    // The poller does not watch for writability on behalf of FD_WRITE, so a connected socket gets
    // it here.
    if (s.connected && !s.connecting) s.Record(kFdWrite, 0);
    s.CheckClose(false);
  }
  Poller::Instance().Wake();
  return 0;
}

int SocketObject::EnumNetworkEvents(HANDLE event, LONG& events, int* errorCodes) {
  State& s = *m_state;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.fd < 0) return kWsaEnotsock;
  events = s.recorded;
  // The caller's array needs kEventCount entries; those without a recorded event are set to 0.
  for (int i = 0; i < kEventCount; ++i) errorCodes[i] = (s.recorded & (1 << i)) ? s.codes[i] : 0;
  s.recorded = 0;
  // Reset under the lock that Record's callers hold, so an event recorded afterwards signals the
  // object again and is not lost.
  if (event) ResetEvent(event);
  return 0;
}

// Can be called repeatedly: the first call closes, and later ones, such as the destructor's, find
// fd at -1 and return.
void SocketObject::CloseNow() {
  State& s = *m_state;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.fd < 0) return;
    s.AbortTransfers();
    close(s.fd);
    s.fd = -1;
    s.connected = s.connecting = s.listening = false;
    s.event = nullptr;
    // Without this a close during a connect would hold a virtual clock back for as long as the
    // state lives.
    s.connectHold.reset();
  }
  // Makes the poller rebuild its set without the closed descriptor.
  Poller::Instance().Wake();
}

std::shared_ptr<SocketObject> LookupSocket(UINT_PTR socket) {
  return kernel::LookupHandleAs<SocketObject>(reinterpret_cast<HANDLE>(socket));
}

}  // namespace zu::net
