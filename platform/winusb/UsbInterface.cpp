#include "platform/winusb/UsbInterface.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/ErrnoMap.h"
#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"
#include "platform/file/PathMap.h"
#include "platform/winusb/UsbWire.h"

namespace zu::usb {
namespace {

namespace wire = zu::usb::wire;
using wire::ReceiveAll;

// Class GUIDs of the interfaces that the product's WinUSB functions register, as they appear in a lower-cased path.
constexpr std::u16string_view kWinUsbClasses[] = {
    u"72463de3-8406-4af2-a13b-eb7351c94e2a", u"afb4b8b5-6712-4af4-9c8e-127a201138d7",
    u"03ed8e60-777a-48c8-903e-73a76923f00a", u"4e5b5531-ac60-4623-8672-bd70f28de4cc"};
// How long a cancel waits for the device's answer before the channel is given up.
constexpr auto kCancelAnswerLimit = std::chrono::seconds(5);

std::string SocketFolder() { return zu::ToLinuxPath(u"C:\\ZuStandIns\\Usb"); }

std::string SocketName(std::u16string_view interfacePath) {
  const std::string text = zu::ToUtf8(zu::ToLowerInvariant(interfacePath));
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// A socket address for a file of a folder whose path may be longer than sun_path holds: the folder opened, and its
// descriptor named through /proc. Holds the folder open while it lives.
class SocketAddress {
 public:
  explicit SocketAddress(std::u16string_view interfacePath) {
    m_dir = open(SocketFolder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) return;
    m_address.sun_family = AF_UNIX;
    std::snprintf(m_address.sun_path, sizeof m_address.sun_path, "/proc/self/fd/%d/%s", m_dir,
                  SocketName(interfacePath).c_str());
  }
  ~SocketAddress() {
    if (m_dir >= 0) close(m_dir);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  bool Valid() const { return m_dir >= 0; }
  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
  socklen_t Length() const { return sizeof m_address; }

 private:
  int m_dir = -1;
  sockaddr_un m_address{};
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The socket and the read in flight, shared by the handle's object and the thread that receives the answers.
struct Channel {
  explicit Channel(int socket, bool bWinUsb) : fd(socket), winUsb(bWinUsb) {}
  ~Channel() { close(fd); }

  const int fd;
  const bool winUsb;
  std::mutex sendLock;  // one record at a time on the socket
  std::mutex lock;      // the fields below
  std::condition_variable changed;
  bool dead = false;
  bool pending = false;
  bool cancelSent = false;
  void* buffer = nullptr;
  DWORD size = 0;
  OVERLAPPED* ov = nullptr;
  DWORD error = 0;  // outcome of a read without OVERLAPPED
  DWORD bytes = 0;

  bool Send(const wire::Header& header, const void* data = nullptr) {
    std::lock_guard<std::mutex> guard(sendLock);
    return wire::SendRecord(fd, header, data);
  }

  // With the lock held: the read in flight ends.
  void Complete(DWORD dwError, DWORD dwBytes) {
    if (!pending) return;
    pending = false;
    cancelSent = false;
    if (ov) file::CompleteOverlapped(ov, dwError, dwBytes);
    error = dwError;
    bytes = dwBytes;
    changed.notify_all();
  }

  void GiveUp() {
    std::lock_guard<std::mutex> guard(lock);
    dead = true;
    shutdown(fd, SHUT_RDWR);
    Complete(ERROR_DEVICE_NOT_CONNECTED, 0);
  }

  // The thread of the answers: ends when the device goes.
  void Receive() {
    for (;;) {
      unsigned char raw[wire::kHeaderSize];
      if (!ReceiveAll(fd, raw, sizeof raw)) break;
      const wire::Header h = wire::Decode(raw);
      std::unique_lock<std::mutex> guard(lock);
      if (h.op == wire::kCancelled && pending) {
        Complete(ERROR_OPERATION_ABORTED, 0);
        continue;
      }
      // Bytes nobody asked for, or more than asked: the device broke the protocol.
      if (h.op != wire::kData || !pending || h.length == 0 || h.length > size) break;
      void* target = buffer;
      guard.unlock();  // the buffer stays the caller's until the read completes
      if (!ReceiveAll(fd, target, h.length)) break;
      guard.lock();
      Complete(0, h.length);
    }
    GiveUp();
  }
};

DWORD Finish(OVERLAPPED* ov, DWORD* done, DWORD error, DWORD bytes) {
  if (done) *done = bytes;
  if (ov) file::CompleteOverlapped(ov, error, bytes);
  return error;
}

class UsbInterfaceObject : public kernel::KernelObject, public file::IoObject {
 public:
  UsbInterfaceObject(int fd, bool bWinUsb) : KernelObject(kernel::ObjectKind::File) {
    m_channel = std::make_shared<Channel>(fd, bWinUsb);
    std::thread([channel = m_channel] { channel->Receive(); }).detach();
  }
  ~UsbInterfaceObject() override {
    // The thread of the answers ends with the socket; the channel goes with it.
    shutdown(m_channel->fd, SHUT_RDWR);
  }

  bool IsWinUsb() const { return m_channel->winUsb; }

  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override {
    if (m_channel->winUsb) return Fail(Finish(ov, done, ERROR_INVALID_FUNCTION, 0));
    return Transfer(0, buffer, size, done, ov);
  }
  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override {
    if (m_channel->winUsb) return Fail(Finish(ov, done, ERROR_INVALID_FUNCTION, 0));
    return Transfer(0, const_cast<void*>(buffer), size, done, ov, false);
  }
  DWORD FileType() override { return FILE_TYPE_UNKNOWN; }

  BOOL Cancel(OVERLAPPED* ov) override {
    Channel& c = *m_channel;
    std::unique_lock<std::mutex> guard(c.lock);
    if (!c.pending || (ov && c.ov != ov)) return Fail(ERROR_NOT_FOUND);
    if (!c.cancelSent) {
      c.cancelSent = true;
      if (!c.Send({wire::kCancel, 0, 0})) {
        guard.unlock();
        c.GiveUp();
        return TRUE;
      }
    }
    // The OVERLAPPED is the caller's again only once the device has answered.
    if (!c.changed.wait_for(guard, kCancelAnswerLimit, [&] { return !c.pending; })) {
      guard.unlock();
      c.GiveUp();
    }
    return TRUE;
  }

  BOOL Transfer(UCHAR pipe, void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov, bool bIn = true) {
    Channel& c = *m_channel;
    if (done) *done = 0;
    if (!bIn) return Send(pipe, buffer, size, done, ov);
    std::unique_lock<std::mutex> guard(c.lock);
    if (c.dead) return Fail(Finish(ov, done, ERROR_DEVICE_NOT_CONNECTED, 0));
    if (c.pending) return Fail(ERROR_BUSY);
    if (size == 0) return Finish(ov, done, 0, 0) == 0;
    if (ov) file::BeginOverlapped(ov);
    c.pending = true;
    c.buffer = buffer;
    c.size = std::min(size, wire::kMaxTransfer);
    c.ov = ov;
    if (!c.Send({wire::kRead, pipe, c.size})) {
      guard.unlock();
      c.GiveUp();
      if (done) *done = 0;
      return Fail(ERROR_DEVICE_NOT_CONNECTED);
    }
    if (ov) return Fail(ERROR_IO_PENDING);
    c.changed.wait(guard, [&] { return !c.pending; });
    if (done) *done = c.bytes;
    return c.error ? Fail(c.error) : TRUE;
  }

 private:
  BOOL Send(UCHAR pipe, const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
    Channel& c = *m_channel;
    {
      std::lock_guard<std::mutex> guard(c.lock);
      if (c.dead) return Fail(Finish(ov, done, ERROR_DEVICE_NOT_CONNECTED, 0));
    }
    const char* p = static_cast<const char*>(buffer);
    for (DWORD sent = 0; sent < size;) {
      const DWORD piece = std::min(size - sent, wire::kMaxTransfer);
      if (!c.Send({wire::kWrite, pipe, piece}, p + sent)) {
        c.GiveUp();
        return Fail(Finish(ov, done, ERROR_DEVICE_NOT_CONNECTED, 0));
      }
      sent += piece;
    }
    return Finish(ov, done, 0, size) == 0;
  }

  std::shared_ptr<Channel> m_channel;
};

std::shared_ptr<kernel::KernelObject> OpenInterface(std::u16string_view name, DWORD, DWORD) {
  SocketAddress address(name);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(Win32FromErrno(errno));
    return nullptr;
  }
  if (!address.Valid() || connect(fd, address.Address(), address.Length()) != 0) {
    // No emulator serves the interface: the device is not there.
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return std::make_shared<UsbInterfaceObject>(fd, IsWinUsbPath(name));
}

[[maybe_unused]] const bool s_registered = [] {
  file::RegisterDeviceOpener(u"\\\\?\\usb#", OpenInterface);
  return true;
}();

}  // namespace

std::string InterfaceSocketPath(std::u16string_view interfacePath) {
  return SocketFolder() + "/" + SocketName(interfacePath);
}

bool IsWinUsbPath(std::u16string_view interfacePath) {
  const std::u16string lower = zu::ToLowerInvariant(interfacePath);
  for (std::u16string_view guid : kWinUsbClasses)
    if (lower.find(guid) != std::u16string::npos) return true;
  return false;
}

int ListenInterface(std::u16string_view interfacePath) {
  std::error_code ec;
  std::filesystem::create_directories(SocketFolder(), ec);
  RemoveInterface(interfacePath);
  SocketAddress address(interfacePath);
  if (!address.Valid()) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, address.Address(), address.Length()) != 0 || listen(fd, 8) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

void RemoveInterface(std::u16string_view interfacePath) { unlink(InterfaceSocketPath(interfacePath).c_str()); }

bool IsWinUsbHandle(HANDLE device) {
  auto object = kernel::LookupHandleAs<UsbInterfaceObject>(device);
  return object && object->IsWinUsb();
}

BOOL TransferPipe(HANDLE device, UCHAR pipeId, void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
  auto object = kernel::LookupHandleAs<UsbInterfaceObject>(device);
  if (!object || !object->IsWinUsb()) return Fail(ERROR_INVALID_HANDLE);
  if (!buffer && size) return Fail(ERROR_NOACCESS);
  return object->Transfer(pipeId, buffer, size, done, ov, (pipeId & 0x80) != 0);
}

}  // namespace zu::usb
