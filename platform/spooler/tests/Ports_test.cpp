// Ports and port monitors: the level-2 port records a monitor look-up walks, transceive handles and the
// monitors' scripted XcvDataW answers, and the removals.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Checks how ports and monitors refer to each other: in enumerated records, through transceive
// handles, and when one of them is removed. The fixture adds two monitors and three ports, one of
// the ports without a monitor. Answers are scripted per monitor with SetXcvAnswer and read back
// through handles opened by OpenXcv. This constant is put into last-error and output variables
// before a call, so that a value left unwritten cannot pass for a real result.
constexpr DWORD kSentinel = 0xdeadbeef;

// The ASSERT leaves only this helper when it fails; the calling SetUp carries on. The environment
// is passed as null and is given a default, which a later test reads back.
void AddMonitorNamed(const std::u16string& name) {
  std::u16string n = name, dll = u"monitor.dll";
  MONITOR_INFO_2W info{n.data(), nullptr, dll.data()};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info))) << GetLastError();
}

// Gives the handle, or null with the reason in error. A failure that set no last error shows up as
// kSentinel instead of an older code.
HANDLE OpenXcv(const std::u16string& name, DWORD& error) {
  std::u16string n = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  SetLastError(kSentinel);
  error = OpenPrinterW(n.data(), &h, &defaults) ? 0 : GetLastError();
  return error ? nullptr : h;
}

class Ports : public ::testing::Test {
 protected:
  // The monitors come first because AddPort refuses a monitor name that is not installed. An empty
  // monitor name is accepted and makes a port without one.
  void SetUp() override {
    AddMonitorNamed(u"WSD Port Monitor");
    AddMonitorNamed(u"Corvo Standard TCP/IP Port");
    ASSERT_EQ(AddPort(u"USB001", u""), ERROR_SUCCESS);
    ASSERT_EQ(AddPort(u"WSD-1234", u"WSD Port Monitor", u"WSD port"), ERROR_SUCCESS);
    ASSERT_EQ(AddPort(u"IP_127.0.0.5", u"Corvo Standard TCP/IP Port"), ERROR_SUCCESS);
  }
};

TEST_F(Ports, LevelTwoRecordsNameTheirMonitorOrNone) {
  DWORD count = 0;
  // The lambda fixes the level and leaves the buffer, its size and the two counters to Enumerate.
  std::vector<BYTE> buf = Enumerate(count, [](BYTE* b, DWORD cb, DWORD* n, DWORD* r) {
    return EnumPortsW(nullptr, 2, b, cb, n, r);
  });
  ASSERT_EQ(count, 3u);
  auto* ports = reinterpret_cast<PORT_INFO_2W*>(buf.data());
  // The rows stand in name order, not in the order of adding: USB001 was added first but is
  // expected second.
  struct Expect {
    const char16_t* port;
    const char16_t* monitor;  // null: the record has none
  } expect[] = {{u"IP_127.0.0.5", u"Corvo Standard TCP/IP Port"}, {u"USB001", nullptr},
                {u"WSD-1234", u"WSD Port Monitor"}};
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(std::u16string(ports[i].pPortName), expect[i].port);
    // The null case needs its own branch, since building a string from a null pointer is
    // undefined.
    if (expect[i].monitor) {
      EXPECT_EQ(std::u16string(ports[i].pMonitorName), expect[i].monitor);
    } else {
      EXPECT_EQ(ports[i].pMonitorName, nullptr) << "USB001";
    }
    EXPECT_EQ(ports[i].fPortType, PORT_TYPE_WRITE);
  }
  // The count pointer is valid here, so the missing size pointer alone makes the call fail.
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, nullptr, &count)) << "no size pointer";
  EXPECT_EQ(AddPort(u"usb001", u""), ERROR_ALREADY_EXISTS) << "port names ignore case";
  EXPECT_EQ(AddPort(u"LPT1:", u"Missing Monitor"), ERROR_UNKNOWN_PRINT_MONITOR);
}

