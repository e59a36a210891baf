// The print asynchronous notification router. A registration listens on an abstract Unix socket named by the
// root, the printer and the notification type; a sender's channel connects to it, introduces itself and
// exchanges frames. Peers of another user are refused. Each registration runs its callbacks on a thread of its
// own, each sending channel on its reader thread.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/Root.h"
#include "platform/base/WideCType.h"
#include "platform/com/ComObject.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/printasync/PrintAsync.h"
#include "platform/printasync/RouterAddress.h"

namespace {

// Starts each frame header; ReadFrame gives up on a stream whose next header does not carry it.
constexpr std::uint32_t kMagic = 0x4150555A;  // "ZUPA"
constexpr int kHandshakeMs = 5000;
constexpr time_t kFrameSeconds = 5;

// These values travel over the socket. A sender opens with kHello and gets one kAccept or kRefuse;
// after an accept both ends may send kNotify until one sends kClose or hangs up.
enum FrameKind : std::uint32_t { kHello = 1, kAccept = 2, kRefuse = 3, kNotify = 4, kClose = 5 };

// Sent as it lies in memory, 3 * 4 + 16 = 28 bytes without padding. A change of layout must reach
// both ends together.
struct FrameHeader {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint32_t size;
  GUID type;
};

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The h parameter chains calls: ListenerAddress passes the hash of the name as the start value for
// the type. The product wraps modulo 2^64.
std::uint64_t Fnv1a(const void* data, size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Folds one UTF-16 unit at a time, so the length stays the same. The address and the name
// comparisons must fold alike, or a sender would reach a listener that then refuses its name.
std::u16string Folded(std::u16string_view name) {
  std::u16string s(name);
  for (char16_t& c : s) c = static_cast<char16_t>(towupper(c));
  return s;
}

// Abstract socket names carry no file permissions, so this check is what keeps other users out.
// The listener makes it after accept, the sender before its hello. A failed query counts as
// another user.
bool SameUser(int fd) {
  ucred cred = {};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, which would
    // end the process by default. send may take only part of the bytes, hence the loop.
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the peer's end of stream, so a stream that ends inside a frame fails like an error.
    // A receive timeout set on the socket arrives here too, as a negative result.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFrame(int fd, FrameKind kind, const GUID& type, const void* payload, std::uint32_t size) {
  const FrameHeader header = {kMagic, kind, size, type};
  // Header and payload are separate sends, so writers on one socket must take turns; the channels
  // hold their lock across the call.
  return WriteAll(fd, &header, sizeof header) && (size == 0 || WriteAll(fd, payload, size));
}

bool ReadFrame(int fd, FrameHeader& header, std::vector<BYTE>& payload) {
  // The size is checked before the resize, so a peer's number cannot demand a buffer beyond
  // kPrintAsyncMaxData. After a false result the position in the stream is unknown, and the
  // callers stop reading from it.
  if (!ReadAll(fd, &header, sizeof header) || header.magic != kMagic || header.size > kPrintAsyncMaxData)
    return false;
  payload.resize(header.size);
  return header.size == 0 || ReadAll(fd, payload.data(), header.size);
}

bool WaitReadable(int fd, int milliseconds) {
  pollfd p = {fd, POLLIN, 0};
  int n;
  do n = poll(&p, 1, milliseconds);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

// A received notification: the bytes as they came, for the callback's use.
class ReceivedData
    : public zu::com::ComObject<zu::com::Answer<IPrintAsyncNotifyDataObject, IID_IPrintAsyncNotifyDataObject>> {
 public:
  ReceivedData(std::vector<BYTE> bytes, const GUID& type) : m_bytes(std::move(bytes)), m_type(type) {}
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** ppData, ULONG* pSize, PrintAsyncNotificationType** ppType) override {
    // Lends pointers into this object instead of copies, so they hold only while a reference to it
    // does. That leaves ReleaseData nothing to do.
    if (ppData) *ppData = m_bytes.empty() ? nullptr : m_bytes.data();
    if (pSize) *pSize = static_cast<ULONG>(m_bytes.size());
    if (ppType) *ppType = &m_type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override { return S_OK; }

 private:
  std::vector<BYTE> m_bytes;
  GUID m_type;
};

// Sends one data object as a frame on a socket; the result codes of both directions.
HRESULT SendData(int fd, FrameKind kind, const GUID& channelType, IPrintAsyncNotifyDataObject* pData) {
  BYTE* p = nullptr;
  ULONG size = 0;
  PrintAsyncNotificationType* pType = nullptr;
  if (pData) {
    const HRESULT hr = pData->AcquireData(&p, &size, &pType);
    // A failed AcquireData is not paired with ReleaseData; past this point every outcome, refusals
    // included, reaches the ReleaseData below.
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = S_OK;
  // A missing type stands for the channel's own, and NOTIFICATION_RELEASE passes on a channel of
  // another type. Type and size are judged before the first byte is written, so a refused object
  // leaves the stream intact.
  if (pType && !SameGuid(*pType, channelType) && !SameGuid(*pType, NOTIFICATION_RELEASE))
    hr = PRINTASYNC_E_INVALID_TYPE;
  else if (size > kPrintAsyncMaxData)
    hr = PRINTASYNC_E_MAX_DATA;
  else if (!WriteFrame(fd, kind, pType ? *pType : channelType, p, size))
    hr = PRINTASYNC_E_CHANNEL_CLOSED;
  if (pData) pData->ReleaseData();
  return hr;
}

// Counting shared by both channel kinds.
using ChannelBase = zu::com::ComObject<zu::com::Answer<IPrintAsyncNotifyChannel, IID_IPrintAsyncNotifyChannel>>;

// The listener's end of one sender's channel.
class ServerChannel : public ChannelBase {
 public:
  ServerChannel(int fd, const GUID& type) : m_fd(fd), m_type(type) {}
  HRESULT STDMETHODCALLTYPE SendNotification(IPrintAsyncNotifyDataObject* pData) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd < 0 || m_closed) return PRINTASYNC_E_CHANNEL_CLOSED;
    if (!pData) return E_INVALIDARG;
    return SendData(m_fd, kNotify, m_type, pData);
  }
  HRESULT STDMETHODCALLTYPE CloseChannel(IPrintAsyncNotifyDataObject* pData) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd < 0 || m_closed) return PRINTASYNC_E_CHANNEL_CLOSED;
    m_closed = true;
    // The result is dropped because the channel counts as closed either way. Only the writing side
    // is shut, so the registration's thread can still read until the sender hangs up.
    SendData(m_fd, kClose, m_type, pData);
    shutdown(m_fd, SHUT_WR);
    return S_OK;
  }
  // The connection is gone: later calls fail.
  void Detach() {
    // The descriptor belongs to the Connection, but a callback may keep the channel longer.
    // Without the -1 a late send could go to a new file with the same number. The lock also waits
    // for a send in progress.
    std::lock_guard<std::mutex> lock(m_lock);
    m_fd = -1;
  }

