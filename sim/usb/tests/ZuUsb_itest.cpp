// The USB connection through zu-usb to the device emulator: the device tree the emulator fills, the channel lock
// between processes, the read-ahead of the printing class seen in the emulator's read log, the WinUSB bulk pipes,
// the second service type, and unplugging.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iofactory/IOFactory.h"
#include "deviceio/iousb/IOUSB.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"
#include "foundation/utils/Progress.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Time.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

using ZuIOStack::CHTTPClient;
using ZuIOStack::CIOUSB;
using ZuIOStack::IDeviceConnection;
using ZuIOStack::peers::Spawn;

// The emulator's log numbers the interfaces in the fixture's order, which is also the order of
// these three paths: 0 is REST, 1 printing, 2 WinUSB. The tests below search the log by that
// number.
constexpr const char16_t* kRestPath = u"\\\\?\\usb#vid_aaaa&pid_bbbb#sn#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr const char16_t* kPrintPath =
    u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_00#7&aaaa&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr const char16_t* kWinUsbPath =
    u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_01#7&aaaa&0&0001#{afb4b8b5-6712-4af4-9c8e-127a201138d7}";
constexpr const char* kTree = "/DevMgmt/DiscoveryTree.xml";

// The tests' directory lies three levels below the root.
std::string SourceRoot() { return zu::testing::SourceDir() + "/../../.."; }
std::string Build(const std::string& relative) { return zu::testing::BinaryDir() + "/" + relative; }

// One line of a child's standard output.
std::string ReadLine(int fd) {
  // Reads byte by byte so that nothing after the line feed is taken from the pipe; the next call
  // then starts at the next line. It waits for a whole line, and when the child ends early it
  // returns what had come, perhaps nothing, which the callers' comparisons then report.
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// A started process, stopped (SIGTERM, then SIGKILL) when the object goes.
struct Child {
  // Also -1 once the process has been stopped and reaped.
  pid_t pid = -1;
  int out = -1;
  Child(const std::vector<std::string>& args) { pid = Spawn(args, &out); }
  ~Child() { Stop(); }
  void Stop() {
    // Makes a second Stop harmless. It also keeps -1 away from kill, which would take it as every
    // process the caller may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // 200 tries of 10 ms give the child about 2 s to end by itself.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      usleep(10000);
    }
    // Still set only when the tries ran out. SIGKILL cannot be caught, so the wait without WNOHANG
    // ends and leaves no zombie.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    close(out);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
};

// Continues on every report; SetMessage runs the hook once.
class HookProgress : public ZuUtils::CProgress {
 public:
  std::function<void()> hook;
  bool SetMessage(DWORD, ...) override {
    // The hook is emptied before it runs, so later messages find nothing to call.
    if (hook) std::exchange(hook, nullptr)();
    return true;
  }
  bool OnProgress(double, DWORD, va_list) override { return true; }
};

class ZuUsb : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before a connection is opened, so that the name winusb.dll leads to the library built
    // here.
    setenv("ZU_STANDINS", ("winusb.dll=" + Build("sim/usb/ZuWinUsb.so")).c_str(), 1);
    m_out = zu::testing::MakeTempDir("device");
    m_log = zu::testing::MakeTempDir("usb") + "/reads.log";
    // Port 0 lets the system pick a free port; the ready line tells which one it was.
    m_device = std::make_unique<Child>(std::vector<std::string>{
        "python3", SourceRoot() + "/sim/device/zu-device", "--address", "127.0.0.1", "--port", "0", "--model", "xml",
        "--out", m_out});
    const std::string ready = ReadLine(m_device->out);
    ASSERT_EQ(ready.rfind("ready http://", 0), 0u) << ready;
    m_http = ready.substr(13);
  }
  void TearDown() override {
    // The emulator goes first, as it forwards to the device.
    m_usb.reset();
    m_device.reset();
  }

  // zu-usb with the fixture file (the shipped one unless given).
  void StartUsb(const std::string& fixture = std::string()) {
    const std::string path = fixture.empty() ? SourceRoot() + "/sim/usb/fixtures/corvo-usb.ini" : fixture;
    m_usb = std::make_unique<Child>(std::vector<std::string>{Build("sim/usb/zu-usb"), "--device", path, "--http",
                                                             m_http, "--log", m_log});
    // The number is the count of interfaces plugged in. Waiting for this line matters: Init looks
    // for the device in the tree that zu-usb fills.
    ASSERT_EQ(ReadLine(m_usb->out), "ready 3");
    ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
    ASSERT_EQ(m_usbDevice.Init(u"SN", nullptr, true), S_OK);
  }

  // The types are in order of preference. The result may be null, and the caller disposes of it.
  IDeviceConnection* Connect(std::vector<DWORD> types) {
    return ZuIOStack::CIOFactory::CreateDeviceConnection(&m_usbDevice, types);
  }

  // Reads the log anew at each call, so tests can compare counts before and after a transfer.
  // Prefixes end in a space, so that "read 1 " does not match an interface 10.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::ifstream in(m_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  // Goes to the device over plain HTTP, past the USB emulator, and so gives the answer to compare
  // with.
  std::string CurlTree() const {
    return ZuIOStack::peers::Run({"curl", "-s", "http://" + m_http + kTree}).text;
  }

  // A GET of the discovery tree on a client over the connection gives 200 and what curl gets.
  void ExpectTree(IDeviceConnection* pConnection, const std::string& what) {
    // The connection need not be open: callers pass it unopened or closed again, and still dispose
    // of it afterwards.
    CHTTPClient client(pConnection);
    EXPECT_EQ(client.Navigate(zu::ToUtf16(kTree).c_str(), 0, nullptr), S_OK) << what;
    EXPECT_EQ(client.GetStatusCode(), 200u) << what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.GetContent()), client.GetContentLength()), CurlTree())
        << what;
  }

  std::string m_out, m_log, m_http;
  std::unique_ptr<Child> m_device, m_usb;
  ZuDeviceManager::CUSBDevice m_usbDevice;
};

