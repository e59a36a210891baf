// zu-fax's capability and list commands against the device emulator: caps, block, junk, phonebook and the log's
// choice of entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"

namespace {

using ZuIOStack::peers::Output;

// Exercises the tool's list commands on an emulated device that keeps its state between runs, so
// one run's add, edit or delete shows in the next run's listing. Expected rows are spelled out
// with their padding, which makes the column layout part of what is tested. Arguments of the wrong
// form must exit with 2, while a value the device would not take, or an entry it does not have,
// must exit with 1. The helper joins both output streams, because error texts are checked beside
// normal output. Models() gives the folder of device models, relative to this test's source.
std::string Models() {
  return zu::testing::SourceDir() + "/../../../faxservice/service/tests/models";
}

class ZuFaxListTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  // The tool's stdout and stderr together.
  Output Tool(const std::vector<std::string>& args) {
    // Builds a command line that refers to its arguments by position, so an empty text or one with
    // a newline reaches the tool intact. $0 is the tool and $1 the product folder, so args[0]
    // becomes "$2". A call can pass at most eight arguments, since the shell reads $10 as $1
    // followed by a 0.
    std::string command = "\"$0\" --product \"$1\" -d CN12345";
    std::vector<std::string> run = {"sh", "-c", "", ZU_FAX_TOOL, zu::ToUtf8(ZuDeviceManagerTest::kProductFolder)};
    for (size_t i = 0; i < args.size(); ++i) {
      command += " \"$" + std::to_string(i + 2) + "\"";
      run.push_back(args[i]);
    }
    // Fills the empty third element, the script for sh -c, now that the number of arguments is
    // known.
    run[2] = command + " 2>&1";
    return ZuIOStack::peers::Run(run);
  }
  void Device(const zu::testing::CDeviceEmulator& device) {
    const std::u16string hostPort = zu::ToUtf16(device.HostPort());
    WriteDemoFile(hostPort);
    ZuDeviceManagerTest::ReportDemoDevice(hostPort);
  }
  static bool Has(const Output& out, const std::string& text) { return out.text.find(text) != std::string::npos; }
};