TEST_F(Ports, TransceiveHandlesFindTheirMonitorWhateverTheCase) {
  // An unknown port and an unknown monitor fail with different codes. An unknown form after the
  // comma gets the same code as an unknown monitor.
  struct Case {
    const char* what;
    std::u16string name;
    DWORD error;
  } cases[] = {
      {"port", u",XcvPort WSD-1234", 0},
      {"port in other case", u",XcvPort wsd-1234", 0},
      {"monitor", u",XcvMonitor WSD Port Monitor", 0},
      {"monitor in other case", u",XcvMonitor wsd port monitor", 0},
      {"unknown port", u",XcvPort LPT9:", ERROR_UNKNOWN_PORT},
      {"unknown monitor", u",XcvMonitor Nope", ERROR_INVALID_PRINTER_NAME},
      {"unknown form", u",Nothing", ERROR_INVALID_PRINTER_NAME},
  };
  // The answer belongs to the monitor, and a port handle reaches it through the monitor of
  // WSD-1234. The four bytes 1, 0, 0, 0 read back as the DWORD 1.
  ASSERT_EQ(SetXcvAnswer(u"WSD Port Monitor", u"IsCorvoDiscoPort", 0, {1, 0, 0, 0}), ERROR_SUCCESS);
  for (const auto& c : cases) {
    DWORD error = 0;
    HANDLE h = OpenXcv(c.name, error);
    EXPECT_EQ(error, c.error) << c.what;
    // Rows that expect an error end here. A row that should have opened but did not was already
    // reported by the check above.
    if (!h) continue;
    DWORD answer = 0, needed = 0, status = kSentinel;
    ASSERT_TRUE(XcvDataW(h, u"IsCorvoDiscoPort", nullptr, 0, reinterpret_cast<BYTE*>(&answer), 4, &needed, &status))
        << c.what;
    EXPECT_EQ(status, 0u) << c.what;
    EXPECT_EQ(answer, 1u) << c.what;
    ClosePrinter(h);
  }
}

