/*
 * Moves bytes between local host connections and loopback TCP targets, one thread per interface
 * accepting and one thread per connection serving. Plug checks the targets, writes the fixture to
 * the device tree and starts the Accept threads, each of which hands new connections to Serve.
 * Serve decodes records from the host, forwards writes to the target and answers a read once the
 * target has bytes. Unplug wakes those threads by shutting down their sockets, joins them and
 * marks the nodes absent. m_Lock guards the connection and server lists; the plugged flag and
 * listener lists have no lock, so Plug, Unplug and Remove belong to one thread.
 */
#include "sim/usb/UsbEmulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/winusb/UsbInterface.h"
#include "platform/winusb/UsbWire.h"

namespace ZuUsbSim {
namespace {

namespace wire = zu::usb::wire;
using wire::ReceiveAll;
using wire::SendAll;

bool Answer(int fd, char op, unsigned char pipe, const void* data, std::uint32_t length) {
  return wire::SendRecord(fd, {op, pipe, length}, data);
}

// HOST:PORT with a numeric loopback host ("[::1]:P" for IPv6).
bool SplitTarget(const std::string& text, std::string& host, int& port) {
  // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and 8080, and the
  // brackets are then stripped to give "::1". On failure host and port may already have been
  // changed.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || p <= 0 || p > 65535) return false;
  port = static_cast<int>(p);
  in_addr v4{};
  in6_addr v6{};
  // Any 127.x.x.x address passes. inet_pton takes numeric addresses only, so a name such as
  // "localhost" is refused.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

int ConnectTcp(const std::string& host, int port) {
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    return -1;
  }
  // Both overlays write their family into the same storage, so ss_family selects IPv4 or IPv6
  // here.
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Hex(unsigned char pipe) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", pipe);
  return text;
}

}  // namespace

CUsbEmulator::CUsbEmulator(UsbFixture fixture, Targets targets, LogSink log)
    : m_Fixture(std::move(fixture)), m_Targets(std::move(targets)), m_Log(std::move(log)) {}

// Joins every thread before the members go away. The nodes stay in the tree marked absent; only
// Remove takes them out.
CUsbEmulator::~CUsbEmulator() { Unplug(); }

// Serve threads log concurrently, so a lock of its own keeps calls to the sink one at a time. An
// empty sink drops the line.
void CUsbEmulator::Log(const std::string& line) {
  std::lock_guard<std::mutex> guard(m_LogLock);
  if (m_Log) m_Log(line);
}

bool CUsbEmulator::TargetOf(size_t index, std::string& host, int& port) const {
  const std::string& target = m_Fixture.interfaces[index].target;
  if (target == "http") return SplitTarget(m_Targets.http, host, port);
  if (target == "soap") {
    if (!m_Targets.soap.empty()) return SplitTarget(m_Targets.soap, host, port);
    if (!SplitTarget(m_Targets.http, host, port)) return false;
    port = 8295;
    return true;
  }
  return SplitTarget(target, host, port);
}

bool CUsbEmulator::CheckTargets(std::string& error) const {
  for (size_t i = 0; i < m_Fixture.interfaces.size(); ++i) {
    std::string host;
    int port = 0;
    if (!TargetOf(i, host, port)) {
      error = "interface " + std::to_string(i) + ": target \"" + m_Fixture.interfaces[i].target +
              "\" is no loopback HOST:PORT (give --http, --soap)";
      return false;
    }
  }
  return true;
}

bool CUsbEmulator::Plug(std::string& error) {
  if (m_bPlugged) return true;
  if (!CheckTargets(error)) return false;
  if (DWORD e = AddToTree(m_Fixture)) {
    error = "the device tree refused the fixture, error " + std::to_string(e);
    return false;
  }
  for (size_t i = 0; i < m_Fixture.interfaces.size(); ++i) {
    const int fd = zu::usb::ListenInterface(m_Fixture.interfaces[i].wsPath);
    if (fd < 0) {
      error = "cannot listen for interface " + std::to_string(i) + ": errno " + std::to_string(errno);
      // Unplug returns at once while the flag is false, so it is set first to get the listeners
      // already started joined and the nodes marked absent.
      m_bPlugged = true;
      Unplug();
      return false;
    }
    m_ListenFds.push_back(fd);
    m_Listeners.emplace_back([this, i, fd] { Accept(i, fd); });
  }
  m_bPlugged = true;
  return true;
}

void CUsbEmulator::Unplug() {
  if (!m_bPlugged) return;
  // Shutting down makes the blocked accept4 fail and its thread return. The descriptors are closed
  // only after the join, so their numbers cannot be reused while a thread still holds them.
  for (int fd : m_ListenFds) shutdown(fd, SHUT_RDWR);
  for (std::thread& t : m_Listeners) t.join();
  for (int fd : m_ListenFds) close(fd);
  m_ListenFds.clear();
  m_Listeners.clear();
  for (const InterfaceSpec& iface : m_Fixture.interfaces) zu::usb::RemoveInterface(iface.wsPath);
  // With the Accept threads joined, no connection can be added any more. The server threads are
  // moved out and joined without m_Lock, because Serve takes that lock to finish and joining under
  // it would deadlock.
  std::list<std::thread> servers;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (int fd : m_Connections) shutdown(fd, SHUT_RDWR);
    servers.swap(m_Servers);
  }
  for (std::thread& t : servers) t.join();
  SetPresent(m_Fixture, false);
  m_bPlugged = false;
}

