// The dialog's device session against the device emulator: the queue "Fax" names the network device CN12345,
// whose device file names the emulator. Printed through the launcher with the scripted dialog library, and the
// session's operations one by one.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "senddialog/launcher/DovecastBusinessLogicManager.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/session/FirewallTest.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::UIScript;

// Argument formats for the scripted dialog. Call 1 logs one number and Call 3 a hex value followed
// by a number, which is why the tests look for "Call features 1 : 1033" and "Call features 3 :
// 0x83E8FFFB 29000".
constexpr const char* kArgs = "args Call id=1 : uint\nargs Call id=3 : hex uint\n";

// The session's operations on CN12345, with what it keeps.
class SessionMediator : public CDovecastDialogMediator {
 public:
  // TestCredentials and IsPasswordSet take no device argument, so the name has to be in place
  // before the first call.
  SessionMediator() { m_wsName = u"CN12345:NW"; }
  const std::u16string& Password() const { return m_wsDevicePassword; }
  const std::u16string& User() const { return m_wsDeviceUserName; }
};

class DeviceSessionDeviceTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    CDovecastDialogMediator::SetDeviceOfflineForTesting(false);
    dialogtest::AddNetworkFaxQueue();
  }
  // The emulator goes before the base fixture tears down the settings that name it.
  void TearDown() override {
    device.reset();
    NetworkDeviceTest::TearDown();
  }
  // The emulator on the test's address; the device file and the discovery stand-in name it.
  void Start(const std::string& address, const std::string& model, const std::string& script = "") {
    std::string scriptPath;
    if (!script.empty()) {
      scriptPath = zu::testing::MakeTempDir("script") + "/rules.json";
      // The temporary stream is destroyed at the end of this statement, so the rules are flushed
      // and closed before the emulator is given their path.
      std::ofstream(scriptPath) << script;
    }
    // The new emulator is built before the assignment releases an old one. Tests that loop over
    // models therefore reset the device at the end of each pass.
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, model, "", scriptPath);
    NameDevice(device->HostPort());
  }
  void NameDevice(const std::string& hostPort) {
    WriteDemoFile(zu::ToUtf16(hostPort));
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1)));
    // The cases of one test reuse the name CN12345 at changing addresses, so the list is dropped
    // before the new address is reported.
    ZuDiscoveryList::RemoveDeviceList();
    ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(
        ZuDeviceManagerTest::Reported(u"CN12345", zu::ToUtf16(hostPort))));
  }
  // Runs the launcher to its end on a thread of its own, so no thread-local state passes from one
  // run to the next. The join comes before the return, which keeps the captured references valid.
  static HRESULT RunLauncher(CDovecastSettingsInfo& settings) {
    HRESULT hr = S_FALSE;
    std::thread([&] { hr = CDovecastBusinessLogicManager(dialogtest::kQueue, settings).GetResult(); }).join();
    return hr;
  }
  // Returns the matching log lines in log order, so back() is the latest request. The URI part is
  // searched for in the whole line. It needs a running emulator, so call it before device.reset().
  std::vector<std::string> Requests(const std::string& method, const std::string& uriPart) const {
    std::vector<std::string> found;
    for (const std::string& line : device->LogLines())
      if (line.find("\"method\": \"" + method + "\"") != std::string::npos && line.find(uriPart) != std::string::npos)
        found.push_back(line);
    return found;
  }
  // The log line holds only the name of the body file, relative to the emulator's output folder. A
  // line without a body, or a file that can't be opened, gives an empty string.
  std::string Body(const std::string& line) const {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"body_file\": \"([^\"]+)\""))) return "";
    std::ifstream in(device->OutDir() + "/" + m[1].str());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  UIScript m_ui{"DovecastDialogUI", kArgs};
  std::unique_ptr<zu::testing::CDeviceEmulator> device;
};

