// zu-fax's configuration commands against the device emulator: config, -o, callers and forward.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"

namespace {

using ZuIOStack::peers::Output;

// Changes the emulated device's fax settings through the tool and reads them back with a second
// run, so that a value must have reached the device to be seen. The tests share a fixture that
// registers the emulator and prefixes the device arguments, and take their device models from the
// fax service's test folder, found relative to this test's source. Exit code 2 marks arguments
// refused as malformed, and 1 a request that failed. The last test loads a script into the
// emulator to make writes fail.
std::string Models() { return zu::testing::SourceDir() + "/../../../faxservice/service/tests/models"; }

class ZuFaxConfigTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  // Options such as -o follow the device id directly; they need no command word.
  Output Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {ZU_FAX_TOOL, "--product", zu::ToUtf8(ZuDeviceManagerTest::kProductFolder), "-d",
                               "CN12345"});
    return ZuIOStack::peers::Run(args);
  }
  void Device(const zu::testing::CDeviceEmulator& device) {
    const std::u16string hostPort = zu::ToUtf16(device.HostPort());
    WriteDemoFile(hostPort);
    ZuDeviceManagerTest::ReportDemoDevice(hostPort);
  }
  static bool Has(const Output& out, const std::string& line) { return out.text.find(line) != std::string::npos; }
};

TEST_F(ZuFaxConfigTest, ConfigChangeAndReadBack) {
  zu::testing::CDeviceEmulator device("127.0.40.11", "faxconfig", Models());
  Device(device);
  Output out = Tool({"config"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  // These starting values differ from the ones written below, so the read-back cannot pass on
  // unchanged settings.
  EXPECT_TRUE(Has(out, "CompanyName=Zu Test Office\n")) << out.text;
  EXPECT_TRUE(Has(out, "SystemAutoPrintConfirmation=never\n")) << out.text;
  EXPECT_TRUE(Has(out, "SendNumberPrefixUsed=enabled\n")) << out.text;
  EXPECT_TRUE(Has(out, "FaxRingsToAnswer=5\n")) << out.text;

  // Four settings go in one run, which must handle them all to exit with 0.
  out = Tool({"-o", "CompanyName=Branch Office", "-o", "SendNumberPrefixUsed=disabled", "-o", "FaxNumberPrefix=9",
              "-o", "FaxRingsToAnswer=2"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"config"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "CompanyName=Branch Office\n")) << out.text;
  EXPECT_TRUE(Has(out, "SendNumberPrefixUsed=disabled\n")) << out.text;
  // The prefix reads back empty although the same run passed 9, because that run also set
  // SendNumberPrefixUsed to disabled.
  EXPECT_TRUE(Has(out, "FaxNumberPrefix=\n")) << out.text;
  EXPECT_TRUE(Has(out, "FaxRingsToAnswer=2\n")) << out.text;

  // In order: an unknown setting, a value that ReceiveAnswerMode does not take, a number with a
  // trailing letter, and a setting with no equals sign.
  for (const char* bad : {"Nope=1", "ReceiveAnswerMode=Automatic", "FaxRingsToAnswer=2x", "CompanyName"}) {
    out = Tool({"-o", bad});
    EXPECT_EQ(out.exitCode, 2) << bad << "\n" << out.text;
  }
}

TEST_F(ZuFaxConfigTest, CallersAndForwarding) {
  zu::testing::CDeviceEmulator device("127.0.40.12", "faxconfig", Models());
  Device(device);
  Output out = Tool({"callers"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "\nNAME ")) << out.text;
  EXPECT_TRUE(Has(out, "5550199")) << out.text;
  EXPECT_TRUE(Has(out, "Branch")) << out.text;
  EXPECT_TRUE(Has(out, "blocked\n")) << out.text;

  // The arguments are mode, number, start and end. Times go in as HH:MM and come back with
  // seconds, so 08:00 is expected as 08:00:00; the check fixes only the end of the line, not what
  // precedes the time.
  out = Tool({"forward", "forward", "5551234", "08:00", "18:00"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "ReceiveForward=forward\n")) << out.text;
  EXPECT_TRUE(Has(out, "FaxForwardingNumber=5551234\n")) << out.text;
  EXPECT_TRUE(Has(out, " 08:00:00\n")) << out.text;
  EXPECT_TRUE(Has(out, " 18:00:00\n")) << out.text;
  // With no further arguments the command only reports, which shows that the mode was kept on the
  // device between runs.
  out = Tool({"forward"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "ReceiveForward=forward\n")) << out.text;
  // In order: an unknown mode, an hour with one digit, and a missing end time.
  for (std::vector<std::string> bad : {std::vector<std::string>{"forward", "sideways", "1", "08:00", "18:00"},
                                       {"forward", "forward", "1", "8:00", "18:00"},
                                       {"forward", "forward", "1", "08:00"}}) {
    out = Tool(bad);
    EXPECT_EQ(out.exitCode, 2) << out.text;
  }
}

TEST_F(ZuFaxConfigTest, FailuresInHex) {
  const std::string script = zu::testing::MakeTempDir("script") + "/refuse.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the emulator is given its path. The rule answers any PUT with status 400.
  std::ofstream(script) << R"({"rules": [{"name": "refuse", "method": "PUT", "uri": "*", "status": 400, "times": 0}]})";
  zu::testing::CDeviceEmulator device("127.0.40.13", "faxconfig-unlisted", Models(), script);
  Device(device);
  Output out = Tool({"callers"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  // The shell is needed for 2>&1, which brings the error text into the captured output. The tool
  // is $0 and the product folder $1, both quoted because the folder may contain spaces.
  out = ZuIOStack::peers::Run({"sh", "-c", std::string("\"$0\" --product \"$1\" -d CN12345 -o CompanyName=X 2>&1"),
                               ZU_FAX_TOOL, zu::ToUtf8(ZuDeviceManagerTest::kProductFolder)});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  // The low word 0x190 is 400, the status set in the script, so the device's own answer reaches
  // the user.
  EXPECT_TRUE(Has(out, "0x80190190")) << out.text;
}

}  // namespace
