// The status monitor as the product starts it (rundll32 with the module's status entry and the job's text)
// against the device emulator: its window reads the device's friendly name and serial number through the fax
// service, over the network and over USB (zu-usb); a device that cannot be reached is reported by its kind; and
// the monitor reaches its device through the port monitor's discovery and communication classes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/Peers.h"
#include "devicemanager/testing/DiscoveryFixture.h"
#include "platform/base/Utf.h"
#include "platform/com/Guid.h"
#include "platform/com/ProgId.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Process.h"
#include "platform/module/StandIn.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "printpath/testing/StatusTestJobs.h"
#include "platform/testing/Emulator.h"

namespace {

// The initialiser runs before main, so the hook is in place before the first test starts.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

constexpr const char* kProduct = "Model Z 100";
// Written both to the device's file and to the reported device; the two must agree for them to
// describe one device.
constexpr const char16_t* kGuid = u"urn:uuid:12345678-1234-1234-1234-123456789abc";
// This id ties three things together: the device file's fax section, the node in the device tree
// and the queue "Office Fax". If one of them differed, the queue would no longer lead to the
// device.
constexpr const char16_t* kFaxNode = u"ROOT\\PRINTER\\0001";
// Limits each single wait for the monitor process, in milliseconds.
constexpr DWORD kPatienceMs = 60000;

// The classes of the product's configuration: the desktop ones and the port monitor's.
DEFINE_GUID(CLSID_DesktopDiscovery, 0x5A0C3E11, 0x7D21, 0x4B6A, 0x9E, 0x01, 0x3C, 0x44, 0x10, 0x00, 0x00, 0x01);
// The four ids differ only in their last byte, so a log that prints the full class text is enough
// to tell which one was used.
DEFINE_GUID(CLSID_PortMonitorDiscovery, 0x5A0C3E11, 0x7D21, 0x4B6A, 0x9E, 0x01, 0x3C, 0x44, 0x10, 0x00, 0x00, 0x02);
DEFINE_GUID(CLSID_DesktopCommunication, 0x5A0C3E11, 0x7D21, 0x4B6A, 0x9E, 0x01, 0x3C, 0x44, 0x10, 0x00, 0x00, 0x03);
DEFINE_GUID(CLSID_PortMonitorCommunication, 0x5A0C3E11, 0x7D21, 0x4B6A, 0x9E, 0x01, 0x3C, 0x44, 0x10, 0x00, 0x00,
            0x04);

// A GUID in braces takes 38 characters, and the terminating null makes 39; StringFromGUID2 writes
// nothing into a shorter buffer.
std::u16string ClassText(REFCLSID clsid) {
  OLECHAR text[39] = {};
  StringFromGUID2(clsid, text, 39);
  return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Eight upper-case digits with leading zeros, the form in which the window's log prints result
// codes, so the text can be searched for directly.
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Cuts the last three characters without looking at them, so the path must end in ".so":
// "DovecastStatus.so" becomes "DovecastStatus.dll".
std::u16string ModulePath(const std::string& linuxPath) {
  std::u16string path = zu::ToWindowsPath(linuxPath);
  return path.substr(0, path.size() - 3) + u".dll";
}

// The monitor process, started as the user-interface plug-in starts it; ended by the test when it is still there.
class MonitorProcess {
 public:
  explicit MonitorProcess(const std::u16string& wsJobText) {
    // The name must be registered before CreateProcessW, which is given only "RunDLL32.exe" and no
    // path.
    zu::RegisterStandIn(u"RunDLL32.exe", ZU_RUNDLL32);
    // The form rundll32 expects: module, a comma directly followed by the entry name, a space,
    // then the rest of the line as the entry's argument, here the serialized job.
    const std::u16string wsLine =
        u"RunDLL32.exe " + ModulePath(std::string(ZU_MODULE_DIR) + "/DovecastStatus.so") + u",RunDLLEntry " + wsJobText;
    // CreateProcessW may write into the command line, so it gets a writable copy with its own
    // terminating null.
    std::vector<WCHAR> line(wsLine.begin(), wsLine.end());
    line.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // A constructor cannot use ASSERT, so a failure is only recorded. The process handle then
    // stays null, which Ended and the destructor both check.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
      ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
  }
  ~MonitorProcess() {
    if (m_pi.hProcess == nullptr) return;
    if (WaitForSingleObject(m_pi.hProcess, 0) != WAIT_OBJECT_0) {
      // TerminateProcess returns before the process is gone. The wait after it keeps a dying
      // monitor from running on into the next test.
      TerminateProcess(m_pi.hProcess, 9);
      WaitForSingleObject(m_pi.hProcess, kPatienceMs);
    }
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
  }
  // A copy would close the same two handles a second time.
  MonitorProcess(const MonitorProcess&) = delete;
  MonitorProcess& operator=(const MonitorProcess&) = delete;
  // True when it ended in time with exit code 0.
  bool Ended() {
    // Starts as a failure code. The conditions below run in order: no process, a timeout or an
    // unreadable exit code each give false before the code is compared.
    DWORD dwCode = 1;
    return m_pi.hProcess != nullptr && WaitForSingleObject(m_pi.hProcess, kPatienceMs) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(m_pi.hProcess, &dwCode) && dwCode == 0;
  }

 private:
  PROCESS_INFORMATION m_pi = {};
};

// Gives each test a queue "Fax" that the monitor watches and a script that plays the user. A test
// first attaches a network or USB device, then calls RunMonitor and looks for results in the
// window's log.
class StatusMonitorDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetText(u"Fax", u"PrintModelName", zu::ToUtf16(kProduct));
    const std::string dir = zu::testing::MakeTempDir("monitor ui");
    m_script = dir + "/status.script";
    m_log = dir + "/status.log";
    // The variable is set in the test's own process; the monitor is created without an environment
    // block of its own and so inherits it.
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", m_script.c_str(), 1);
    // The script shows nothing on the console, reads the device information once and closes. A
    // test that needs another course must overwrite the file before the monitor starts.
    std::ofstream(m_script) << "args Call : uint\non Call id=1 do exe Console 0 ; exe DeviceInfo ; exe Close\n";
  }
  void TearDown() override {
    // The USB process goes first, since it forwards to the HTTP address of the emulator that the
    // next line stops.
    UnplugUsbDevice();
    m_device.reset();
  }