 private:
  std::mutex m_lock;
  int m_fd;
  bool m_closed = false;
  GUID m_type;
};

// The channel is set together with introduced and holds one reference. An fd of -1 marks an entry
// as dropped, to be erased at the end of the pass.
struct Connection {
  int fd = -1;
  bool introduced = false;
  ServerChannel* channel = nullptr;
};

// Its address is the handle the caller gets. Only its own thread touches connections, and
// freeOnExit is both written and read there, so neither needs a lock.
struct Registration {
  std::u16string printer;
  GUID type = {};
  IPrintAsyncNotifyCallback* callback = nullptr;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::thread thread;
  std::vector<Connection> connections;
  // Set when a callback ends its own registration: the thread then frees it on its way out.
  bool freeOnExit = false;
};

// The thread must be joined or detached first, because destroying a joinable std::thread
// terminates the process. The connections must be dropped before as well, since their descriptors
// are not closed here.
void FreeRegistration(Registration* r) {
  close(r->listenFd);
  close(r->wake[0]);
  close(r->wake[1]);
  r->callback->Release();
  delete r;
}

std::mutex g_registrationsLock;
// Allocated once and not destroyed, so a thread still running at process exit does not meet a dead
// list. Callers hold g_registrationsLock.
std::vector<Registration*>& Registrations() {
  static auto* list = new std::vector<Registration*>;
  return *list;
}

void DropConnection(Registration& r, Connection& c, bool tellCallback) {
  if (c.channel) {
    // The callback hears of the close while the channel still has its descriptor. Detach must come
    // before close, so that no send hits a reused number.
    if (tellCallback) {
      c.channel->AddRef();
      r.callback->ChannelClosed(c.channel, nullptr);
      c.channel->Release();
    }
    c.channel->Detach();
    c.channel->Release();
    c.channel = nullptr;
  }
  close(c.fd);
  c.fd = -1;
}

