// The interface sockets against a device written here, for both kinds of interface: plain transfers (printing
// class) and pipe transfers (WinUSB), their pending reads, cancels, and a device that breaks the protocol or goes.
#include "platform/winusb/UsbInterface.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "platform/winusb/UsbWire.h"

namespace {

namespace wire = zu::usb::wire;

// Lets one test body serve both kinds of interface. A zero pipe selects the plain file call, and
// as plain transfers also travel as pipe 0 in the records, the same field serves as the expected
// pipe in the checks.
struct Variant {
  const char* name;
  const char16_t* path;
  UCHAR inPipe;   // 0: ReadFile
  UCHAR outPipe;  // 0: WriteFile
};

// The class GUID in the path decides the kind: the second is in the list of WinUSB classes, the
// first is not. In the pipe ids the high bit marks IN, so 0x81 reads and 0x02 writes.
const Variant kVariants[] = {
    {"printing", u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_00#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", 0, 0},
    {"winusb", u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_01#1#{afb4b8b5-6712-4af4-9c8e-127a201138d7}", 0x81, 0x02},
};

// The device side of one interface: one connection, records read and written by the test.
class Device {
 public:
  // Listening starts in the constructor because opening the interface fails with
  // ERROR_FILE_NOT_FOUND while no socket is there.
  explicit Device(const char16_t* path) : m_path(path) { m_listen = zu::usb::ListenInterface(path); }
  ~Device() {
    if (m_fd >= 0) close(m_fd);
    if (m_listen >= 0) close(m_listen);
    // The socket file outlives its descriptors, so it has to be removed by name.
    zu::usb::RemoveInterface(m_path);
  }
  bool Listening() const { return m_listen >= 0; }
  void Accept() { m_fd = accept(m_listen, nullptr, nullptr); }
  wire::Header Next(std::string* payload = nullptr) {
    unsigned char raw[wire::kHeaderSize];
    // After a hang-up the header comes back with op 0, which is no record kind, so the caller's
    // check of op fails.
    if (!Exactly(raw, sizeof raw)) return {};
    wire::Header h = wire::Decode(raw);
    // Of the host's records only a write is followed by bytes; the length of a read is just the
    // size asked for, and waiting for that many would block. A test expecting a write must pass
    // payload, or the bytes stay in the stream and are taken for the next header.
    if (h.op == wire::kWrite && payload) {
      payload->resize(h.length);
      Exactly(payload->data(), h.length);
    }
    return h;
  }
  // False when the host hung up before all of it was sent.
  bool Answer(char op, UCHAR pipe, const std::string& data) {
    return wire::SendRecord(m_fd, {op, pipe, static_cast<std::uint32_t>(data.size())}, data.data());
  }
  void Unplug() {
    close(m_fd);
    // Keeps the destructor from closing the descriptor a second time.
    m_fd = -1;
  }

 private:
  bool Exactly(void* p, size_t n) { return wire::ReceiveAll(m_fd, p, n); }
  std::u16string m_path;
  int m_listen = -1;
  int m_fd = -1;
};

class Interface : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    // The order matters: the device listens, the handle is opened, then the connection is
    // accepted. The listen queue lets the open succeed before Accept runs, so one thread can play
    // both sides.
    m_device = std::make_unique<Device>(GetParam().path);
    ASSERT_TRUE(m_device->Listening());
    m_handle = CreateFileW(GetParam().path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(m_handle, INVALID_HANDLE_VALUE) << GetLastError();
    m_device->Accept();
    m_ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseHandle(m_ov.hEvent);
    // The handle is still invalid when SetUp stopped before or at the open.
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
    const UCHAR pipe = GetParam().inPipe;
    return pipe ? zu::usb::TransferPipe(m_handle, pipe, buffer, size, done, ov)
                : ReadFile(m_handle, buffer, size, done, ov);
  }
  BOOL Write(const std::string& data, DWORD* done, OVERLAPPED* ov) {
    const UCHAR pipe = GetParam().outPipe;
    // The cast is needed because TransferPipe has one buffer parameter for both directions; an OUT
    // pipe only reads from it.
    return pipe ? zu::usb::TransferPipe(m_handle, pipe, const_cast<char*>(data.data()),
                                        static_cast<DWORD>(data.size()), done, ov)
                : WriteFile(m_handle, data.data(), static_cast<DWORD>(data.size()), done, ov);
  }

  std::unique_ptr<Device> m_device;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  OVERLAPPED m_ov = {};
};

TEST_P(Interface, WritesReadsAndCancels) {
  DWORD done = 0;
  ASSERT_TRUE(Write("GET / HTTP/1.1\r\n\r\n", &done, &m_ov));
  // 14 characters of request line and two line ends of 2 bytes each. The write returns without an
  // answer, so the device can pick the record up afterwards on this same thread.
  EXPECT_EQ(done, 18u);
  std::string payload;
  wire::Header h = m_device->Next(&payload);
  EXPECT_EQ(h.op, wire::kWrite);
  EXPECT_EQ(h.pipe, GetParam().outPipe);
  EXPECT_EQ(payload, "GET / HTTP/1.1\r\n\r\n");

  char buffer[100] = {};
  SetLastError(0xdeadbeef);
  ASSERT_FALSE(Read(buffer, sizeof buffer, &done, &m_ov)) << "pends until the device answers";
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  h = m_device->Next();
  EXPECT_EQ(h.op, wire::kRead);
  EXPECT_EQ(h.pipe, GetParam().inPipe);
  EXPECT_EQ(h.length, 100u) << "the device sees the size asked for";
  ASSERT_TRUE(m_device->Answer(wire::kData, GetParam().inPipe, "hello"));
  // Waits, because the answer is delivered by the channel's receiving thread. The 5 bytes complete
  // the read although 100 were asked for.
  ASSERT_TRUE(GetOverlappedResult(m_handle, &m_ov, &done, TRUE));
  EXPECT_EQ(std::string(buffer, done), "hello");

  ASSERT_FALSE(Read(buffer, sizeof buffer, &done, &m_ov));
  // Takes the read record off the stream, so that the next one the device sees is the cancel.
  EXPECT_EQ(m_device->Next().op, wire::kRead);
  // CancelIo blocks until the device answers, so the answer must come from another thread. On this
  // one it would run into the five-second limit and the channel would be given up.
  std::thread device([&] {
    EXPECT_EQ(m_device->Next().op, wire::kCancel);
    EXPECT_TRUE(m_device->Answer(wire::kCancelled, GetParam().inPipe, ""));
  });
  EXPECT_TRUE(CancelIo(m_handle));
  device.join();
  SetLastError(0xdeadbeef);
  // Asks without waiting, so the aborted result must already be in place.
  EXPECT_FALSE(GetOverlappedResult(m_handle, &m_ov, &done, FALSE)) << "answered before CancelIo returned";
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  // The interface's own Cancel reports ERROR_NOT_FOUND when no read is pending, yet CancelIo is
  // expected to succeed.
  EXPECT_TRUE(CancelIo(m_handle)) << "nothing in flight";
}

TEST_P(Interface, ADeviceThatSendsMoreThanAskedIsGivenUp) {
  char buffer[4] = {};
  DWORD done = 0;
  ASSERT_FALSE(Read(buffer, sizeof buffer, &done, &m_ov));
  EXPECT_EQ(m_device->Next().op, wire::kRead);
  // The header announces 18 bytes for a read of 4, so the receiving thread stops before taking any
  // of the data. The result is not checked because the send may or may not get through.
  m_device->Answer(wire::kData, GetParam().inPipe, "far too many bytes");  // the host may hang up halfway
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(m_handle, &m_ov, &done, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0')) << "nothing of it reached the caller";
  SetLastError(0xdeadbeef);
  // The channel is marked dead before the pending read completes, so once that wait has returned a
  // write is sure to see it.
  EXPECT_FALSE(Write("x", &done, &m_ov)) << "the channel is gone, at once";
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_P(Interface, AnUnpluggedDeviceFailsEveryTransfer) {
  char buffer[16];
  DWORD done = 0;
  ASSERT_FALSE(Read(buffer, sizeof buffer, &done, &m_ov));
  EXPECT_EQ(m_device->Next().op, wire::kRead);
  m_device->Unplug();
  // Closing the device's end stops the receiving thread, which completes the pending read with the
  // error instead of leaving it waiting.
  EXPECT_FALSE(GetOverlappedResult(m_handle, &m_ov, &done, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  SetLastError(0xdeadbeef);
  // The dead channel is noticed before the read is marked as begun, hence no ERROR_IO_PENDING.
  EXPECT_FALSE(Read(buffer, sizeof buffer, &done, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED) << "not pending: failed at once";
  EXPECT_FALSE(Write("x", &done, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_P(Interface, TheOtherKindOfTransferIsRefused) {
  char buffer[8];
  DWORD done = 0;
  SetLastError(0xdeadbeef);
  if (GetParam().inPipe) {
    EXPECT_FALSE(ReadFile(m_handle, buffer, sizeof buffer, &done, &m_ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION) << "a WinUSB interface takes pipe transfers only";
    EXPECT_TRUE(zu::usb::IsWinUsbHandle(m_handle));
  } else {
    // The handle is a valid interface but of the plain kind, and is refused before anything
    // reaches the device.
    EXPECT_FALSE(zu::usb::TransferPipe(m_handle, 0x81, buffer, sizeof buffer, &done, &m_ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(zu::usb::IsWinUsbHandle(m_handle));
  }
  // An event is a live handle to another kind of object, so this checks the object's type and not
  // just whether the handle exists.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(zu::usb::TransferPipe(event, 0x81, buffer, sizeof buffer, &done, &m_ov)) << "not an interface";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

// The name becomes the suffix of each test, such as WritesReadsAndCancels/winusb, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Interface, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterfacePaths, AbsentDevicesAndPlaces) {
  SetLastError(0xdeadbeef);
  // The prefix leads to the USB opener, but nobody listens at this path, so the failed connect is
  // reported as a missing file.
  EXPECT_EQ(CreateFileW(u"\\\\?\\usb#vid_aaaa&pid_bbbb#none#{guid}", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(zu::usb::InterfaceSocketPath(u"\\\\?\\USB#VID_AAAA#X"), zu::usb::InterfaceSocketPath(u"\\\\?\\usb#vid_aaaa#x"))
      << "one place whatever the case";
  // Without this check, a function that gave every path the same place would pass the one above.
  EXPECT_NE(zu::usb::InterfaceSocketPath(u"\\\\?\\usb#a"), zu::usb::InterfaceSocketPath(u"\\\\?\\usb#b"));
}

}  // namespace