TEST_F(ZuUsb, TheDiscoveryTreeAsCurlGetsIt) {
  StartUsb();
  // Without this, two empty answers would compare as equal below.
  ASSERT_GT(CurlTree().size(), 1000u);
  for (DWORD type : {ZuDeviceManager::kFunctionRest, ZuDeviceManager::kFunctionPrint, ZuDeviceManager::kFunctionWinUsb}) {
    IDeviceConnection* pConnection = Connect({type});
    ASSERT_NE(pConnection, nullptr) << type;
    ExpectTree(pConnection, "function " + std::to_string(type));
    pConnection->Dispose();
  }
  // Every transfer of the WinUSB function went over its bulk pipes, the others over plain transfers.
  for (const std::string& line : LogLines("write 2 ")) EXPECT_NE(line.find("pipe=0x02"), std::string::npos) << line;
  for (const std::string& line : LogLines("read 2 ")) EXPECT_NE(line.find("pipe=0x81"), std::string::npos) << line;
  // The loops above pass on an empty list, so these two checks prove that there were transfers to
  // look at.
  EXPECT_FALSE(LogLines("read 2 ").empty());
  EXPECT_FALSE(LogLines("write 2 ").empty());
  for (const std::string& line : LogLines("read 0 ")) EXPECT_NE(line.find("pipe=0x00"), std::string::npos) << line;
  EXPECT_TRUE(LogLines("refused").empty());
}

TEST_F(ZuUsb, WinUsbUsesTheBulkPipes) {
  StartUsb();
  IDeviceConnection* pConnection = Connect({ZuDeviceManager::kFunctionWinUsb});
  ASSERT_NE(pConnection, nullptr);
  ASSERT_EQ(pConnection->Open(nullptr), S_OK);
  // The pipes and the buffer are not part of the interface that the factory returns.
  auto* pUsb = dynamic_cast<CIOUSB*>(pConnection);
  ASSERT_NE(pUsb, nullptr);
  EXPECT_TRUE(pUsb->IsWinUsb());
  EXPECT_EQ(pUsb->GetBulkInPipe(), 0x81);
  EXPECT_EQ(pUsb->GetBulkOutPipe(), 0x02);
  EXPECT_FALSE(pUsb->HasShadowBuffer());
  EXPECT_EQ(std::u16string(pConnection->GetServiceAddress()), kWinUsbPath);
  pConnection->Close();
  pConnection->Dispose();
}

