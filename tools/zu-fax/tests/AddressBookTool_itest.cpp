// zu-fax's address-book commands against the device emulator's XML model: books, entries, the writers, the
// limits, and a password and a PIN that come from standard input and appear in no output and no trace file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"

namespace {

using ZuIOStack::peers::Output;

// Runs the tool as a child process against an emulated device and judges it by exit code and
// printed text. A test that needs a device starts the emulator, passes it to Device() so that the
// tool can find it, and then issues commands that build on one another's changes. Exit code 0
// means the command worked, 1 that a well-formed command failed, and 2 that the command line was
// refused. The three ids name records the emulator's model already holds, so no test has to create
// them.
const std::string kBook = "8d1c0e6a-1f00-4b5e-9a3c-000000000001";
const std::string kAda = "5a0e3c2b-7d11-4c8e-8f00-0000000000c1";
const std::string kBo = "5a0e3c2b-7d11-4c8e-8f00-0000000000c2";

class ZuFaxAddressBook : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  std::vector<std::string> Args(std::vector<std::string> args) {
    // The product folder and device id go in front, so a test's own arguments start with the
    // command word.
    args.insert(args.begin(), {ZU_FAX_TOOL, "--product", zu::ToUtf8(ZuDeviceManagerTest::kProductFolder), "-d",
                               "CN12345"});
    return args;
  }
  Output Tool(std::vector<std::string> args) { return ZuIOStack::peers::Run(Args(std::move(args))); }
  // The tool with one line on its standard input; its standard error joins the output.
  Output ToolWithInput(const std::string& line, std::vector<std::string> args) {
    // The shell's $1 is the input line; after the shift, "$@" is exactly the tool and its
    // arguments, with no second round of quoting. printf takes the line as data for %s, so a
    // percent sign or backslash in it arrives unchanged. The tool is last in the pipeline, so its
    // exit code is the one returned.
    std::vector<std::string> shell = {"sh", "-c", "s=$1; shift; printf '%s\\n' \"$s\" | \"$@\" 2>&1", "sh", line};
    for (auto& a : Args(std::move(args))) shell.push_back(a);
    return ZuIOStack::peers::Run(shell);
  }
  // The address comes from the running emulator, so construct that first and keep it alive for as
  // long as the test calls the tool.
  void Device(const zu::testing::CDeviceEmulator& device) {
    const std::u16string hostPort = zu::ToUtf16(device.HostPort());
    WriteDemoFile(hostPort);
    ZuDeviceManagerTest::ReportDemoDevice(hostPort);
  }
  static bool Has(const Output& out, const std::string& text) { return out.text.find(text) != std::string::npos; }
};