  static void SetText(const std::u16string& printer, const std::u16string& value, const std::u16string& text,
                      const std::u16string& key = u"PrinterDriverData") {
    zu::spool::testing::Printer p(printer, PRINTER_ACCESS_ADMINISTER);
    ASSERT_NE(p.get(), nullptr);
    // The size is in bytes and includes the terminating null: "Fax" gives (3 + 1) * 2 = 8.
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataExW(p.get(), key.c_str(), value.c_str(), REG_SZ,
                                               reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))));
  }
  static std::string ProductFolder() { return zu::testing::Root() + "/c/Program Files/Corvo/" + kProduct; }
  // Each call replaces the whole file, so all settings of a test have to be passed together.
  // Binary mode keeps the CR LF line ends as they are written.
  static void Linkwright(const std::string& lines) {
    std::filesystem::create_directories(ProductFolder());
    std::ofstream(ProductFolder() + "/config.ini", std::ios::binary) << "[Linkwright]\r\n" << lines;
  }

  // CN12345 on the network: its file in the product's data folder, its fax function's node and queue "Office Fax",
  // and the discovery stand-in reporting it at the emulator's address.
  void StartNetworkDevice(const std::string& address) {
    // The emulator starts first because its address and port go into the device file and the
    // discovery report below.
    m_device = std::make_unique<zu::testing::CDeviceEmulator>(address, "xml");
    const std::string& hostPort = m_device->HostPort();
    const std::string files = zu::testing::Root() + "/c/ProgramData/Corvo/" + kProduct + "/NetworkDevices";
    std::filesystem::create_directories(files);
    std::ofstream(files + "/CN12345.ini", std::ios::binary)
        << "[DeviceInfo]\r\nSerialNumber=CN12345\r\nModelName=Model Z 100\r\nGUID=" << zu::ToUtf8(kGuid)
        << "\r\nIPAddress=" << hostPort << "\r\nOffSubNet=false\r\nMulticastEnabled=true\r\nDefaultToSearchByIP=true"
        << "\r\n[FaxInfo]\r\nDeviceInstanceId=" << zu::ToUtf8(kFaxNode) << "\r\n[ConfigInfo]\r\nPortNumber="
        << hostPort.substr(hostPort.find(':') + 1) << "\r\n";
    zu::devtree::NodeSpec node;
    node.wsId = kFaxNode;
    node.hardwareIds = {u"CorvoZ100_Network_Fax"};
    node.wsClassGuid = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
    ASSERT_EQ(zu::devtree::AddNode(node), 0u);
    ASSERT_EQ(zu::devtree::SetDeviceParameter(kFaxNode, u"PortName", u"CN12345_FAX"), 0u);
    zu::spool::testing::AddPrinterNamed(u"Office Fax");
    // This makes "Office Fax" the queue of the device's fax function. The window is expected to
    // show this name, although the monitor runs for the queue "Fax".
    SetText(u"Office Fax", u"DeviceInstanceId", kFaxNode, u"PnPData");
    ZuDiscoveryList::ReportedDevice reported;
    reported.wsIdentifier = kGuid;
    reported.wsIPAddress = zu::ToUtf16(hostPort);
    reported.wsSerialNumber = u"CN12345";
    reported.wsModelName = u"Model Z 100";
    reported.dwFunctions = 16;
    reported.dwNetworkType = 1;
    ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(reported));
    // Points the watched queue at the device: its serial number, then a suffix that differs
    // between network (":NW") and USB (":USB").
    SetText(u"Fax", u"AssociatedPrintDriverName", u"CN12345:NW");
  }

  // The composite USB device SN, its fax function's queue "USB Fax", plugged in while the test runs.
  void PlugUsbDevice(const std::string& address) {
    m_device = std::make_unique<zu::testing::CDeviceEmulator>(address, "xml");
    m_usbLog = zu::testing::MakeTempDir("usb") + "/usb.log";
    m_usbPid = ZuIOStack::peers::Spawn({zu::testing::BinaryDir() + "/sim/usb/zu-usb", "--device",
                                        std::string(ZU_USB_FIXTURES) + "/corvo-soap-usb.ini", "--http",
                                        m_device->HostPort(), "--log", m_usbLog},
                                       &m_usbOut);
    // Reading byte by byte blocks until zu-usb has printed its first line, so nothing uses the
    // device before it is ready. If the process dies, read returns 0, the loop ends and the
    // comparison fails instead of hanging.
    std::string line;
    char c;
    while (read(m_usbOut, &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line, "ready 4");
    zu::spool::testing::AddPrinterNamed(u"USB Fax");
    SetText(u"USB Fax", u"DeviceInstanceId", u"USBPRINT\\CorvoZ_100\\8&bbbb&0&USB001", u"PnPData");
    // Replaces a network association that was set earlier in the same test, so the next monitor
    // looks for the USB device.
    SetText(u"Fax", u"AssociatedPrintDriverName", u"SN:USB");
  }
  void UnplugUsbDevice() {
    // Makes a second call harmless: a test may unplug the device itself and TearDown calls this
    // again. The check also keeps kill from getting 0 or -1, which would signal a whole group of
    // processes.
    if (m_usbPid <= 0) return;
    kill(m_usbPid, SIGTERM);
    // Waits until the process has really ended, so the device is gone when this returns.
    waitpid(m_usbPid, nullptr, 0);
    close(m_usbOut);
    m_usbPid = -1;
  }

  // One job on "Fax"; the window reads the device information and closes. The window's log.
  std::string RunMonitor(const std::function<void()>& whileShown = nullptr) {
    std::u16string wsText;
    zu::testing::MakeJob(1, 0x1000, {1}).Serialize(wsText);
    MonitorProcess monitor(wsText);
    if (whileShown) {
      // The callback may run only once the window has read the device information, and the log is
      // the sign of that. After 60 seconds it runs anyway, and the checks on the log then report
      // what is absent.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < until && !Has(zu::testing::ReadWholeFile(m_log), "exe DeviceInfo"))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      whileShown();
      // The sender's side: the recipient is sent, and the window closes.
      ZuDovecastStatus::CFaxStatusNotification channel(u"Fax");
      EXPECT_TRUE(channel.OpenSharedMemory() && channel.ReadFromSharedMemory());
      // Status 6 is what a script waiting with "WaitEntry 1 0 6" needs to go on to its Close. The
      // list is checked first because the monitor may already have ended.
      if (!channel.GetJobList().empty()) channel.GetJobList()[0].m_vRecipients[0].m_nStatus = 6;
      EXPECT_TRUE(channel.WriteToSharedMemory());
      // Writing the list alone does not announce the change; the event tells the monitor to look.
      EXPECT_TRUE(channel.SetUpdateEvent());
    }
    // The log is read for the result only after the process has ended, when no more lines can be
    // added.
    EXPECT_TRUE(monitor.Ended()) << zu::testing::ReadWholeFile(m_log);
    return zu::testing::ReadWholeFile(m_log);
  }

  std::unique_ptr<zu::testing::CDeviceEmulator> m_device;
  std::string m_script, m_log, m_usbLog;
  // -1 stands for no running process, which is also the state after unplugging.
  pid_t m_usbPid = -1;
  int m_usbOut = -1;
};

