// The scanner check against the device emulator: the device's make and model come from its product document, and
// the local scanner of that name is the device's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "senddialog/testing/ScanTestSupport.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "platform/testing/Emulator.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

constexpr const char* kModel = "Corvo Dovecast 4200 MFP";

class ScanDeviceTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    scantest::ClearWia();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    Start();
  }
  // The emulator (its models from that folder when given), reached through the device's file and the discovery
  // stand-in.
  void Start(const std::string& models = "") {
    m_device = std::make_unique<zu::testing::CDeviceEmulator>("127.0.52.1", "xml", models);
    // A device that is not installed is reached at the address of its file alone.
    const std::string& hostPort = m_device->HostPort();
    WriteDemoFile(zu::ToUtf16(hostPort));
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1)));
    // The connection finds the device again through the discovery stand-in.
    ZuDiscoveryList::RemoveDeviceList();
    ZuDeviceManagerTest::ReportDemoDevice(zu::ToUtf16(hostPort));
  }
  void TearDown() override {
    m_device.reset();
    CoUninitialize();
    NetworkDeviceTest::TearDown();
  }
  static std::string Scanner(const std::string& name) {
    return R"({"name": ")" + name + R"(", "type": 1, "root": {"3086": 2, "3074": 8500, "3075": 14000}})";
  }

  // The emulator again, its product document naming the device otherwise.
  void RestartAs(const std::string& makeAndModel) {
    namespace fs = std::filesystem;
    m_device.reset();
    const std::string models = zu::testing::MakeTempDir("models") + "/models";
    fs::copy(fs::path(ZU_DEVICE_EMULATOR).parent_path() / "models", models, fs::copy_options::recursive);
    const std::string product = models + "/xml/tree/DevMgmt/ProductConfigDyn.xml";
    std::stringstream text;
    text << std::ifstream(product).rdbuf();
    std::string xml = text.str();
    const std::string from = "<dd:MakeAndModel>" + std::string(kModel) + "</dd:MakeAndModel>";
    ASSERT_NE(xml.find(from), std::string::npos);
    xml.replace(xml.find(from), from.size(), "<dd:MakeAndModel>" + makeAndModel + "</dd:MakeAndModel>");
    std::ofstream(product, std::ios::trunc) << xml;
    Start(models);
  }

  std::unique_ptr<zu::testing::CDeviceEmulator> m_device;
  dialogtest::UIScript m_ui{"DovecastDialogUI"};
};

TEST_F(ScanDeviceTest, TheScannerNamedAsTheDevicesModelIsChosenAtOnce) {
  scantest::WriteDevice("a", Scanner(kModel));
  scantest::WriteDevice("b", Scanner(std::string(kModel) + " Scan"));
  m_ui.Write("on Call id=1 do exe HandleAction 7 9 ; exe HandleAction 7 9\n");
  dialogtest::DialogRun<> run;
  EXPECT_EQ(run.Run(), 0u);
  std::vector<std::string> raised;
  for (const auto& line : m_ui.Lines())
    if (line.rfind("Action", 0) == 0) raised.push_back(line);
  EXPECT_EQ(raised, (std::vector<std::string>{"Action 84", "Action 84"})) << m_ui.Text();
  EXPECT_EQ(zu::ToUtf8(run.Mediator().GetProductMakeAndModel()), kModel);
  size_t reads = 0;
  for (const auto& line : m_device->LogLines())
    if (line.find("ProductConfigDyn") != std::string::npos && line.find("\"GET\"") != std::string::npos) ++reads;
  EXPECT_EQ(reads, 1u) << "the make and model are read once and kept";
}

TEST_F(ScanDeviceTest, TheLaserLinesModelIsTheTextAfterItsMfpTokenLessTwoCharacters) {
  struct Case {
    const char* product;
    const char* model;
  } cases[] = {
      {"Tonerra colorMFP M479fdw", "M479f"},
      {"Tonerra MFP M28w", "M2"},
      {"Corvo MFP M28w", "Corvo MFP M28w"},  // the rule is the laser line's alone
  };
  for (const Case& c : cases) {
    RestartAs(c.product);
    dialogtest::DialogRun<> run;
    m_ui.Write("on Call id=1 do note shown\n");
    ASSERT_EQ(run.Run(), 0u);
    EXPECT_EQ(zu::ToUtf8(run.Mediator().GetProductMakeAndModel()), c.model) << c.product;
  }
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
