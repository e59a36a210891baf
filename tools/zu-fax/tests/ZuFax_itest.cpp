// zu-fax against the device emulator: a network device file naming its address and port, reported to the
// discovery stand-in as zu-devices reports one.
#include <gtest/gtest.h>

#include <string>

#include "deviceio/httpclient/tests/Peers.h"
#include "devicemanager/devicemanagerlib/tests/NetworkDeviceFixture.h"
#include "sim/device/tests/Emulator.h"

namespace {

using ZuIOStack::peers::Output;

class ZuFaxTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  Output Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {ZU_FAX_TOOL, "--product", zu::ToUtf8(ZuDeviceManagerTest::kProductFolder)});
    return ZuIOStack::peers::Run(args);
  }
  void Device(const zu::testing::CDeviceEmulator& device) {
    const std::u16string hostPort = zu::ToUtf16(device.HostPort());
    WriteDemoFile(hostPort);
    ZuDeviceManager::testing::ReportedDevice reported;
    reported.wsIdentifier = ZuDeviceManagerTest::kGuid;
    reported.wsIPAddress = hostPort;
    reported.wsSerialNumber = u"CN12345";
    reported.wsModelName = u"Model Z 100";
    reported.dwFunctions = 16;
    reported.dwNetworkType = 1;
    ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(reported));
  }
};

TEST_F(ZuFaxTest, OpenAndLog) {
  zu::testing::CDeviceEmulator device("127.0.38.1", "xml");
  Device(device);
  Output out = Tool({"-d", "CN12345", "open"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("open: 0x00000000\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("  vedra:corvoVedraFaxConfigCap /DevMgmt/FaxConfigCap.xml\n"), std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find("  addr:AddressBookContactCap /AddressBook/AddressBookContactCap.xml\n"),
            std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find("dovecast job uri: /Dovecast/Jobs\n"), std::string::npos) << out.text;

  out = Tool({"-d", "CN12345", "log"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("sent: "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("received: "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("  entry "), std::string::npos) << out.text;
}

TEST_F(ZuFaxTest, BadArgumentsAndUnknownDevices) {
  Output out = Tool({"--help"});
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.text.find("usage: zu-fax"), std::string::npos) << out.text;
  for (std::vector<std::string> bad : {std::vector<std::string>{"open"}, {"-d", "CN12345"}, {"-d", "X", "what"},
                                       {"-d"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad.back();
  out = Tool({"-d", "NOSUCH", "open"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_NE(out.text.find("open: 0x83E8E8FA"), std::string::npos) << out.text;
}

}  // namespace