TEST_F(StatusMonitorDeviceTest, TheWindowShowsTheNetworkDevicesNameAndSerial) {
  StartNetworkDevice("127.57.0.1");
  const std::string log = RunMonitor();
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> 0x00000000 name=\"Office Fax\" serial=\"CN12345\"")) << log;
  EXPECT_TRUE(Has(log, "Window closed")) << log;
  bool bAsked = false;
  // The serial number is also in the local device file, so the right text in the window is no
  // proof of contact. A GET in the emulator's log shows that the device itself was asked.
  for (const std::string& request : m_device->LogLines()) bAsked = bAsked || Has(request, "\"method\": \"GET\"");
  EXPECT_TRUE(bAsked) << "the session reached the emulator";
}

TEST_F(StatusMonitorDeviceTest, ADeviceThatCannotBeReachedIsReportedByItsKind) {
  // Stopped: the discovery stand-in still reports it where it was, and then no longer at all.
  StartNetworkDevice("127.57.0.2");
  m_device.reset();
  std::string log = RunMonitor();
  // On failure the window falls back to the name of its own queue, "Fax", and an empty serial
  // number.
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> " + Hex(0x83E8FFFB) + " name=\"Fax\" serial=\"\"")) << log;
  ZuDiscoveryList::RemoveDeviceList();
  // The log is removed between the runs; otherwise the result of the earlier run would satisfy the
  // next check.
  std::filesystem::remove(m_log);
  log = RunMonitor();
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> " + Hex(0x83E8FFFB) + " name=\"Fax\" serial=\"\"")) << log;

  PlugUsbDevice("127.57.0.3");
  // Unplugging right away leaves the queue and its association in place, so only the device is
  // absent. The code ends in A here and in B for the network device, which is how the kinds are
  // told apart.
  UnplugUsbDevice();
  std::filesystem::remove(m_log);
  log = RunMonitor();
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> " + Hex(0x83E8FFFA) + " name=\"Fax\" serial=\"\"")) << log;
}

