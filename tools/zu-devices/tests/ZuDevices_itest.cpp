// zu-devices against the device files, the discovery stand-in and a python3 web server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceManagerTest {
namespace {

namespace fs = std::filesystem;
using ZuIOStack::peers::Output;
using ZuIOStack::peers::Spawn;
namespace testing = ZuDeviceManager::testing;

// python3's web server over a folder at 127.0.0.5:8080, stopped when the object goes.
class WebServer {
 public:
  // Returns once the server accepts connections or the script has ended: the script prints "ready"
  // after the server object has bound its port, and the read loop below blocks until a newline or
  // the end of the output. A test can therefore call the tool straight away, without sleeping.
  explicit WebServer(const fs::path& root) {
    const std::string script =
        "import functools, http.server, sys\n"
        "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
        "s = http.server.ThreadingHTTPServer(('127.0.0.5', 8080), h)\n"
        "print('ready', flush=True)\n"
        "s.serve_forever()\n";
    // The folder follows the script on the command line, so python3 hands it over as sys.argv[1].
    m_pid = Spawn({"python3", "-c", script, root.string()}, &m_fd);
    std::string line;
    // One byte per read, so the loop stops right at the newline. If the port is taken, the script
    // ends before it prints, read returns 0 and line stays empty.
    char c;
    while (read(m_fd, &c, 1) == 1 && c != '\n') line += c;
    m_bReady = line == "ready";
  }
  ~WebServer() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  bool Ready() const { return m_bReady; }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_bReady = false;
};

// The tests judge the tool by its exit code and by pieces of its text: 0 for success, 1 for a
// well-formed command that fails, 2 for a command line it cannot use.
class ZuDevicesTest : public NetworkDeviceTest {
 protected:
  // What the tool printed on both streams, standard output first.
  Output Tool(std::vector<std::string> args) {
    // The product option goes in front of the command word, so each test names just the command
    // and its arguments.
    args.insert(args.begin(), {"--product", zu::ToUtf8(kProductFolder)});
    const zu::testing::ToolOutcome r = zu::testing::RunTool(ZU_DEVICES_TOOL, args);
    // Joining the streams lets a test look for a result line and an error message in the same
    // text.
    return Output{r.exit, r.out + r.err};
  }
};

TEST_F(ZuDevicesTest, GetThroughTheDeviceConnection) {
  WriteDemoFile();
  const fs::path site = fs::path(zu::testing::Root()) / "site";
  fs::create_directories(site / "DevMgmt");
  // The body has a known length, so the size the tool prints can be compared: 1234 bytes written,
  // "body: 1234 bytes" expected.
  const std::string body(1234, 'x');
  std::ofstream(site / "DevMgmt" / "DiscoveryTree.xml", std::ios::binary) << body;
  // The server lives until the end of the test, past the last get.
  WebServer server(site);
  ASSERT_TRUE(server.Ready());

  Output out = Tool({"report", zu::ToUtf8(kGuid), "127.0.0.5", "CN12345", "Model Z 100", "16"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"get", "CN12345", "2", "/DevMgmt/DiscoveryTree.xml"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("status: 200\nbody: 1234 bytes\n"), std::string::npos) << out.text;
  // A missing document is still an answer of the device, so the check is for status 404 in the
  // text. An unknown serial, below, fails the command itself.
  out = Tool({"get", "CN12345", "2", "/DevMgmt/Missing.xml"});
  EXPECT_NE(out.text.find("status: 404\n"), std::string::npos) << out.text;
  out = Tool({"get", "NOSUCH", "2", "/"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
}

TEST_F(ZuDevicesTest, ListOpenAndSetUp) {
  WriteDemoFile();
  // The argument is a bit mask. 7 is 1 + 2 + 4 and finds the device, while 4 alone finds none, so
  // the match comes from the bits 1 and 2.
  Output out = Tool({"list", "7"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("devices: 1\ndevice CN12345\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("function 1:"), std::string::npos) << out.text;
  out = Tool({"list", "4"});
  EXPECT_NE(out.text.find("devices: 0\n"), std::string::npos) << out.text;
  // 0 and 8 are numbers but no usable masks, hence exit 1. The word "x" further down is no number
  // and gives exit 2.
  for (const char* kinds : {"0", "8"}) EXPECT_EQ(Tool({"list", kinds}).exitCode, 1) << kinds;
  out = Tool({"open", "CN12345", "2"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("address: 127.0.0.5"), std::string::npos) << out.text;
  // No device file was written for CN5. The command still succeeds and says so with "installed:
  // false".
  out = Tool({"manual", "127.0.0.7", "Model Z 100", "CN5"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("installed: false"), std::string::npos) << out.text;
  // In turn: an argument left out, a mask that is not a number, and an unknown command.
  for (std::vector<std::string> bad : {std::vector<std::string>{"open", "CN12345"}, {"list", "x"}, {"nothing"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad[0];
}

TEST_F(ZuDevicesTest, FindThroughTheDiscoveryStandIn) {
  ZuDiscoveryList::ReportedDevice d = Reported(u"CN12345", u"127.0.0.5");
  d.wsMAC = u"00:11:22:aa:bb:cc";
  ASSERT_TRUE(testing::AddReportedDevice(d));
  // The id is given bare, although the tool prints the guid with "urn:uuid:" in front, as the
  // address search below shows.
  Output out = Tool({"find", "id", "12345678-1234-1234-1234-123456789abc"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("device CN12345\n"), std::string::npos) << out.text;
  out = Tool({"find", "address", "127.0.0.5"});
  EXPECT_NE(out.text.find("address: 127.0.0.5 guid: urn:uuid:12345678"), std::string::npos) << out.text;
  out = Tool({"find", "all"});
  EXPECT_NE(out.text.find("devices: 1 of 1 reported\ndevice CN12345\n"), std::string::npos) << out.text;
  // The address was reported in lower case and is asked for in upper case, so letter case does not
  // matter. The colons do: the same digits without them fail below.
  out = Tool({"find", "mac", "00:11:22:AA:BB:CC"});
  EXPECT_NE(out.text.find("address: 127.0.0.5\n"), std::string::npos) << out.text;
  EXPECT_EQ(Tool({"find", "mac", "001122334455"}).exitCode, 1);
  EXPECT_EQ(Tool({"find", "address", "127.0.0.99"}).exitCode, 1);
  // In turn: no kind of search, a word too many after "all", and an unknown kind. The first word
  // is the same in each, so the message prints the word count.
  for (std::vector<std::string> bad : {std::vector<std::string>{"find"}, {"find", "all", "x"}, {"find", "name", "x"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad.size();
}

TEST_F(ZuDevicesTest, QueueNamesItsDevice) {
  WriteDemoFile();
  // The queue leads to its device in two steps: the queue belongs to the printer node, and the
  // node is set up with the serial number that the tool must print.
  AddPrinterNode(u"CN12345", u"IP_127.0.0.5");
  AddQueue(u"Office Z 100", kPrinterNode);
  Output out = Tool({"queue", "Office Z 100"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("CN12345:NW\n"), std::string::npos) << out.text;
  out = Tool({"queue", "No Such Queue"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_EQ(Tool({"queue"}).exitCode, 2);
}

// A failure prints the code with its text and the step a user most likely left out.
TEST_F(ZuDevicesTest, FailuresSayWhatIsMissing) {
  Output out = Tool({"--help"});
  EXPECT_EQ(out.exitCode, 0);
  for (const char* part : {"usage: zu-devices", "FUNCTIONS is the bit mask", "devices.json", "--product"})
    EXPECT_NE(out.text.find(part), std::string::npos) << part << "\n" << out.text;
  // No device file is written and no device reported in this test, so each command fails for want
  // of its set-up. The queue case checks just the "0x" in front of its code.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> says;
  } cases[] = {
      {{"open", "CN12345", "2"},
       {"zu-devices: open failed: 0x83E8FAFD (no such device (not found))", "NetworkDevices\\<SERIAL>.ini",
        "(zu-devices report ID ADDRESS SERIAL MODEL FUNCTIONS)"}},
      {{"install", "127.0.0.99"},
       {"zu-devices: search failed: 0x83E8FAFD (", "report it to the discovery stand-in first"}},
      {{"queue", "No Such Queue"}, {"zu-devices: queue failed: 0x", "no print queue of that name names a device"}},
  };
  for (const auto& c : cases) {
    out = Tool(c.args);
    EXPECT_EQ(out.exitCode, 1) << c.args[0];
    for (const std::string& part : c.says) EXPECT_NE(out.text.find(part), std::string::npos) << part << "\n" << out.text;
  }
}

TEST_F(ZuDevicesTest, InstallAndUninstallTheDeviceAtAnAddress) {
  // The last argument replaces a value that is already set. The model is spelt alike in the
  // configuration, the monitor's name and the report.
  setenv("ZU_OS_VERSION", "6.1", 1);
  SetConfig(u"ModelName", u"corvo Z 100");
  std::string message;
  ASSERT_EQ(zu::spool::AddMonitorCommand(u"Corvo Discovery Port Monitor (corvo Z 100)", u"d.dll", message), 0u);
  Output out = Tool({"report", zu::ToUtf8(kGuid), "127.0.0.5", "CN12345", "corvo Z 100", "17"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"install", "127.0.0.5"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("install: 0x00000000\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("function 4: name \"corvo Z 100\""), std::string::npos) << out.text;
  EXPECT_TRUE(ZuUtils::CFileUtils::FileExists(FilePath(u"CN12345")));
  // A second install at the same address is answered with a code of its own instead of 0x00000000.
  out = Tool({"install", "127.0.0.5"});
  EXPECT_NE(out.text.find("install: 0x83E8FAFC\n"), std::string::npos) << out.text;
  out = Tool({"uninstall", "CN12345"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(FilePath(u"CN12345")));
  // The device file is gone by now, and --force does not turn a missing device into a success.
  out = Tool({"uninstall", "CN12345", "--force"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
}

}  // namespace
}  // namespace ZuDeviceManagerTest