TEST_F(DeviceSessionDeviceTest, TheDialogShowsOnlyWhenTheDeviceMayFax) {
  struct Case {
    const char* model;
    std::string dialog;
    HRESULT hr;
  } cases[] = {
      {"xml", "Call features 1 : 1033", S_OK},
      {"fax-off", "Call features 7", E_FAIL},  // E_FAIL: the print path cancels the job
      {"panel-locked", "Call features 8", E_FAIL},
  };
  int n = 0;
  for (const Case& c : cases) {
    Start("127.0.53." + std::to_string(++n), c.model);
    // All cases share one dialog log. Without the removal, the "Call features 1 : 1033" of the
    // "xml" case would still be found in the "fax-off" case and fail the check below.
    std::filesystem::remove(m_ui.LogPath());
    CDovecastSettingsInfo settings;
    EXPECT_EQ(RunLauncher(settings), c.hr) << c.model << "\n" << m_ui.Text();
    EXPECT_TRUE(m_ui.Has(c.dialog)) << c.model << "\n" << m_ui.Text();
    // Checks both directions: the call appears when the run succeeds and is absent when it is
    // cancelled.
    EXPECT_EQ(m_ui.Has("Call features 1 : 1033"), c.hr == S_OK) << c.model;
    EXPECT_FALSE(Requests("GET", "ProductConfigDyn").empty()) << c.model;
    device.reset();
  }
}

TEST_F(DeviceSessionDeviceTest, TheDialingPrefixAndFaxingFromTheComputerComeFromTheDevice) {
  struct Case {
    const char* model;
    std::string dialog;
    HRESULT hr;
    std::u16string prefix;
  } cases[] = {
      {"prefix-on", "Call features 1 : 1033", S_OK, u"9"},
      {"prefix-disabled", "Call features 1 : 1033", S_OK, u"kept"},
      {"prefix-none", "Call features 1 : 1033", S_OK, u"kept"},
      {"pc-fax-off", "Call features 7", E_FAIL, u""},
  };
  int n = 40;
  for (const Case& c : cases) {
    Start("127.0.53." + std::to_string(++n), c.model);
    std::filesystem::remove(m_ui.LogPath());
    CDovecastSettingsInfo settings;
    // A marker value: "prefix-on" must replace it with "9", while a disabled or absent prefix must
    // leave it untouched.
    settings.m_wsDialingPrefix = u"kept";
    EXPECT_EQ(RunLauncher(settings), c.hr) << c.model << "\n" << m_ui.Text();
    EXPECT_TRUE(m_ui.Has(c.dialog)) << c.model << "\n" << m_ui.Text();
    if (c.hr == S_OK) EXPECT_EQ(zu::ToUtf8(settings.m_wsDialingPrefix), zu::ToUtf8(c.prefix)) << c.model;
    else EXPECT_FALSE(m_ui.Has("Call features 1 : 1033")) << c.model;
    EXPECT_FALSE(Requests("GET", "FaxConfigDyn").empty()) << c.model;
    device.reset();
  }
}