TEST_F(Ports, ScriptedAnswersGiveSizeStatusAndBytes) {
  std::u16string serial = u"CN12345";
  // Seven characters and the terminator make (7 + 1) * 2 = 16 bytes, which is why 15 is too short
  // and 16 is enough in the table below.
  std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(serial.c_str()),
                          reinterpret_cast<const BYTE*>(serial.c_str()) + (serial.size() + 1) * 2);
  ASSERT_EQ(SetXcvAnswer(u"WSD Port Monitor", u"GetSerialNumber", 0, bytes), ERROR_SUCCESS);
  ASSERT_EQ(SetXcvAnswer(u"WSD Port Monitor", u"AddPort", ERROR_ALREADY_EXISTS, {}), ERROR_SUCCESS);
  DWORD error = 0;
  HANDLE h = OpenXcv(u",XcvPort WSD-1234", error);
  ASSERT_NE(h, nullptr);
  // In all of these rows XcvDataW itself returns TRUE, even for a short buffer or an unknown
  // command; the outcome is in the status word. The needed size is 16 whether the buffer is
  // missing or one byte short, and 0 where there are no bytes to give.
  struct Case {
    const char* what;
    const char16_t* command;
    DWORD cbOut;
    DWORD status;
    DWORD needed;
    bool copied;
  } cases[] = {
      {"size first", u"GetSerialNumber", 0, ERROR_INSUFFICIENT_BUFFER, 16, false},
      {"short buffer", u"GetSerialNumber", 15, ERROR_INSUFFICIENT_BUFFER, 16, false},
      {"buffer of that size", u"GetSerialNumber", 16, 0, 16, true},
      {"scripted failure", u"AddPort", 0, ERROR_ALREADY_EXISTS, 0, false},
      {"command names are exact", u"getserialnumber", 16, ERROR_INVALID_PARAMETER, 0, false},
      {"unknown command", u"IsCorvoDiscoPort", 16, ERROR_INVALID_PARAMETER, 0, false},
  };
  for (const auto& c : cases) {
    // The buffer is larger than any cbOut in the table and filled with 0xcc, so its first byte
    // tells whether something was copied: 'C' from the serial number, or still 0xcc.
    std::vector<BYTE> out(32, 0xcc);
    DWORD needed = kSentinel, status = kSentinel;
    ASSERT_TRUE(XcvDataW(h, c.command, nullptr, 0, c.cbOut ? out.data() : nullptr, c.cbOut, &needed, &status))
        << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(needed, c.needed) << c.what;
    EXPECT_EQ(out[0] == 'C', c.copied) << c.what;
    if (!c.copied) {
      EXPECT_EQ(out[0], 0xcc) << c.what << ": output untouched";
    }
  }
  ClosePrinter(h);

  // A port without a monitor opens, but nobody answers through it.
  h = OpenXcv(u",XcvPort USB001", error);
  ASSERT_NE(h, nullptr);
  DWORD needed = 0, status = 0;
  SetLastError(kSentinel);
  // Unlike the rows above, the call itself fails here, and the reason is in the last error rather
  // than in status.
  EXPECT_FALSE(XcvDataW(h, u"GetSerialNumber", nullptr, 0, nullptr, 0, &needed, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINT_MONITOR);
  ClosePrinter(h);
  AddPrinterNamed(u"Fax");
  Printer p(u"Fax");
  SetLastError(kSentinel);
  EXPECT_FALSE(XcvDataW(p.get(), u"GetSerialNumber", nullptr, 0, nullptr, 0, &needed, &status))
      << "a printer handle is no transceive handle";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Ports, MonitorsAndTheirRemoval) {
  DWORD count = 0;
  std::vector<BYTE> buf = Enumerate(count, [](BYTE* b, DWORD cb, DWORD* n, DWORD* r) {
    return EnumMonitorsW(nullptr, 2, b, cb, n, r);
  });
  ASSERT_EQ(count, 2u);
  // Monitors come in name order too: the Corvo one takes index 0 although it was added second.
  EXPECT_EQ(std::u16string(reinterpret_cast<MONITOR_INFO_2W*>(buf.data())[1].pName), u"WSD Port Monitor");
  // AddMonitorNamed passed no environment, so this is the default filled in on adding.
  EXPECT_EQ(std::u16string(reinterpret_cast<MONITOR_INFO_2W*>(buf.data())[1].pEnvironment), u"Windows x64");

  std::u16string dup = u"wsd port monitor";
  // The name differs from the installed monitor only in case, and that is enough to count as a
  // duplicate.
  MONITOR_INFO_2W info{dup.data(), nullptr, nullptr};
  SetLastError(kSentinel);
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_MONITOR_ALREADY_INSTALLED);

  // With this printer on WSD-1234, neither the port nor the monitor that owns it can be removed.
  AddPrinterNamed(u"Queue", u"WSD-1234");
  WCHAR wsd[] = u"WSD Port Monitor", missing[] = u"Missing";
  SetLastError(kSentinel);
  EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, wsd)) << "its port is a printer's";
  EXPECT_EQ(GetLastError(), ERROR_PRINT_MONITOR_IN_USE);
  EXPECT_EQ(DeletePort(u"wsd-1234"), ERROR_BUSY);
  SetLastError(kSentinel);
  EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, missing));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINT_MONITOR);

  Printer q(u"Queue", PRINTER_ALL_ACCESS);
  // Deleting the printer frees the port. The monitor can then go without a separate DeletePort,
  // and it takes its port along.
  ASSERT_TRUE(DeletePrinter(q.get()));
  ASSERT_TRUE(DeleteMonitorW(nullptr, nullptr, wsd));
  PortRecord port;
  EXPECT_EQ(LoadPort(u"WSD-1234", port), ERROR_UNKNOWN_PORT) << "its ports went with it";
  // USB001 belongs to no monitor, so removing one left it in place; the second delete finds
  // nothing.
  EXPECT_EQ(DeletePort(u"USB001"), ERROR_SUCCESS);
  EXPECT_EQ(DeletePort(u"USB001"), ERROR_UNKNOWN_PORT);
}

}  // namespace