TEST_F(ZuUsb, TheChannelLockKeepsASecondProcessOut) {
  StartUsb();
  IDeviceConnection* pFirst = Connect({ZuDeviceManager::kFunctionRest});
  ASSERT_NE(pFirst, nullptr);
  ASSERT_EQ(pFirst->Open(nullptr), S_OK);
  const std::u16string lockName = u"Global\\##?#usb#vid_aaaa&pid_bbbb#sn#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  EXPECT_EQ(CIOUSB::ChannelLockName(kRestPath), lockName);
  HANDLE hLock = OpenEventW(EVENT_ALL_ACCESS, FALSE, lockName.c_str());
  EXPECT_NE(hLock, nullptr) << "the lock is the named event";
  // A named event lives as long as any handle to it, so keeping this one would make the later
  // check that the name is gone fail.
  if (hLock) CloseHandle(hLock);

  const std::string holder = Build("sim/usb/zu_usb_holder");
  {
    // The holder takes the serial number and the function type; 1 is REST, the channel that pFirst
    // holds.
    Child second({holder, "SN", "1"});
    EXPECT_EQ(ReadLine(second.out), "open 0x83E8F4FC") << "busy while the first holds it";
  }
  // Two sessions: one Close keeps the lock.
  ASSERT_EQ(pFirst->Open(nullptr), S_OK);
  // The count goes from two to one, so the lock must stay.
  ASSERT_EQ(pFirst->Close(), S_OK);
  {
    Child second({holder, "SN", "1"});
    EXPECT_EQ(ReadLine(second.out), "open 0x83E8F4FC");
  }
  ASSERT_EQ(pFirst->Close(), S_OK);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, lockName.c_str()), nullptr) << "gone with the last session";
  {
    Child second({holder, "SN", "1"});
    EXPECT_EQ(ReadLine(second.out), "open 0x00000000") << "free after the last Close";
    // Held by the other process now: this one waits in OpenSession until it lets go.
    IDeviceConnection* pMine = Connect({ZuDeviceManager::kFunctionRest});
    // Making the connection takes no lock; that is left to Open, so this works while the other
    // process holds the channel.
    ASSERT_NE(pMine, nullptr);
    CHTTPClient client(pMine);
    // The client keeps a reference of its own, so the connection lives on in it.
    pMine->Dispose();
    EXPECT_EQ(client.OpenSession(nullptr, 0), static_cast<HRESULT>(0x83E8F5F4)) << "no wait with time-out 0";
    // The retries' sleeps and the time-out on the layer's virtual clock, whatever the load of the machine.
    zu::VirtualClock clock;
    const DWORD start = GetTickCount();
    EXPECT_EQ(client.OpenSession(nullptr, 1000), static_cast<HRESULT>(0x83E8F5F4)) << "busy until the time-out";
    // Tries come every 200 ms, so the wait may run past 1000 ms by one step, up to 1200 ms, but
    // must not end early.
    EXPECT_GE(GetTickCount() - start, 1000u);
    EXPECT_LE(GetTickCount() - start, 1200u) << "one 200 ms retry at the most after the time-out";
    HookProgress progress;
    // Runs inside OpenSession, at the first message it reports. Waiting for "closed" makes sure
    // the other process has let the channel go before the hook returns, so a later retry can
    // succeed.
    progress.hook = [&] {
      kill(second.pid, SIGTERM);
      EXPECT_EQ(ReadLine(second.out), "closed");
    };
    EXPECT_EQ(client.OpenSession(&progress, 1000), S_OK) << "retried every 200 ms within 1000 ms";
    EXPECT_EQ(client.CloseSession(), S_OK);
  }
  pFirst->Dispose();
}