TEST_F(StatusMonitorDeviceTest, TheWindowShowsTheUsbDevicesNameAndSerial) {
  PlugUsbDevice("127.57.0.4");
  const std::string log = RunMonitor();
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> 0x00000000 name=\"USB Fax\" serial=\"SN\"")) << log;
  const std::string usb = zu::testing::ReadWholeFile(m_usbLog);
  // Matches "open " only at the start of a line, whether it is the first line of the log or a
  // later one, so the same letters inside another entry do not count.
  EXPECT_TRUE(Has(usb, "\nopen ") || usb.rfind("open ", 0) == 0) << "the session went through zu-usb: " << usb;
}

TEST_F(StatusMonitorDeviceTest, TheUsbDeviceStaysFreeForTheSpoolerWhileTheWindowShowsIt) {
  PlugUsbDevice("127.57.0.6");
  // WaitEntry keeps the window open until recipient 0 of job 1 reaches status 6. RunMonitor sets
  // that status only after its callback, so the tool below runs while the window still shows the
  // device.
  std::ofstream(m_script) << "args Call : uint\non Call id=1 do exe Console 0 ; exe DeviceInfo ; exe WaitEntry 1 0 6 ; "
                             "exe Close\n";
  // Declared outside the callback so that the outcome can be checked after the monitor has ended.
  zu::testing::ToolOutcome get;
  const std::string log = RunMonitor([&] {
    get = zu::testing::RunTool(zu::testing::BinaryDir() + "/tools/zu-devices/zu-devices",
                               {"--product", std::string("C:\\Program Files\\Corvo\\") + kProduct, "get", "SN", "1",
                                "/DevMgmt/DiscoveryTree.xml"});
  });
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> 0x00000000 name=\"USB Fax\" serial=\"SN\"")) << log;
  EXPECT_EQ(get.exit, 0) << "the device's channel is free: " << get.out << get.err;
  EXPECT_TRUE(Has(get.out, "200")) << get.out;
}

