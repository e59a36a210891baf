// The product's configuration names other discovery and communication classes for the port monitor than for the
// desktop: a fax printed with zu-print through the real module reaches the device emulator, and every process of
// it creates only the port monitor's classes. The stand-ins log every class they are created as, with the program
// of the process: zu-print (the application and its send dialog), RunDLL32.exe (the status monitor), zu-unidrv
// (the spooler's side, the job controller).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/com/Guid.h"
#include "platform/com/ProgId.h"
#include "platform/file/PathMap.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "platform/testing/Emulator.h"

namespace {

const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

DEFINE_GUID(CLSID_DesktopDiscovery, 0x3F7B2D40, 0x1C5E, 0x4A9B, 0x8D, 0x20, 0x6E, 0x51, 0x20, 0x00, 0x00, 0x01);
DEFINE_GUID(CLSID_PortMonitorDiscovery, 0x3F7B2D40, 0x1C5E, 0x4A9B, 0x8D, 0x20, 0x6E, 0x51, 0x20, 0x00, 0x00, 0x02);
DEFINE_GUID(CLSID_DesktopCommunication, 0x3F7B2D40, 0x1C5E, 0x4A9B, 0x8D, 0x20, 0x6E, 0x51, 0x20, 0x00, 0x00, 0x03);
DEFINE_GUID(CLSID_PortMonitorCommunication, 0x3F7B2D40, 0x1C5E, 0x4A9B, 0x8D, 0x20, 0x6E, 0x51, 0x20, 0x00, 0x00,
            0x04);

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ClassText(REFCLSID clsid) {
  OLECHAR text[39] = {};
  StringFromGUID2(clsid, text, 39);
  return zu::ToUtf8(std::u16string_view(text));
}

std::u16string ModulePath(const std::string& linuxPath) {
  std::u16string path = zu::ToWindowsPath(linuxPath);
  return path.substr(0, path.size() - 3) + u".dll";
}

// The classes each program created: "Create class={…} process=NAME" lines of the communication server's trace,
// the fourth and fifth fields of the discovery server's search log.
using ClassesByProgram = std::map<std::string, std::set<std::string>>;

ClassesByProgram CommunicationClasses() {
  ClassesByProgram out;
  std::istringstream trace(zu::testing::ReadWholeFile(zu::testing::Root() + "/c/ZuStandIns/CommServer/trace.log"));
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("Create class=", 0) != 0) continue;
    const size_t at = line.find(" process=");
    out[line.substr(at + 9)].insert(line.substr(13, at - 13));
  }
  return out;
}

ClassesByProgram DiscoveryClasses() {
  ClassesByProgram out;
  for (const auto& search : ZuDiscoveryList::ReadSearchLog())
    out[zu::ToUtf8(search.wsProcess)].insert(zu::ToUtf8(search.wsClass));
  return out;
}

std::string Describe(const ClassesByProgram& classes) {
  std::string text;
  for (const auto& [program, set] : classes) {
    text += program + ":";
    for (const std::string& c : set) text += " " + c;
    text += "\n";
  }
  return text;
}

class ZuPrintPortMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    ZuUtils::CSxSConfig::SetSxSProductFolder(u"CorvoFaxTest");
    dialogtest::AddNetworkFaxQueue(u"Office Fax");
    m_dir = zu::testing::MakeTempDir("port monitor e2e");
    m_device = std::make_unique<zu::testing::CDeviceEmulator>("127.0.48.1", "xml");
    const std::string& hostPort = m_device->HostPort();
    const std::u16string folder = ZuUtils::CPathUtils::CombinePath(
        ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), u"NetworkDevices", false);
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CPathUtils::CombinePath(folder, u"CN12345.ini", false)));
    const std::pair<const char16_t*, std::u16string> info[] = {
        {u"ModelName", u"Model Z 100"}, {u"GUID", kGuid},
        {u"IPAddress", zu::ToUtf16(hostPort.substr(0, hostPort.find(':')))}, {u"OffSubNet", u"false"},
        {u"MulticastEnabled", u"true"}, {u"DefaultToSearchByIP", u"true"}};
    for (const auto& [key, value] : info) ASSERT_TRUE(ini.WriteString(u"DeviceInfo", key, value));
    ASSERT_TRUE(ini.WriteString(u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1))));
    // The queue's node is the device's fax function too, whose friendly name the monitor shows.
    ASSERT_TRUE(ini.WriteString(u"FaxInfo", u"DeviceInstanceId", dialogtest::kPrinterNode));
    ASSERT_EQ(zu::devtree::SetDeviceParameter(dialogtest::kPrinterNode, u"PortName", u"CN12345_FAX"), 0u);
    ZuDiscoveryList::RemoveDeviceList();
    ZuDeviceManagerTest::ReportDemoDevice(zu::ToUtf16(hostPort), kGuid);

    // Two classes of each stand-in, the product's configuration naming one for each mode.
    const std::u16string discovery = ModulePath(zu::testing::BinaryDir() + "/sim/discovery/ZuDiscoveryServer.so");
    const std::u16string communication = ModulePath(zu::testing::BinaryDir() + "/sim/commserver/ZuCommServer.so");
    for (REFCLSID clsid : {CLSID_DesktopDiscovery, CLSID_PortMonitorDiscovery})
      ASSERT_EQ(zu::com::RegisterInprocServerKeys(clsid, discovery, u""), 0);
    for (REFCLSID clsid : {CLSID_DesktopCommunication, CLSID_PortMonitorCommunication})
      ASSERT_EQ(zu::com::RegisterInprocServerKeys(clsid, communication, u""), 0);
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(ZuUtils::CSxSConfig::GetProductFolder()), S_OK);
    ZuUtils::CIniFile config;
    ASSERT_TRUE(config.SetFileName(ZuUtils::CSxSConfig::GetConfigFilePath()));
    const std::pair<const char16_t*, REFCLSID> keys[] = {{u"DiscoveryObj", CLSID_DesktopDiscovery},
                                                         {u"PortMonitorDiscoveryObj", CLSID_PortMonitorDiscovery},
                                                         {u"CommunicationObj", CLSID_DesktopCommunication},
                                                         {u"PortMonitorCommunicationObj", CLSID_PortMonitorCommunication}};
    for (const auto& [key, clsid] : keys) ASSERT_TRUE(config.WriteString(u"Linkwright", key, zu::ToUtf16(ClassText(clsid))));

    // The communication server finds the device by its serial number: the stand-in is told where it is.
    const std::string server = zu::testing::Root() + "/c/ZuStandIns/CommServer";
    std::filesystem::create_directories(server);
    std::ofstream(server + "/script.json") << "{\"device\": \"" << hostPort << "\"}";

    // The monitor's window reads the device's information, waits until the fax is sent and closes.
    std::ofstream(m_dir + "/status.script")
        << "args Call : uint\non Call id=1 do exe Console 0 ; exe DeviceInfo ; exe WaitEntry 1 0 6 ; exe Close\n";
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", (m_dir + "/status.script").c_str(), 1);
    ZuDiscoveryList::RemoveSearchLog();
  }
  void TearDown() override {
    // The window closes by itself (its wait gives up after 30 s): the monitor does not outlive a failed test.
    if (std::filesystem::exists(m_dir + "/status.log")) WaitForStatusLog("Window closed");
    m_device.reset();
  }

  bool WaitForStatusLog(const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (Has(zu::testing::ReadWholeFile(m_dir + "/status.log"), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static constexpr const char16_t* kGuid = u"{6A5C1D3E-0B1F-4E55-9C1D-47A1B2C3D4E5}";
  std::string m_dir;
  std::unique_ptr<zu::testing::CDeviceEmulator> m_device;
};

TEST_F(ZuPrintPortMonitor, TheSpoolerSideAndTheMonitorUseThePortMonitorsClasses) {
  const std::string script = m_dir + "/send.script";
  std::ofstream(script) << zu::testing::ReadWholeFile(ZU_SEND_SCRIPT);
  std::ofstream(m_dir + "/page1.ppm", std::ios::binary) << "P6\n8 8\n255\n" << std::string(8 * 8 * 3, '\xFF');
  const zu::testing::ToolOutcome spool =
      zu::testing::RunTool(ZU_PRINT, {"-d", "Office Fax", "--dialog", script, "--document", "Report.pdf",
                                      "--rundll32", ZU_RUNDLL32, "--spool-only", m_dir + "/page1.ppm"});
  ASSERT_EQ(spool.exit, 0) << spool.out << spool.err;
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_UNIDRV, {"--printer", "Office Fax", "--job", "1"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_TRUE(std::filesystem::exists(m_device->OutDir() + "/fax-0001")) << run.out << run.err;
  EXPECT_TRUE(WaitForStatusLog("Window closed")) << zu::testing::ReadWholeFile(m_dir + "/status.log");

  const std::string status = zu::testing::ReadWholeFile(m_dir + "/status.log");
  EXPECT_TRUE(Has(status, "exe DeviceInfo -> 0x00000000 name=\"Office Fax\" serial=\"CN12345\"")) << status;

  const ClassesByProgram communication = CommunicationClasses();
  const ClassesByProgram discovery = DiscoveryClasses();
  const std::set<std::string> portMonitorCommunication = {ClassText(CLSID_PortMonitorCommunication)};
  const std::set<std::string> portMonitorDiscovery = {ClassText(CLSID_PortMonitorDiscovery)};
  // The job controller and the monitor; the send dialog as well, which switches when it starts its device model
  // and its firewall test. No process of the fax creates a desktop class.
  for (const char* program : {"zu-unidrv", "RunDLL32.exe", "zu-print"}) {
    SCOPED_TRACE(program);
    ASSERT_EQ(communication.count(program), 1u) << Describe(communication);
    EXPECT_EQ(communication.at(program), portMonitorCommunication) << Describe(communication);
    if (discovery.count(program) != 0) {
      EXPECT_EQ(discovery.at(program), portMonitorDiscovery) << Describe(discovery);
    }
  }
  EXPECT_EQ(communication.size(), 3u) << Describe(communication);
}

}  // namespace
