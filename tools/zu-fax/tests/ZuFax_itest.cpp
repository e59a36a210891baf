// zu-fax against the device emulator: a network device file naming its address and port, reported to the
// discovery stand-in as zu-devices reports one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"

namespace {

using ZuIOStack::peers::Output;

// Covers opening a device, its log, the fax inbox and the upload settings, from the command line
// to the requests the emulator records. The fixture writes a device file for the running emulator
// and reports it, after which the tool can open the device by id; tests of bad arguments leave
// that step out. Here the tests pass -d themselves, since some cases need it absent or wrong. The
// inbox tests reuse the fixture under another suite name and run in a fixed order: list, fetch,
// then delete.
class ZuFaxTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  // What the tool printed on both streams, standard output first.
  Output Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--product", zu::ToUtf8(ZuDeviceManagerTest::kProductFolder)});
    const zu::testing::ToolOutcome r = zu::testing::RunTool(ZU_FAX_TOOL, args);
    // The two streams are captured apart and joined here, so the text does not show in which order
    // they were written.
    return Output{r.exit, r.out + r.err};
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
  // Opening also lists the resources it found, by name and path. Two are checked, one for fax
  // settings and one for the address book.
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
  // In order: no device, no command, an unknown command, and -d without its value. No emulator
  // runs in this test, so these are refused on the arguments alone.
  for (std::vector<std::string> bad : {std::vector<std::string>{"open"}, {"-d", "CN12345"}, {"-d", "X", "what"},
                                       {"-d"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad.back();
  // The form is right but no such device was reported, so the exit code is 1 and not 2.
  out = Tool({"-d", "NOSUCH", "open"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_NE(out.text.find("open: 0x83E8E8FA"), std::string::npos) << out.text;
  // The code with its text, and the steps that make a device open.
  EXPECT_NE(out.text.find("failed: 0x83E8E8FA (the device could not be opened"), std::string::npos) << out.text;
  // The advice repeats the id the user typed, so the command can be copied as it stands.
  EXPECT_NE(out.text.find("zu-devices report ID ADDRESS NOSUCH MODEL FUNCTIONS"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("NetworkDevices\\NOSUCH.ini is there: give every tool the same --product FOLDER"),
            std::string::npos)
      << out.text;
  // 0 and 58 lie just outside the range 1 to 57. CN12345 was not reported in this test, so exit
  // code 2 also shows that the page is checked before the device is opened.
  for (const char* page : {"0", "58", "99", "x"}) {
    out = Tool({"-d", "CN12345", "print", page});
    EXPECT_EQ(out.exitCode, 2) << page;
    EXPECT_NE(out.text.find("print takes one internal page code, 1 to 57"), std::string::npos) << out.text;
  }
}

// A device file in another product's folder: the device is not found, and the message names the folder looked in.
TEST_F(ZuFaxTest, ADeviceFileOfAnotherProductIsNamedInTheMessage) {
  zu::testing::CDeviceEmulator device("127.0.38.9", "xml");
  Device(device);
  // Calls RunTool directly, because Tool() would put the fixture's own product folder in front.
  const zu::testing::ToolOutcome out = zu::testing::RunTool(
      ZU_FAX_TOOL, {"--product", "C:\\Program Files\\Corvo\\Other Product", "-d", "CN12345", "open"});
  EXPECT_EQ(out.exit, 1) << out.out << out.err;
  // The product folder under Program Files is turned into the one of the same name under
  // ProgramData, which is where the device file is looked for.
  EXPECT_NE(out.err.find("C:\\ProgramData\\Corvo\\Other Product\\NetworkDevices\\CN12345.ini"),
            std::string::npos)
      << out.err;
}

}  // namespace

namespace {

// md5sum prints 32 hex digits and then the file name; only the digits are kept. For a missing file
// there is no digest, so a comparison with one fails.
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
  // 11 is the length of the text just found: 8 characters of "faxes: 1", the newline and two
  // spaces. The URL runs from there to the next space.
  const size_t urlStart = at + 11;
  const std::string url = out.text.substr(urlStart, out.text.find(' ', urlStart) - urlStart);
  EXPECT_NE(out.text.find(" entry 1\n"), std::string::npos) << out.text;
  // The list is one read of the job-event resource.
  size_t lists = 0;
  // Counted before any other inbox command runs, so that only the listing's own requests are in
  // the log.
  for (const auto& line : device.LogLines())
    lists += line.find("\"method\": \"GET\", \"uri\": \"/Jobs/JobList\"") != std::string::npos;
  EXPECT_EQ(lists, 1u);

  // The space in the folder name checks that such a path works as the target.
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
  // The tool does not create the target folder, so a mistyped path leaves nothing on disk.
  EXPECT_FALSE(std::filesystem::exists(missing)) << out.text;

  // Deletion comes after the fetches, which need both pages. Repeating it must give 404, 0x194 in
  // the code, which proves that the page was really removed.
  out = Tool({"-d", "CN12345", "inbox", "-x", url + "/Pages/1"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("delete: 0x00000000\n"), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "inbox", "-x", url + "/Pages/1"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_NE(out.text.find("delete: 0x80190194\n"), std::string::npos) << out.text;
  // A job the device does not have fails with its URL in the message and a hint on where valid
  // URLs come from.
  out = Tool({"-d", "CN12345", "inbox", "-g", "/Jobs/NoSuchJob", dir});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_NE(out.text.find("GetFaxUploadJobPages of /Jobs/NoSuchJob failed: 0x"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("JOBURL is one of the job URLs that zu-fax -d DEVICE inbox lists"), std::string::npos)
      << out.text;
}

TEST_F(ZuFaxInbox, UploadSettingsAndStatus) {
  zu::testing::CDeviceEmulator device("127.0.38.3", "xml");
  Device(device);
  Output out = Tool({"-d", "CN12345", "upload"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("feature 1 host \"zu-host\" backup 2\n"), std::string::npos) << out.text;
  // The empty text is passed as a host argument of its own, so the tool must accept it in that
  // position and not take --backup for the host.
  out = Tool({"-d", "CN12345", "upload", "on", "", "--backup", "off"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("save: 0x00000000\n"), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "upload", "off", "pc7"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"-d", "CN12345", "upload"});
  // After "off" the feature reads 2, where it was 1 at the start, and the host is the one given
  // with that command.
  EXPECT_NE(out.text.find("feature 2 host \"pc7\""), std::string::npos) << out.text;
  out = Tool({"-d", "CN12345", "status"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  // Only the presence of both headings is checked, not their counts.
  EXPECT_NE(out.text.find("status: "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("alerts: "), std::string::npos) << out.text;
  // In order: a missing page code, one that is no number, and a fetch with no target folder.
  for (std::vector<std::string> bad : {std::vector<std::string>{"-d", "CN12345", "print"},
                                       {"-d", "CN12345", "print", "x"},
                                       {"-d", "CN12345", "inbox", "-g", "/Jobs/JobList/1"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad.back();
}

}  // namespace