TEST_F(StatusMonitorDeviceTest, TheMonitorUsesThePortMonitorsClasses) {
  const std::u16string wsDiscovery = ModulePath(zu::testing::BinaryDir() + "/sim/discovery/ZuDiscoveryServer.so");
  const std::u16string wsCommunication = ModulePath(zu::testing::BinaryDir() + "/sim/commserver/ZuCommServer.so");
  // Both classes of each pair lead to the same module. The monitor would therefore work with
  // either, and only the logs read below can show which one it chose.
  for (REFCLSID clsid : {CLSID_DesktopDiscovery, CLSID_PortMonitorDiscovery})
    ASSERT_EQ(zu::com::RegisterInprocServerKeys(clsid, wsDiscovery, u""), 0);
  for (REFCLSID clsid : {CLSID_DesktopCommunication, CLSID_PortMonitorCommunication})
    ASSERT_EQ(zu::com::RegisterInprocServerKeys(clsid, wsCommunication, u""), 0);
  Linkwright("DiscoveryObj=" + zu::ToUtf8(ClassText(CLSID_DesktopDiscovery)) +
             "\r\nPortMonitorDiscoveryObj=" + zu::ToUtf8(ClassText(CLSID_PortMonitorDiscovery)) +
             "\r\nCommunicationObj=" + zu::ToUtf8(ClassText(CLSID_DesktopCommunication)) +
             "\r\nPortMonitorCommunicationObj=" + zu::ToUtf8(ClassText(CLSID_PortMonitorCommunication)) + "\r\n");
  StartNetworkDevice("127.57.0.5");
  // The communication server finds the device by its serial number: the stand-in is told where it is.
  const std::string server = zu::testing::Root() + "/c/ZuStandIns/CommServer";
  std::filesystem::create_directories(server);
  std::ofstream(server + "/script.json") << "{\"device\": \"" << m_device->HostPort() << "\"}";
  // Clears earlier searches, so that the log checked at the end holds those made from here on.
  ZuDiscoveryList::RemoveSearchLog();
  const std::string log = RunMonitor();
  EXPECT_TRUE(Has(log, "exe DeviceInfo -> 0x00000000 name=\"Office Fax\" serial=\"CN12345\"")) << log;

  const std::string trace = zu::testing::ReadWholeFile(zu::testing::Root() + "/c/ZuStandIns/CommServer/trace.log");
  // Two things are checked in one line of the trace: the port monitor's class and the process that
  // created it, which must be the monitor and not the test.
  EXPECT_TRUE(Has(trace, "Create class=" + zu::ToUtf8(ClassText(CLSID_PortMonitorCommunication)) +
                            " process=RunDLL32.exe"))
      << trace;
  EXPECT_FALSE(Has(trace, zu::ToUtf8(ClassText(CLSID_DesktopCommunication)))) << trace;
  // A search through the desktop class, or from another process than the monitor, would differ in
  // this text and fail.
  for (const auto& search : ZuDiscoveryList::ReadSearchLog())
    EXPECT_EQ(zu::ToUtf8(search.wsComponent + u" " + search.wsClass + u" " + search.wsProcess),
              zu::ToUtf8(u"server " + ClassText(CLSID_PortMonitorDiscovery) + u" RunDLL32.exe"));
}

}  // namespace
