// zu-fax against the device emulator: a network device file naming its address and port, reported to the
// discovery stand-in as zu-devices reports one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devicemanager/devicemanagerlib/tests/NetworkDeviceFixture.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"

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
    ZuDeviceManagerTest::ReportDemoDevice(hostPort);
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

namespace {

std::string Md5(const std::string& file) {
  return ZuIOStack::peers::Run({"md5sum", file}).text.substr(0, 32);
}

class ZuFaxInbox : public ZuFaxTest {};

TEST_F(ZuFaxInbox, ListFetchAndDelete) {
  // The XML model's inbox: one fax of a 12,000,000-byte page and a 5,000-byte page.
  zu::testing::CDeviceEmulator device("127.0.38.2", "xml");
  Device(device);
  Output out = Tool({"-d", "CN12345", "inbox"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  const size_t at = out.text.find("faxes: 1\n  ");
  ASSERT_NE(at, std::string::npos) << out.text;
  const size_t urlStart = at + 11;
  const std::string url = out.text.substr(urlStart, out.text.find(' ', urlStart) - urlStart);
  EXPECT_NE(out.text.find(" entry 1\n"), std::string::npos) << out.text;
  // The list is one read of the job-event resource.
  size_t lists = 0;
  for (const auto& line : device.LogLines())
    lists += line.find("\"method\": \"GET\", \"uri\": \"/Jobs/JobList\"") != std::string::npos;
  EXPECT_EQ(lists, 1u);

  const std::string dir = zu::testing::MakeTempDir("inbox dir");
  out = Tool({"-d", "CN12345", "inbox", "-g", url, dir});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("pages: 2\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("/page-1 12000000 bytes mh tiff\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("/page-2 5000 bytes mh tiff\n"), std::string::npos) << out.text;
  // The emulator's generator: the same seeded bytes.
  const std::string expected = ZuIOStack::peers::Run({"python3", "-c",
      "import random,hashlib;print(hashlib.md5(random.Random(23).randbytes(12000000)).hexdigest())"}).text.substr(0, 32);
  EXPECT_EQ(Md5(dir + "/page-1"), expected);
  // A folder that cannot take the pages: a failure, and nothing left behind.
  const std::string missing = dir + "/not there";
  out = Tool({"-d", "CN12345", "inbox", "-g", url, missing});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_EQ(out.text.find("/page-1 "), std::string::npos) << out.text;
  EXPECT_FALSE(std::filesystem::exists(missing)) << out.text;

  out = Tool({"-d", "CN12345", "inbox", "-x", url + "/Pages/1"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("delete: 0x00000000\n"), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "inbox", "-x", url + "/Pages/1"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_NE(out.text.find("delete: 0x80190194\n"), std::string::npos) << out.text;
}

TEST_F(ZuFaxInbox, UploadSettingsAndStatus) {
  zu::testing::CDeviceEmulator device("127.0.38.3", "xml");
  Device(device);
  Output out = Tool({"-d", "CN12345", "upload"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("feature 1 host \"zu-host\" backup 2\n"), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "upload", "on", "", "--backup", "off"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("save: 0x00000000\n"), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "upload", "off", "pc7"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"-d", "CN12345", "upload"});
  EXPECT_NE(out.text.find("feature 2 host \"pc7\""), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "status"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("status: "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("alerts: "), std::string::npos) << out.text;
  for (std::vector<std::string> bad : {std::vector<std::string>{"-d", "CN12345", "print"},
                                       {"-d", "CN12345", "print", "x"},
                                       {"-d", "CN12345", "inbox", "-g", "/Jobs/JobList/1"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad.back();
}

}  // namespace