TEST_F(ZuFaxListTest, Capabilities) {
  zu::testing::CDeviceEmulator device("127.0.43.1", "lists", Models());
  Device(device);
  const Output out = Tool({"caps"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  const Output status = Tool({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.text;
  EXPECT_TRUE(Has(status, "status: 1\n  category ")) << status.text;
  EXPECT_TRUE(Has(status, " string 65578 \"")) << status.text;
  EXPECT_TRUE(Has(status, "alerts: 1\n  alert ")) << status.text;
  EXPECT_TRUE(Has(status, " sequence 4\n")) << status.text;
  // The last two texts report features that could not be read. The exit code is still 0, so one
  // unavailable capability does not fail the command or hide the others.
  for (const char* line : {"CapabilitiesType=4\n", "InternalPrintPages=17,26\n", "BlockList=max 30 length 0\n",
                           "PhoneBook=max 100 name 20 number 50 groups false group-max 0\n",
                           "zu-fax: Upload failed: 0x83E8E8EA (", "zu-fax: PCBasedFaxArchive failed: 0x83E8E8EA ("})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out.text;
}

TEST_F(ZuFaxListTest, BlockListAndJunk) {
  zu::testing::CDeviceEmulator device("127.0.43.2", "lists", Models());
  Device(device);
  Output out = Tool({"block"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  // Rows are not sorted by id: 3 comes before 0. A dash fills the last column when there is no
  // match type.
  EXPECT_TRUE(Has(out,
                  "ID     NUMBER               MATCH\n3      5550199              matchAny\n"
                  "0      5550144              -\n7      5550177              -\n"))
      << out.text;
  out = Tool({"block", "-a", "5551234"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"block", "-x", "7"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"block"});
  // The new number gets id 8, one above the highest id in the list, 7. The leading newline ties
  // the 8 to the start of a row.
  EXPECT_TRUE(Has(out, "\n8      5551234              -\n")) << out.text;
  EXPECT_FALSE(Has(out, "5550177")) << out.text;
  // Entry 7 is already gone, so the device answers 404, which is 0x194 in the code.
  out = Tool({"block", "-x", "7"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_TRUE(Has(out, "DeleteABlockedFaxNumberToDevice failed: 0x80190194 (the device answered HTTP 404)")) << out.text;

  out = Tool({"junk"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "junk off\n")) << out.text;
  out = Tool({"junk", "on"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "junk on\n")) << out.text;
  // A separate run reads the setting again, so "on" must have been stored and not merely echoed.
  EXPECT_TRUE(Has(Tool({"junk"}), "junk on\n"));

  // Only a number the device takes goes to it: the dialling characters, within the device's length.
  for (const char* number : {"abc;rm", "555\n1234", ""}) {
    // The semicolon, the newline and the empty text are faults in the value and not in the form of
    // the command, hence exit code 1.
    out = Tool({"block", "-a", number});
    EXPECT_EQ(out.exitCode, 1) << out.text;
    EXPECT_TRUE(Has(out, "zu-fax: block -a: the number \"")) << out.text;
    EXPECT_TRUE(Has(out, "; nothing sent")) << out.text;
  }
  EXPECT_FALSE(Has(Tool({"block"}), "abc")) << "nothing was added";

  // Each list needs at least two elements, because the failure message reads bad[1].
  for (std::vector<std::string> bad : {std::vector<std::string>{"block", "-x", "7x"},
                                       {"block", "-a"},
                                       {"block", "-z", "1"},
                                       {"junk", "maybe"},
                                       {"junk", "on", "off"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad[0] << " " << bad[1];
}

TEST_F(ZuFaxListTest, PhoneBook) {
  zu::testing::CDeviceEmulator device("127.0.43.3", "lists", Models());
  Device(device);
  Output out = Tool({"phonebook"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "ID     NAME                     NUMBER               MEMBERS\n")) << out.text;
  // A group has a dash for its number and its member ids joined by commas; a single number has the
  // dash under MEMBERS.
  EXPECT_TRUE(Has(out, "\n2      Team                     -                    1,5\n")) << out.text;
  // The steps depend on their order: entry 12 is added before group 13 names it, and is then
  // renamed. -e takes a number for a single entry, or -g and member ids for a group.
  EXPECT_EQ(Tool({"phonebook", "-a", "12", "Print Room", "5550112"}).exitCode, 0);
  EXPECT_EQ(Tool({"phonebook", "-g", "13", "Everyone", "1,5,12"}).exitCode, 0);
  EXPECT_EQ(Tool({"phonebook", "-e", "12", "Print Shop", "5550113"}).exitCode, 0);
  EXPECT_EQ(Tool({"phonebook", "-e", "2", "Team", "-g", "5"}).exitCode, 0);
  EXPECT_EQ(Tool({"phonebook", "-x", "1"}).exitCode, 0);
  out = Tool({"phonebook"});
  EXPECT_TRUE(Has(out, "\n12     Print Shop               5550113              -\n")) << out.text;
  // Entry 1 was deleted after the group was made, yet its id stays in the member list: deleting an
  // entry does not rewrite the groups.
  EXPECT_TRUE(Has(out, "\n13     Everyone                 -                    1,5,12\n")) << out.text;
  EXPECT_FALSE(Has(out, "Head Office")) << out.text;
  // The phone book's limits: a number of at most 50 characters, a name of at most 20.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"phonebook", "-a", "14", "Long", std::string(51, '5')}, "the number has 51 characters; the device takes 50"},
      {{"phonebook", "-a", "14", std::string(21, 'n'), "5550114"}, "the name has 21 characters; the device takes 20"},
      {{"phonebook", "-a", "14", "Bad", "555;1"}, "holds other characters than 0-9"},
      {{"phonebook", "-e", "12", "Bad", "x"}, "holds other characters than 0-9"},
  };
  for (const auto& r : refused) {
    const Output o = Tool(r.args);
    EXPECT_EQ(o.exitCode, 1) << o.text;
    EXPECT_TRUE(Has(o, r.says)) << o.text;
  }
  // Exactly 20 and 50 characters are accepted, so the limits are inclusive.
  EXPECT_EQ(Tool({"phonebook", "-a", "14", std::string(20, 'n'), std::string(50, '5')}).exitCode, 0);
  // The arguments are fine but the device has no entry 44, so the failure is its 404 and the exit
  // code 1.
  out = Tool({"phonebook", "-e", "44", "Nobody", "1"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_TRUE(Has(out, "0x80190194")) << out.text;
  // In order: an empty member id, a trailing comma, an id that is no number, a missing number, a
  // missing id, and an unknown option.
  for (std::vector<std::string> bad : {std::vector<std::string>{"phonebook", "-g", "14", "X", "1,,2"},
                                       {"phonebook", "-g", "14", "X", "1,"},
                                       {"phonebook", "-a", "x", "X", "1"},
                                       {"phonebook", "-a", "14", "X"},
                                       {"phonebook", "-x"},
                                       {"phonebook", "-e", "14", "X", "-q", "1"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad[1] << " " << bad.back();
}

TEST_F(ZuFaxListTest, LogKindsAndOneEntry) {
  zu::testing::CDeviceEmulator device("127.0.43.4", "lists", Models());
  Device(device);
  // Header and row are joined in the checks, so the expected entry must come directly below the
  // header. A wrongly kept entry in front of it would fail the test.
  const std::string header = "JID    S NUMBER               PAGES STATUS                 START\n";
  const std::string received = "1      R 5550122                  1 ok                     2026-01-02 09:30:00\n";
  const std::string sent = "2      S 5550133                  3 busy                   2026-01-03 10:15:00\n";
  Output out = Tool({"log", "-s"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, header + sent)) << out.text;
  EXPECT_FALSE(Has(out, received)) << out.text;
  out = Tool({"log", "-r"});
  EXPECT_TRUE(Has(out, header + received)) << out.text;
  EXPECT_FALSE(Has(out, sent)) << out.text;
  // A bare number searches both kinds; this one finds the sent entry.
  out = Tool({"log", "2"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, header + sent)) << out.text;
  // Entry 1 is a received one: no sent entry has it.
  out = Tool({"log", "-s", "1"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_TRUE(Has(out, "zu-fax: no sent entry 1 in the activity log\n")) << out.text;
  EXPECT_EQ(Tool({"log", "-r", "1"}).exitCode, 0);
  // An id that is in neither list is a failed lookup, exit code 1, unlike the malformed arguments
  // below.
  EXPECT_EQ(Tool({"log", "9"}).exitCode, 1);
  // In order: both kinds at once, two ids, and an id that is no number.
  for (std::vector<std::string> bad : {std::vector<std::string>{"log", "-s", "-r"}, {"log", "1", "2"}, {"log", "x"}})
    EXPECT_EQ(Tool(bad).exitCode, 2) << bad[1];
}

TEST_F(ZuFaxListTest, PrintAnInternalPage) {
  // One start (followed by its 5 s pause) and a wait that sees the job completed.
  zu::testing::CDeviceEmulator device("127.0.43.5", "lists", Models());
  Device(device);
  const Output out = Tool({"print", "17"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "start: 0x00000000\nwait: 0x00000000\n")) << out.text;
  size_t posts = 0;
  // Each comparison adds 0 or 1. The text must match the emulator's log format exactly, spaces
  // included.
  for (const auto& line : device.LogLines())
    posts += line.find("\"method\": \"POST\", \"uri\": \"/DevMgmt/InternalPrintDyn.xml\"") != std::string::npos;
  // One POST means that the wait did not start the page a second time.
  EXPECT_EQ(posts, 1u);
}

}  // namespace