void CUsbEmulator::Remove() {
  // Runs first because it still writes the present value of the nodes that are about to be
  // removed.
  Unplug();
  RemoveFromTree(m_Fixture);
}

void CUsbEmulator::Accept(size_t index, int listenFd) {
  for (;;) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down: unplugged
    }
    // Listing the descriptor and its thread under one lock keeps Serve from removing the
    // descriptor until both are recorded.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Connections.push_back(fd);
    m_Servers.emplace_back([this, index, fd] { Serve(index, fd); });
  }
}

void CUsbEmulator::Serve(size_t index, int fd) {
  const std::string i = std::to_string(index);
  const bool bWinUsb = zu::usb::IsWinUsbPath(m_Fixture.interfaces[index].wsPath);
  const unsigned char inPipe = bWinUsb ? kBulkInPipe : 0;
  const unsigned char outPipe = bWinUsb ? kBulkOutPipe : 0;
  std::string host;
  int port = 0;
  // The result can be ignored: Plug has checked every target before any connection can arrive.
  TargetOf(index, host, port);
  Log("open " + i);
  int tcp = -1;
  bool pending = false;
  std::uint32_t asked = 0;
  std::vector<unsigned char> buffer;
  for (;;) {
    // Without a pending read the target is not polled for input, so its bytes wait in the socket
    // until the host asks. With no target connection only the first entry is polled and the second
    // keeps revents 0.
    pollfd fds[2] = {{fd, POLLIN, 0}, {tcp, static_cast<short>(pending ? POLLIN : 0), 0}};
    if (poll(fds, tcp >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      unsigned char raw[wire::kHeaderSize];
      if (!ReceiveAll(fd, raw, sizeof raw)) break;
      const wire::Header h = wire::Decode(raw);
      if (h.op == wire::kWrite) {
        // The length is checked before the buffer grows, so a record cannot demand more than
        // kMaxTransfer bytes.
        if (h.pipe != outPipe || h.length > wire::kMaxTransfer) {
          Log("refused " + i + " write on pipe " + Hex(h.pipe));
          break;
        }
        buffer.resize(h.length);
        if (!ReceiveAll(fd, buffer.data(), h.length)) break;
        // The target is connected on the first write and again after a loss. If it cannot be
        // reached, the bytes are dropped and the host's connection stays open.
        if (tcp < 0) {
          tcp = ConnectTcp(host, port);
          if (tcp < 0) Log("unreachable " + i + " " + host + ":" + std::to_string(port));
        }
        if (tcp >= 0 && !SendAll(tcp, buffer.data(), buffer.size())) {
          close(tcp);
          tcp = -1;
        }
        Log("write " + i + " pipe=" + Hex(h.pipe) + " " + std::to_string(h.length));
      } else if (h.op == wire::kRead) {
        // One read may be outstanding at a time. Zero is refused because recv would return 0 for
        // it, which below means that the target has closed.
        if (h.pipe != inPipe || pending || h.length == 0 || h.length > wire::kMaxTransfer) {
          Log("refused " + i + " read on pipe " + Hex(h.pipe));
          break;
        }
        pending = true;
        asked = h.length;
      } else if (h.op == wire::kCancel) {
        // A cancel that arrives after the data was sent finds nothing pending and gets no answer.
        // Otherwise the read ends before the recv below, so bytes already waiting are kept for the
        // next read.
        if (pending) {
          pending = false;
          Log("cancel " + i);
          if (!Answer(fd, wire::kCancelled, inPipe, nullptr, 0)) break;
        }
      } else {
        Log("refused " + i + " record '" + std::string(1, h.op) + "'");
        break;
      }
    }
    if (tcp >= 0 && pending && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      buffer.resize(asked);
      // Whatever is there answers the read. With asked=100, 40 waiting bytes give got=40; of 300
      // waiting, 100 go out and 200 stay for the next read.
      const ssize_t n = recv(tcp, buffer.data(), asked, 0);
      if (n <= 0) {
        // The target ended its connection; the next write opens another. The host's read waits on.
        close(tcp);
        tcp = -1;
        continue;
      }
      pending = false;
      Log("read " + i + " pipe=" + Hex(inPipe) + " asked=" + std::to_string(asked) + " got=" + std::to_string(n));
      if (!Answer(fd, wire::kData, inPipe, buffer.data(), static_cast<std::uint32_t>(n))) break;
    }
  }
  if (tcp >= 0) close(tcp);
  Log("close " + i);
  // The descriptor leaves the list and is closed under the lock, so Unplug cannot shut down a
  // number that has since been reused.
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Connections.remove(fd);
  close(fd);
}

}  // namespace ZuUsbSim