// One frame of a connection; false when the connection is to go.
bool Serve(Registration& r, Connection& c) {
  FrameHeader header;
  std::vector<BYTE> payload;
  if (!ReadFrame(c.fd, header, payload)) return false;
  if (!c.introduced) {
    // An odd last byte is ignored: 5 bytes give 5 / 2 = 2 characters, so a shortened "Fax" reads
    // as "Fa" and is refused. The name is compared although the address derives from it, since two
    // names can share a digest.
    const std::u16string printer(reinterpret_cast<const char16_t*>(payload.data()), payload.size() / 2);
    const bool ok = header.kind == kHello && SameGuid(header.type, r.type) && Folded(printer) == Folded(r.printer);
    WriteFrame(c.fd, ok ? kAccept : kRefuse, r.type, nullptr, 0);
    if (!ok) return false;
    c.introduced = true;
    c.channel = new ServerChannel(c.fd, r.type);
    return true;
  }
  // A payload sent with the close goes no further; DropConnection passes a null object to
  // ChannelClosed.
  if (header.kind == kClose) return false;
  if (header.kind != kNotify) return true;
  auto* data = new ReceivedData(std::move(payload), header.type);
  c.channel->AddRef();
  // Runs on the registration's thread, so its other connections wait until the callback returns.
  r.callback->OnEventNotify(c.channel, data);
  c.channel->Release();
  data->Release();
  return true;
}

void RegistrationThread(Registration* r) {
  // Waits on sockets are outside the layer's clock: a listener never holds virtual time back.
  zu::VirtualClock::UnregisterThread();
  for (;;) {
    // Slots 0 and 1 are fixed, and slot i from 2 on belongs to connections[i - 2]. The array is
    // rebuilt on each pass because connections come and go.
    std::vector<pollfd> fds = {{r->wake[0], POLLIN, 0}, {r->listenFd, POLLIN, 0}};
    for (const Connection& c : r->connections) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(r->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0 && SameUser(fd)) {
        // A frame that stops half-way drops its connection instead of stalling every other one.
        const timeval limit = {kFrameSeconds, 0};
        // On a timeout recv fails, ReadAll returns false and Serve has the connection dropped.
        // Idle connections are not affected, as they are read only after poll reports them.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        r->connections.push_back({fd, false, nullptr});
      }
      else if (fd >= 0) close(fd);
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // A connection accepted in this pass lies beyond the end of fds and waits for the next poll.
      // Dropped entries stay in place until after the loop, since erasing here would shift the
      // index.
      Connection& c = r->connections[i - 2];
      if (!Serve(*r, c)) DropConnection(*r, c, c.introduced);
    }
    r->connections.erase(std::remove_if(r->connections.begin(), r->connections.end(),
                                        [](const Connection& c) { return c.fd < 0; }),
                         r->connections.end());
  }
  // Channels still open when the registration ends are dropped without a ChannelClosed call.
  for (Connection& c : r->connections) DropConnection(*r, c, false);
  r->connections.clear();
  if (r->freeOnExit) {
    // Nobody else will join this thread, and the registration must not be deleted with a joinable
    // thread in it.
    r->thread.detach();
    FreeRegistration(r);
  }
}

