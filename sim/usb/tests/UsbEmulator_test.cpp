// The emulator against a host that breaks the records, on both kinds of interface: each bad record ends the
// host's connection and is logged, the device itself stays plugged in.
#include "sim/usb/UsbEmulator.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/winusb/UsbInterface.h"
#include "platform/winusb/UsbWire.h"

namespace ZuUsbSim {
namespace {

namespace wire = zu::usb::wire;

constexpr const char* kFixture =
    "[node USB\\VID_AAAA&PID_BBBB\\SN]\n"
    "iface = {28D78FAD-5A12-11D1-AE5B-0000F803A8C2} \\\\?\\usb#vid_aaaa&pid_bbbb#sn#{28d78fad-5a12-11d1-ae5b-0000f803a8c2} http\n"
    "iface = {AFB4B8B5-6712-4AF4-9C8E-127A201138D7} \\\\?\\usb#vid_aaaa&pid_bbbb#sn#{afb4b8b5-6712-4af4-9c8e-127a201138d7} http\n";

struct Log {
  std::mutex lock;
  std::vector<std::string> lines;
  bool Has(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// A raw connection to an interface's socket.
int Connect(const std::u16string& path) {
  const std::string place = zu::usb::InterfaceSocketPath(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (place.size() >= sizeof address.sun_path) return -1;
  place.copy(address.sun_path, place.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(UsbEmulator, BadRecordsEndTheConnection) {
  UsbFixture fixture;
  std::string error;
  ASSERT_TRUE(ParseFixture(kFixture, fixture, error)) << error;
  Log log;
  CUsbEmulator emulator(fixture, {"127.0.0.1:9", ""}, [&](const std::string& line) {
    std::lock_guard<std::mutex> guard(log.lock);
    log.lines.push_back(line);
  });
  ASSERT_TRUE(emulator.Plug(error)) << error;
  struct Case {
    const char* name;
    wire::Header header;
  };
  // Per interface: the pipes of the other kind, an unknown record, a read of nothing or of too much.
  const std::vector<std::vector<Case>> cases = {
      {{"print: write on a WinUSB pipe", {wire::kWrite, 0x02, 1}},
       {"print: read on a WinUSB pipe", {wire::kRead, 0x81, 1}},
       {"print: unknown record", {'Q', 0, 0}},
       {"print: empty read", {wire::kRead, 0, 0}},
       {"print: oversized read", {wire::kRead, 0, wire::kMaxTransfer + 1}}},
      {{"winusb: plain write", {wire::kWrite, 0, 1}},
       {"winusb: plain read", {wire::kRead, 0, 1}},
       {"winusb: read on the OUT pipe", {wire::kRead, 0x02, 1}},
       {"winusb: unknown record", {'Q', 0x81, 0}},
       {"winusb: oversized write", {wire::kWrite, 0x02, wire::kMaxTransfer + 1}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const Case& c : cases[i]) {
      const int fd = Connect(fixture.interfaces[i].wsPath);
      ASSERT_GE(fd, 0) << c.name << ": the socket path is too long for this test's root";
      // A write's byte goes with it; the emulator refuses an oversized one from its header alone.
      const bool payload = c.header.op == wire::kWrite && c.header.length == 1;
      // The emulator may hang up before the byte after the header is sent.
      wire::SendRecord(fd, c.header, payload ? "x" : nullptr);
      char byte;
      EXPECT_LE(recv(fd, &byte, 1, 0), 0) << c.name << ": the connection ends";
      close(fd);
      EXPECT_TRUE(log.Has("refused " + std::to_string(i))) << c.name;
    }
  }
  // A read asked twice before an answer breaks the protocol too.
  const int fd = Connect(fixture.interfaces[0].wsPath);
  ASSERT_TRUE(wire::SendRecord(fd, {wire::kRead, 0, 10}));
  ASSERT_TRUE(wire::SendRecord(fd, {wire::kRead, 0, 10}));
  char byte;
  EXPECT_LE(recv(fd, &byte, 1, 0), 0);
  close(fd);
  EXPECT_TRUE(emulator.IsPlugged());
  const int again = Connect(fixture.interfaces[0].wsPath);
  EXPECT_GE(again, 0) << "still plugged in";
  close(again);
  emulator.Remove();
}

}  // namespace
}  // namespace ZuUsbSim
