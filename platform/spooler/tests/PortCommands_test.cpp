// The monitors acting on "AddPort", "ConfigPort" and "DeletePort", the port name taken from their input, and the
// log of every transceive call.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/spooler/SpoolCommands.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Sends port commands through transceive handles and checks the status the monitor reports, then
// what the port store or the call log holds afterwards. The fixture registers both monitors before
// a test opens a handle on one. DiscoBuffer and Text shape the input, and Send passes it on and
// returns the monitor's status word. The two monitors take the port name in different forms: one
// from a fixed block, the other as zero-terminated text.
constexpr const char16_t* kDisco = u"Corvo Discovery Port Monitor (corvo Z 100)";

// A failed open is recorded without ending the test, and null comes back. The name is copied
// because OpenPrinterW takes a writable string.
HANDLE Open(const std::u16string& name) {
  std::u16string n = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(n.data(), &h, &defaults)) << GetLastError();
  return h;
}

// The discovery monitor's 384 bytes: three fields of 64 characters.
std::vector<BYTE> DiscoBuffer(const std::u16string& port) {
  // The zero fill supplies the terminator: "CN12345" takes 14 bytes and zeros follow. A name of 64
  // or more characters would fill the first field and leave none.
  std::vector<BYTE> b(384, 0);
  std::memcpy(b.data(), port.data(), std::min<size_t>(port.size(), 64) * 2);
  return b;
}

// The text goes out with its terminator, which c_str() guarantees is readable: "OTHER" becomes 12
// bytes.
std::vector<BYTE> Text(const std::u16string& text) {
  const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(p, p + (text.size() + 1) * 2);
}

// Two results are kept apart: the return value of XcvDataW says whether the call reached a
// monitor, and status carries the monitor's own answer. Status starts at a value no test expects,
// so an unwritten one shows up.
DWORD Send(HANDLE h, const char16_t* command, std::vector<BYTE> input) {
  DWORD needed = 0, status = 0xdeadbeef;
  EXPECT_TRUE(XcvDataW(h, command, input.empty() ? nullptr : input.data(), static_cast<DWORD>(input.size()), nullptr,
                       0, &needed, &status));
  return status;
}

class PortCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* name : {kDisco, kLocalPortMonitor}) {
      std::u16string n = name, dll = u"monitor.dll";
      MONITOR_INFO_2W info{n.data(), nullptr, dll.data()};
      ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info))) << GetLastError();
    }
  }
};

TEST_F(PortCommands, DiscoveryMonitorAddsConfiguresAndDeletes) {
  HANDLE h = Open(std::u16string(u",XcvMonitor ") + kDisco);
  EXPECT_EQ(Send(h, u"AddPort", DiscoBuffer(u"CN12345")), 0u);
  EXPECT_EQ(Send(h, u"AddPort", DiscoBuffer(u"cn12345")), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Send(h, u"ConfigPort", DiscoBuffer(u"CN12345")), 0u);
  EXPECT_EQ(Send(h, u"ConfigPort", DiscoBuffer(u"NOPE")), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  // Setting the even bytes of the first 128 gives 64 letters 'A' in little-endian UTF-16. The
  // first field is then full, and the zeros of the next field must not count as its terminator.
  std::vector<BYTE> unterminated(384, 0);
  for (size_t i = 0; i < 64; ++i) unterminated[i * 2] = 'A';
  EXPECT_EQ(Send(h, u"AddPort", unterminated), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no terminator";
  EXPECT_EQ(Send(h, u"AddPort", {}), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no input";
  ClosePrinter(h);
  PortRecord port;
  ASSERT_EQ(LoadPort(u"CN12345", port), 0u);
  EXPECT_EQ(port.monitor, kDisco);

  // A printer on the port is what makes it busy; the same DeletePort succeeds once
  // RemovePrinterCommand has taken the printer away.
  AddPrinterNamed(u"Office", u"CN12345");
  HANDLE hPort = Open(u",XcvPort CN12345");
  // DeletePort gets a single field of 64 characters here, not the 384-byte block. The 14 copied
  // bytes are the seven characters, and the zero fill ends them.
  std::vector<BYTE> field(128, 0);
  std::memcpy(field.data(), u"CN12345", 14);
  EXPECT_EQ(Send(hPort, u"DeletePort", field), static_cast<DWORD>(ERROR_BUSY)) << "in use";
  std::string message;
  ASSERT_EQ(RemovePrinterCommand(u"Office", message), 0u) << message;
  EXPECT_EQ(Send(hPort, u"DeletePort", field), 0u);
  ClosePrinter(hPort);
  EXPECT_EQ(LoadPort(u"CN12345", port), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
}

TEST_F(PortCommands, LocalMonitorTakesTheNameAsText) {
  HANDLE h = Open(u",XcvMonitor Local Port");
  EXPECT_EQ(Send(h, u"AddPort", Text(u"CN12345_FAX")), 0u);
  // One character in two bytes, passed without the terminator that Text would add.
  std::u16string noZero = u"X";
  EXPECT_EQ(Send(h, u"AddPort", std::vector<BYTE>(reinterpret_cast<const BYTE*>(noZero.data()),
                                                  reinterpret_cast<const BYTE*>(noZero.data()) + 2)),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Another monitor's port is not this one's to delete.
  ASSERT_EQ(AddPort(u"OTHER", kDisco), 0u);
  EXPECT_EQ(Send(h, u"DeletePort", Text(u"OTHER")), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  EXPECT_EQ(Send(h, u"DeletePort", Text(u"CN12345_FAX")), 0u);
  ClosePrinter(h);
}

TEST_F(PortCommands, ScriptedAnswerWinsAndEveryCallIsLogged) {
  ASSERT_EQ(SetXcvAnswer(kDisco, u"AddPort", ERROR_ACCESS_DENIED, {}), 0u);
  // Clearing the log here makes the count of two below cover just the two sends of this test.
  ASSERT_EQ(ClearXcvLog(), 0u);
  HANDLE h = Open(std::u16string(u",XcvMonitor ") + kDisco);
  EXPECT_EQ(Send(h, u"AddPort", DiscoBuffer(u"CN1")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // No answer is scripted for this command, so it is refused, yet it must still appear in the log.
  EXPECT_EQ(Send(h, u"IsCorvoDiscoPort", {}), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
  PortRecord port;
  // The scripted status replaces the monitor's own work, so no port was stored.
  EXPECT_EQ(LoadPort(u"CN1", port), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  std::vector<XcvCall> calls;
  ASSERT_EQ(ReadXcvLog(calls), 0u);
  ASSERT_EQ(calls.size(), 2u);
  // The log names the target without the comma that starts the name given to OpenPrinterW.
  EXPECT_EQ(calls[0].target, std::u16string(u"XcvMonitor ") + kDisco);
  EXPECT_EQ(calls[0].command, u"AddPort");
  EXPECT_EQ(calls[0].input, DiscoBuffer(u"CN1"));
  EXPECT_EQ(calls[1].command, u"IsCorvoDiscoPort");
  EXPECT_TRUE(calls[1].input.empty());
}

}  // namespace