// The sender's end; without a listener its sends answer PRINTASYNC_S_NO_LISTENERS.
class ClientChannel : public ChannelBase {
 public:
  ClientChannel(int fd, const GUID& type, IPrintAsyncNotifyCallback* callback)
      : m_fd(fd), m_type(type), m_callback(callback) {
    if (m_callback) m_callback->AddRef();
    // The channel owns the descriptor. With -1 there is nothing to read, so no reader is started.
    if (m_fd >= 0) m_thread = CreateThread(nullptr, 0, &ReaderProc, this, 0, nullptr);
  }
  HRESULT STDMETHODCALLTYPE SendNotification(IPrintAsyncNotifyDataObject* pData) override {
    std::lock_guard<std::mutex> lock(m_lock);
    // The order of the tests decides the answer: a channel without a listener reports
    // PRINTASYNC_S_NO_LISTENERS until it is closed, and PRINTASYNC_E_CHANNEL_CLOSED from then on.
    if (m_closed) return PRINTASYNC_E_CHANNEL_CLOSED;
    if (!pData) return E_INVALIDARG;
    if (m_fd < 0) return PRINTASYNC_S_NO_LISTENERS;
    if (m_peerGone) return PRINTASYNC_E_CHANNEL_CLOSED;
    return SendData(m_fd, kNotify, m_type, pData);
  }
  HRESULT STDMETHODCALLTYPE CloseChannel(IPrintAsyncNotifyDataObject* pData) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_closed) return PRINTASYNC_E_CHANNEL_CLOSED;
      // Set before the shutdown, so the reader, which looks at it under the same lock, does not
      // report the sender's own close.
      m_closed = true;
      if (m_fd >= 0) {
        if (!m_peerGone) SendData(m_fd, kClose, m_type, pData);
        // Ends the reader's blocking recv; otherwise JoinReader could wait for as long as the
        // listener stays silent.
        shutdown(m_fd, SHUT_RDWR);
      }
    }
    // Done outside the lock, because the reader takes it on its way out and waiting with it held
    // would deadlock.
    JoinReader();
    return S_OK;
  }

 public:
  ~ClientChannel() override {
    if (!m_closed) CloseChannel(nullptr);
    JoinReader();
    if (m_fd >= 0) close(m_fd);
    if (m_callback) m_callback->Release();
  }

 private:
  void JoinReader() {
    if (!m_thread) return;
    // A callback may close the channel on the reader thread itself, where waiting would never end.
    // Closing the handle does not stop the thread.
    if (GetCurrentThreadId() != m_readerId) WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }

  static DWORD WINAPI ReaderProc(LPVOID p) {
    auto* self = static_cast<ClientChannel*>(p);
    self->m_readerId = GetCurrentThreadId();
    self->Read();
    return 0;
  }

  void Read() {
    FrameHeader header;
    std::vector<BYTE> payload;
    while (ReadFrame(m_fd, header, payload)) {
      if (header.kind == kClose) break;
      // Without a callback the frames are still read and thrown away, so the listener's sends do
      // not fill the socket.
      if (header.kind != kNotify || !m_callback) continue;
      auto* data = new ReceivedData(std::move(payload), header.type);
      m_callback->OnEventNotify(this, data);
      data->Release();
    }
    bool tell = false;
    {
      // The decision is made under the lock but the callback is called after it, since it may call
      // back into the channel and the mutex is not recursive.
      std::lock_guard<std::mutex> lock(m_lock);
      m_peerGone = true;
      tell = !m_closed;
    }
    if (tell && m_callback) m_callback->ChannelClosed(this, nullptr);
  }

  std::mutex m_lock;
  int m_fd;
  GUID m_type;
  IPrintAsyncNotifyCallback* m_callback;
  HANDLE m_thread = nullptr;
  std::atomic<DWORD> m_readerId{0};
  bool m_closed = false;
  bool m_peerGone = false;
};

// A connection that a listener of this printer and type accepted, or -1.
int Connect(std::u16string_view printer, const GUID& type) {
  socklen_t length = 0;
  const sockaddr_un addr = zu::printasync::ListenerAddress(printer, type, length);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  FrameHeader header;
  std::vector<BYTE> payload;
  // The kernel can complete connect before the listener accepts, so only a kAccept frame shows
  // that the name and type were taken. The name goes unfolded at 2 bytes a character: "Fax" makes
  // 6.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 && SameUser(fd) &&
      WriteFrame(fd, kHello, type, printer.data(), static_cast<std::uint32_t>(printer.size() * 2)) &&
      WaitReadable(fd, kHandshakeMs) && ReadFrame(fd, header, payload) && header.kind == kAccept)
    return fd;
  close(fd);
  return -1;
}

}  // namespace

namespace zu::printasync {

sockaddr_un ListenerAddress(std::u16string_view printer, const GUID& type, socklen_t& length) {
  const std::u16string folded = Folded(printer);
  std::uint64_t h = Fnv1a(folded.data(), folded.size() * sizeof(char16_t));
  h = Fnv1a(&type, sizeof type, h);
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
  const std::string name = "zu-printasync/" + zu::RootTag() + "/" + digest;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // Beside the tag the name has 14 + 1 + 16 = 31 bytes, and 107 of the 108 path bytes remain after
  // the leading zero, so a tag of up to 76 bytes fits uncut.
  const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);  // abstract: a leading zero byte
  // Zero bytes count in an abstract name, so the unused rest of sun_path must stay out of the
  // length. Listener and sender both take it from here and so agree.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

}  // namespace zu::printasync