TEST_F(DeviceSessionDeviceTest, AStoppedDeviceOffersARetryThatFindsItAgain) {
  // The port of a device that has gone.
  Start("127.0.53.10", "xml");
  // Read while the emulator still runs; the device file goes on naming this address and port after
  // the reset.
  const std::string hostPort = device->HostPort();
  device.reset();
  // Answers Call 3 with 4, which makes the launcher try again. It has to be written before the
  // launcher starts.
  m_ui.Write(std::string(kArgs) + "answer Call id=3 4\n");
  CDovecastSettingsInfo settings;
  HRESULT hr = S_FALSE;
  // RunLauncher blocks until the launcher is done, so it gets a second thread and this one is free
  // to bring the device back.
  std::thread launcher([&] { hr = RunLauncher(settings); });
  // Once the user has been asked, the device comes back on its port.
  for (int i = 0; i < 3000 && !m_ui.Has("Call features 3 : 0x83E8FFFB 29000"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string port = hostPort.substr(hostPort.find(':') + 1);
  const std::string out = zu::testing::MakeTempDir("device again");
  int fd = -1;
  // Start takes no port, so the emulator is launched directly as a process, on the old port where
  // the launcher will look again.
  const pid_t pid = ZuIOStack::peers::Spawn(
      {"python3", ZU_DEVICE_EMULATOR, "--address", "127.0.53.10", "--port", port, "--model", "xml", "--out", out},
      &fd);
  // The launcher must finish before the emulator is stopped, since its retry still talks to it.
  // waitpid then reaps the child.
  launcher.join();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(fd);
  EXPECT_EQ(hr, S_OK) << m_ui.Text();
  EXPECT_TRUE(m_ui.Has("Call features 3 : 0x83E8FFFB 29000")) << m_ui.Text();
  EXPECT_TRUE(m_ui.Has("Call features 1 : 1033")) << m_ui.Text();
}

TEST_F(DeviceSessionDeviceTest, TheFirewallTestReadsWhetherTheDeviceFaxes) {
  struct Case {
    const char* model;
    HRESULT hr;
  } cases[] = {{"xml", S_OK}, {"fax-off", 99}};
  int n = 20;
  for (const Case& c : cases) {
    Start("127.0.53." + std::to_string(++n), c.model);
    EXPECT_EQ(ZuFirewallTest::CFirewallTest(1033).RunFirewallTest(u"CN12345:NW"), c.hr) << c.model;
    device.reset();
  }
  // Checked after both runs, so a block left behind by either the succeeding or the failing one
  // would show.
  EXPECT_EQ(ZuFirewallTest::CFirewallTest::LiveTestBlocksForTesting(), 0);
}

TEST_F(DeviceSessionDeviceTest, CredentialsAreTriedByWritingBackTheSetupValues) {
  ZuLogging::testing::TestFolder folder;
  // The fullest trace: every module, every category, every detail.
  ZuLogging::testing::Configure(ZuLogging::testing::ProcessKey(), 0xFFFFFFFF, 0, 0xFFFFFFFF,
                                folder.Windows(u"session.log"));
  // The rule demands credentials for PUT alone. The setup values can be read without them, and
  // only writing back tells a right password from a wrong one.
  Start("127.0.53.30", "panel-locked",
        R"({"rules": [{"method": "PUT", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cret-Pw"}]})");
  {
    SessionMediator right;
    // True before any credentials were given: the answer comes from the "panel-locked" device.
    EXPECT_TRUE(right.IsPasswordSet());
    EXPECT_EQ(right.TestCredentials(u"admin", u"s3cret-Pw"), S_OK);
    const auto gets = Requests("GET", "FaxConfigDyn");
    const auto puts = Requests("PUT", "FaxConfigDyn");
    ASSERT_FALSE(gets.empty());
    ASSERT_FALSE(puts.empty());
    // Digest may first draw a challenge and then a repeated request, so the last PUT is the one
    // that counts.
    EXPECT_NE(puts.back().find("\"status\": 200"), std::string::npos) << puts.back();
    EXPECT_NE(Body(puts.back()).find("Zu Test Office"), std::string::npos) << "the values read are written back";
  }
  {
    // A fresh mediator, so that nothing kept by the successful one can help this attempt.
    SessionMediator wrong;
    EXPECT_EQ(wrong.TestCredentials(u"admin", u"guess-Pw"), static_cast<HRESULT>(0x83E8C6C5));
    EXPECT_EQ(wrong.User(), u"admin");
    EXPECT_EQ(wrong.Password(), u"guess-Pw") << "the credentials stay kept";
  }
  // CN12345 stays configured but nothing answers there any more. The result must differ from that
  // of a refused password, and IsPasswordSet falls back to false.
  device.reset();
  {
    SessionMediator gone;
    EXPECT_EQ(gone.TestCredentials(u"admin", u"s3cret-Pw"), static_cast<HRESULT>(0x83E8C6FF));
    EXPECT_FALSE(gone.IsPasswordSet());
  }
  const std::string log = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("session.log")));
  // These three finds give the last two checks their meaning: an empty log would also contain no
  // password.
  EXPECT_NE(log.find("TestCredentials"), std::string::npos) << "the trace ran";
  EXPECT_NE(log.find("SetEWSCredentials"), std::string::npos) << "through the service";
  EXPECT_NE(log.find("HTTPClient"), std::string::npos) << "and the HTTP client";
  EXPECT_EQ(log.find("s3cret-Pw"), std::string::npos);
  EXPECT_EQ(log.find("guess-Pw"), std::string::npos);
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