TEST_F(ZuUsb, ThePrintingClassReadsAhead) {
  StartUsb();
  IDeviceConnection* pConnection = Connect({ZuDeviceManager::kFunctionPrint});
  ASSERT_NE(pConnection, nullptr);
  ASSERT_EQ(pConnection->Open(nullptr), S_OK);
  ASSERT_TRUE(dynamic_cast<CIOUSB*>(pConnection)->HasShadowBuffer());
  // Written by hand, since the test uses the connection's Write and Read directly and no HTTP
  // client that would read in sizes of its own.
  const std::string request = std::string("GET ") + kTree + " HTTP/1.1\r\nHOST: localhost\r\n\r\n";
  DWORD written = 0;
  ASSERT_EQ(pConnection->Write(reinterpret_cast<const unsigned char*>(request.data()),
                               static_cast<DWORD>(request.size()), &written, nullptr),
            S_OK);
  ASSERT_EQ(written, request.size());

  // Each refill asks the device for 2048 bytes and holds what had come (the device may answer in pieces); the
  // reads after it take the rest of those bytes from the buffer, never part from it and part from the device.
  unsigned char buffer[4096];
  // fill is what the last refill brought, and taken is how much of it the reads have used since.
  DWORD got = 0, fill = 0, taken = 0;
  size_t refills = 0;
  bool servedFromBuffer = false;
  std::vector<std::string> reads;
  // Ends at the first read that adds no line to the log. The bound of 60 keeps a buffer that
  // serves nothing from looping on.
  for (int i = 0; i < 60 && !servedFromBuffer; ++i) {
    ASSERT_EQ(pConnection->Read(buffer, 100, &got, nullptr), S_OK);
    reads = LogLines("read 1 ");
    // No new line means the device was not asked, so the bytes came from the buffer.
    if (reads.size() == refills) {
      servedFromBuffer = true;
    } else {
      ASSERT_EQ(reads.size(), refills + 1) << "one device read per refill";
      refills = reads.size();
      std::smatch m;
      ASSERT_TRUE(std::regex_search(reads.back(), m, std::regex("asked=2048 got=([0-9]+)"))) << reads.back();
      fill = static_cast<DWORD>(std::stoul(m[1]));
      taken = 0;
    }
    // If a refill brought 250 bytes, the reads give 100, 100 and 50; the last is short and not
    // topped up from the device.
    EXPECT_EQ(got, std::min<DWORD>(100, fill - taken));
    taken += got;
  }
  EXPECT_TRUE(servedFromBuffer) << "a later read came from the buffer";
  // Empties the buffer, so that the large read below cannot be answered from what is left in it.
  while (taken < fill) {
    ASSERT_EQ(pConnection->Read(buffer, 100, &got, nullptr), S_OK);
    EXPECT_EQ(got, std::min<DWORD>(100, fill - taken));
    taken += got;
  }
  EXPECT_EQ(LogLines("read 1 ").size(), refills) << "the buffer served those reads";
  ASSERT_EQ(pConnection->Read(buffer, sizeof buffer, &got, nullptr), S_OK);
  reads = LogLines("read 1 ");
  ASSERT_EQ(reads.size(), refills + 1);
  EXPECT_NE(reads.back().find("asked=4096"), std::string::npos) << "a large read goes straight: " << reads.back();
  pConnection->Close();
  pConnection->Dispose();
}