TEST_F(ZuFaxAddressBook, BooksEntriesAndTheirChanges) {
  zu::testing::CDeviceEmulator device("127.0.43.11", "xml");
  Device(device);
  Output out = Tool({"books"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "books: 1\n  " + kBook + " \"Local\"\n")) << out.text;

  out = Tool({"entries", kBook});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  // The count covers contacts and groups together: Ada, Bo and the Sales group make 3. The member
  // lines under a group are not counted.
  EXPECT_TRUE(Has(out, "entries: 3\n  contact " + kAda + " \"Ada Office\" fax \"5550111\" email \"ada@example.invalid\"\n"))
      << out.text;
  EXPECT_TRUE(Has(out, "  group 6b1f4d3c-8e22-4d9f-9a11-0000000000a1 \"Sales\" type \"email\" members 2\n    member " +
                           kAda + " \"Ada Office\""))
      << out.text;

  out = Tool({"contact", "-e", kBo, "Name=Bo Renamed", "Port=21", "UseAuthenticationSettings=true"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_TRUE(Has(out, "edit: 0x00000000\n")) << out.text;
  // Members are contact ids joined by commas. No group type is given here, yet the later listing
  // expects "email".
  out = Tool({"group", "-a", "AddressBookID=" + kBook, "Name=Pair", "Members=" + kAda + "," + kBo});
  EXPECT_TRUE(Has(out, "create: 0x00000000\n")) << out.text;
  out = Tool({"entries", kBook});
  EXPECT_TRUE(Has(out, "entries: 4\n")) << out.text;
  EXPECT_TRUE(Has(out, "  contact " + kBo + " \"Bo Renamed\"")) << out.text;
  EXPECT_TRUE(Has(out, "\"Pair\" type \"email\" members 2\n")) << out.text;

  out = Tool({"contact", "-x", kBo});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  // Deleting the same contact again shows that the first delete took effect: the low word 0x194 is
  // 404, the device's HTTP answer.
  out = Tool({"contact", "-x", kBo});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_TRUE(Has(out, "delete: 0x80190194\n")) << out.text;
  // An id with path characters gives the invalid-argument code 0x80070057 and not an HTTP one. The
  // exit code is 1 and not 2, because the command line itself is well formed.
  out = Tool({"group", "-x", "../x"});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  EXPECT_TRUE(Has(out, "delete: 0x80070057\n")) << out.text;
  out = Tool({"entries", "../" + kBook});
  EXPECT_EQ(out.exitCode, 1) << out.text;
  // A failed listing still prints its count, 0, before the line with the code.
  EXPECT_TRUE(Has(out, "entries: 0\nentries: 0x80070057\n")) << out.text;
}

TEST_F(ZuFaxAddressBook, Limits) {
  zu::testing::CDeviceEmulator device("127.0.43.12", "xml");
  Device(device);
  const Output out = Tool({"abcaps"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  // The newline closing each expected text pins the whole value: "book.PIN=8" alone would also
  // match 80.
  for (const char* line : {"type=4\n", "book.result=0x00000000\n", "book.AddressBookNumberOfEntries=500\n",
                           "book.PIN=8\n", "book.SupportCustomAddressBook=1\n", "contact.Port=65535\n",
                           "contact.Password=64\n", "entries.SupportFolder=0\n", "entries.SupportFTP=0\n",
                           "entries.TotalEntries=1000\n", "group.Notes=256\n", "group.AddressBookGroupType=13\n"})
    EXPECT_TRUE(Has(out, line)) << line << out.text;
}

TEST_F(ZuFaxAddressBook, SecretsComeFromStandardInputAndAreNeverShownOrTraced) {
  zu::testing::CDeviceEmulator device("127.0.43.13", "xml");
  Device(device);
  // A secret on the command line is refused before anything is opened.
  for (std::vector<std::string> bad : {std::vector<std::string>{"contact", "-a", "Name=x", "Password=s3cr3t!"},
                                       {"book", "-a", "AddressBookName=x", "PIN=4321"},
                                       {"book", "-e", kBook, "PIN=4321"}}) {
    // The empty input line is there only because this helper also captures standard error, where
    // the refusal may be printed.
    const Output out = ToolWithInput("", bad);
    EXPECT_EQ(out.exitCode, 2) << bad.back();
    EXPECT_TRUE(Has(out, "standard input")) << out.text;
    EXPECT_FALSE(Has(out, "s3cr3t!") || Has(out, "4321 ")) << out.text;
  }
  // This has to be checked before the commands below, which do send requests.
  EXPECT_EQ(device.LogLines().size(), 0u) << "no request for a refused command line";

  using namespace ZuLogging::testing;
  // The tool's C: drive is the folder "c" under ZU_ROOT, so this is where C:\zu-trace ends up.
  // ZU_ROOT must be set in the environment.
  const std::filesystem::path traces = std::filesystem::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace";
  std::filesystem::create_directories(traces);
  ClearLogKey();
  // The tool is a separate process that picks up the stored trace settings, so they must be in
  // place before it starts. The key is cleared before, to drop earlier settings, and again after
  // both runs.
  Configure(RootKey(), 0xFFFFFFFF, ZuLogging::kLogOptIndent, 0xFFFFFFFF, u"C:\\zu-trace\\abook.log");
  Output contact = ToolWithInput("s3cr3t!", {"contact", "-a", "AddressBookID=" + kBook, "Name=Vault",
                                             "UserName=scan", "--password-stdin"});
  Output book = ToolWithInput("4321", {"book", "-a", "AddressBookName=Safe", "--pin-stdin"});
  ClearLogKey();
  EXPECT_EQ(contact.exitCode, 0) << contact.text;
  EXPECT_TRUE(Has(contact, "create: 0x00000000\n")) << contact.text;
  EXPECT_EQ(book.exitCode, 0) << book.text;
  EXPECT_FALSE(Has(contact, "s3cr3t!")) << contact.text;
  EXPECT_FALSE(Has(book, "4321")) << book.text;
  // Without a trace file the search loop below would pass without having looked at anything.
  ASSERT_FALSE(std::filesystem::is_empty(traces)) << "the trace was written";
  // Gives the UTF-16 little-endian bytes of an ASCII text by putting a zero after each character:
  // "43" becomes 34 00 33 00. It does not hold for characters outside ASCII.
  const auto Wide = [](const std::string& text) {
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  bool bTracedTheCreate = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(traces)) {
    const std::string bytes = ReadBytes(entry.path());
    // Finding this line in any of the files is enough. It proves that the trace covers the code
    // that handled the password, so the secret's absence means something.
    bTracedTheCreate |= bytes.find(Wide("AddNewVedraAddressBookEntryToDevice : Call")) != std::string::npos;
    // Both encodings are searched, since a secret written as wide text would not be found by a
    // search for its plain bytes.
    for (const std::string secret : {"s3cr3t!", "4321"}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
      EXPECT_EQ(bytes.find(Wide(secret)), std::string::npos) << entry.path() << " holds " << secret;
    }
  }
  EXPECT_TRUE(bTracedTheCreate) << "the writer's own lines are in the trace";
  // They travel in the payloads, as the device needs them.
  std::string bodies;
  for (const auto& entry : std::filesystem::directory_iterator(device.OutDir()))
    if (entry.path().extension() == ".xml") bodies += ReadBytes(entry.path());
  // Matching the whole element shows that the value reached the device unmasked and unaltered.
  EXPECT_NE(bodies.find("<Password>s3cr3t!</Password>"), std::string::npos);
  EXPECT_NE(bodies.find("<PIN>4321</PIN>"), std::string::npos);
}

TEST_F(ZuFaxAddressBook, WrongArguments) {
  // No emulator is started, so exit code 2 shows that the arguments are judged without a device.
  // Each secret option belongs to one command: contact refuses --pin-stdin and book refuses
  // --password-stdin. The first list spells out its type because the loop cannot deduce an element
  // type from nested braces alone.
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"entries"}, {"entries", "a", "b"}, {"books", "x"}, {"abcaps", "x"}, {"contact"},
        {"contact", "-x"}, {"contact", "-x", kAda, "Name=x"}, {"contact", "-e"}, {"contact", "-a", "Name"},
        {"contact", "-a", "--pin-stdin"}, {"book", "-a", "--password-stdin"}, {"group", "-q"}}) {
    const Output out = Tool(bad);
    EXPECT_EQ(out.exitCode, 2) << bad.back();
  }
}

}  // namespace