HRESULT RegisterForPrintAsyncNotifications(LPCWSTR pszName, PrintAsyncNotificationType* pNotificationType,
                                           PrintAsyncNotifyUserFilter, PrintAsyncNotifyConversationStyle,
                                           IPrintAsyncNotifyCallback* pCallback, HANDLE* phNotify) {
  if (!pszName || !*pszName || !pNotificationType || !pCallback || !phNotify) return E_INVALIDARG;
  *phNotify = nullptr;
  if (SameGuid(*pNotificationType, NOTIFICATION_RELEASE)) return PRINTASYNC_E_INVALID_TYPE;
  const std::u16string printer(pszName);
  {
    std::lock_guard<std::mutex> lock(g_registrationsLock);
    // Catches only the same callback pointer. A different callback for the same printer and type
    // gets past this and fails at bind with EADDRINUSE.
    for (const Registration* r : Registrations())
      if (r->callback == pCallback && SameGuid(r->type, *pNotificationType) && Folded(r->printer) == Folded(printer))
        return PRINTASYNC_E_ALREADY_REGISTERED;
  }
  auto r = std::make_unique<Registration>();
  r->printer = printer;
  r->type = *pNotificationType;
  socklen_t length = 0;
  const sockaddr_un addr = zu::printasync::ListenerAddress(printer, r->type, length);
  r->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (r->listenFd < 0) return E_OUTOFMEMORY;
  if (bind(r->listenFd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || listen(r->listenFd, 16) != 0) {
    const int error = errno;
    close(r->listenFd);
    // One listener per printer and type in a root.
    return error == EADDRINUSE ? PRINTASYNC_E_MAX_REGISTRATIONS : E_FAIL;
  }
  if (pipe2(r->wake, O_CLOEXEC) != 0) {
    close(r->listenFd);
    return E_OUTOFMEMORY;
  }
  r->callback = pCallback;
  // Taken after the last early return, so the failures above have no reference to give back. From
  // here on FreeRegistration does the cleanup.
  pCallback->AddRef();
  Registration* raw = r.release();
  raw->thread = std::thread(RegistrationThread, raw);
  {
    std::lock_guard<std::mutex> lock(g_registrationsLock);
    Registrations().push_back(raw);
  }
  *phNotify = reinterpret_cast<HANDLE>(raw);
  return S_OK;
}

HRESULT UnRegisterForPrintAsyncNotifications(HANDLE hNotify) {
  Registration* r = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registrationsLock);
    auto& list = Registrations();
    // The handle is only compared, so a value not in the list is refused without being
    // dereferenced. Erasing under the lock lets just one of two concurrent callers go on.
    auto it = std::find(list.begin(), list.end(), reinterpret_cast<Registration*>(hNotify));
    if (it == list.end()) return E_INVALIDARG;
    r = *it;
    list.erase(it);
  }
  const char byte = 1;
  if (write(r->wake[1], &byte, 1) < 0) {
    // The thread still ends when the listening socket goes.
  }
  // Called from one of its own callbacks, the thread cannot join itself. It frees the registration
  // after the callback has returned and the loop has seen the wake byte.
  if (r->thread.get_id() == std::this_thread::get_id()) {
    r->freeOnExit = true;
    return S_OK;
  }
  // Waits out a callback in progress, and afterwards no further one runs. The caller must not hold
  // a lock that the callback needs.
  r->thread.join();
  FreeRegistration(r);
  return S_OK;
}

HRESULT RouterCreatePrintAsyncNotificationChannel(LPCWSTR pName, PrintAsyncNotificationType* pNotificationType,
                                                  PrintAsyncNotifyUserFilter, PrintAsyncNotifyConversationStyle,
                                                  IPrintAsyncNotifyCallback* pCallback,
                                                  IPrintAsyncNotifyChannel** ppIAsynchNotification) {
  if (!ppIAsynchNotification) return E_POINTER;
  *ppIAsynchNotification = nullptr;
  if (!pName || !*pName || !pNotificationType) return E_INVALIDARG;
  if (SameGuid(*pNotificationType, NOTIFICATION_RELEASE)) return PRINTASYNC_E_INVALID_TYPE;
  // A result of -1 is no error: the caller still gets a channel, whose sends report the missing
  // listener. The search happens only here, so a listener registered later is not picked up.
  const int fd = Connect(pName, *pNotificationType);
  *ppIAsynchNotification = new ClientChannel(fd, *pNotificationType, pCallback);
  return S_OK;
}