TEST_F(ZuUsb, TheSecondServiceTypeOpensWhenTheFirstHasNoPath) {
  // The REST node without its interface: its function is there, with no path.
  std::ifstream in(SourceRoot() + "/sim/usb/fixtures/corvo-usb.ini");
  // Drops just the lines with the REST interface's class and keeps its node, so the function still
  // exists but has an empty address.
  std::ostringstream text;
  for (std::string line; std::getline(in, line);)
    if (line.find("{6BDD1FC6") == std::string::npos) text << line << "\n";
  const std::string fixture = zu::testing::MakeTempDir("fixture") + "/no-rest-path.ini";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // zu-usb reads it.
  std::ofstream(fixture) << text.str();
  // Started here and not through StartUsb, which insists on three interfaces; this fixture has
  // two.
  m_usb = std::make_unique<Child>(std::vector<std::string>{Build("sim/usb/zu-usb"), "--device", fixture, "--http",
                                                           m_http, "--log", m_log});
  ASSERT_EQ(ReadLine(m_usb->out), "ready 2");
  ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
  ASSERT_EQ(m_usbDevice.Init(u"SN", nullptr, true), S_OK);
  ZuDeviceManager::IDeviceFunction* pRest = nullptr;
  ASSERT_EQ(m_usbDevice.GetFunction(ZuDeviceManager::kFunctionRest, &pRest), S_OK);
  EXPECT_TRUE(pRest->GetAddress().empty());

  // REST comes first but has no path, so Open must go on to printing.
  IDeviceConnection* pConnection = Connect({ZuDeviceManager::kFunctionRest, ZuDeviceManager::kFunctionPrint});
  ASSERT_NE(pConnection, nullptr);
  ASSERT_EQ(pConnection->Open(nullptr), S_OK);
  EXPECT_EQ(std::u16string(pConnection->GetServiceAddress()), kPrintPath);
  pConnection->Close();
  ExpectTree(pConnection, "after it");
  pConnection->Dispose();
}

TEST_F(ZuUsb, UnpluggedTheChannelBreaksAndReplugged) {
  StartUsb();
  IDeviceConnection* pConnection = Connect({ZuDeviceManager::kFunctionPrint});
  ASSERT_NE(pConnection, nullptr);
  ASSERT_EQ(pConnection->Open(nullptr), S_OK);
  ASSERT_TRUE(pConnection->IsOpen());

  // The signal pulls the device out while zu-usb keeps running. Its answer is awaited so that the
  // read below cannot come before the unplugging.
  kill(m_usb->pid, SIGUSR1);
  ASSERT_EQ(ReadLine(m_usb->out), "unplugged");
  unsigned char buffer[64];
  // A value other than 0, to show that the failed Read sets the count itself.
  DWORD got = 7;
  EXPECT_EQ(pConnection->Read(buffer, sizeof buffer, &got, nullptr), ZuIOStack::IOError_Fail);
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(pConnection->IsOpen()) << "the failed read broke the channel";
  EXPECT_FALSE(pConnection->IsOpen()) << "and it stays broken";
  EXPECT_TRUE(FAILED(pConnection->Open(nullptr))) << "nothing to open while unplugged";
  EXPECT_FALSE(pConnection->IsOpen());
  EXPECT_FALSE(dynamic_cast<CIOUSB*>(pConnection)->HoldsChannelLock());

  kill(m_usb->pid, SIGUSR2);
  ASSERT_EQ(ReadLine(m_usb->out), "plugged");
  // The same object is opened again, without a Close for the session that broke.
  ASSERT_EQ(pConnection->Open(nullptr), S_OK);
  EXPECT_TRUE(dynamic_cast<CIOUSB*>(pConnection)->HoldsChannelLock()) << "locked again";
  // One and not two: the broken session no longer counts, so the single Close below is enough.
  EXPECT_EQ(dynamic_cast<CIOUSB*>(pConnection)->GetSessionCount(), 1);
  pConnection->Close();
  ExpectTree(pConnection, "after it");
  pConnection->Dispose();
}

TEST_F(ZuUsb, TheNodesLeaveTheTreeWithTheEmulator) {
  StartUsb();
  EXPECT_TRUE(m_usbDevice.IsInstalled());
  // Returns after the process has ended, so the lookup below does not race with it.
  m_usb.reset();
  ZuDeviceManager::CUSBDevice gone;
  // The code that stands for no such device. A new object is used so that nothing found earlier
  // can answer for it.
  EXPECT_EQ(gone.Init(u"SN", nullptr, false), static_cast<HRESULT>(0x83E8FAFD));
}

}  // namespace
