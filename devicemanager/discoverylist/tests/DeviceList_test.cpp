// The device list and the search log as the discovery stand-ins, zu-devices and the tests' fixture share them: the
// file's exact text, every field through a write and a read, what an absent or unreadable file gives, the matching
// rules of the three searches and the log read back.
#include "devicemanager/discoverylist/DeviceList.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "devicemanager/testing/DiscoveryFixture.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"

namespace {

// The list type is named in full: the fixture below has its name.
using namespace ZuDiscoveryList;

// A failed mapping is recorded but does not stop the caller: the ASSERT_ macros need a void
// function, so this one uses EXPECT_EQ and returns whatever path holds.
std::string LinuxPath(const std::u16string& windowsPath) {
  std::string path;
  EXPECT_EQ(zu::MapToLinuxPath(windowsPath, path), 0);
  return path;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a comparison
// with expected text fails instead of throwing. Binary mode keeps the bytes as they are on disk.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An ofstream does not create folders, so the parent path is made first. The stream is a temporary
// that closes at the end of its statement, so the text is in the file when Put returns.
void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every field set, with texts that need escaping and one beyond ASCII.
ReportedDevice Reported(const std::u16string& wsTag) {
  // The values are matched to the members of ReportedDevice by position, so a member added or
  // moved there must be added or moved here too. The tag goes into the identifier, the host name
  // and the serial number, which keeps two devices apart.
  return {u"uuid:" + wsTag,
          u"00:11:22:aa:bb:cc",
          u"host \"" + wsTag + u"\"",
          u"127.0.0.5",
          u"Corvo\\Maker",
          u"Model\tZ",
          u"CN\u00e912" + wsTag,
          0x31,
          2};
}

// The checks are EXPECT_ rather than ASSERT_, so one run shows every field that differs, and the
// UTF-8 form makes the texts readable in the failure message.
void ExpectSame(const ReportedDevice& d, const ReportedDevice& r) {
  EXPECT_EQ(zu::ToUtf8(d.wsIdentifier), zu::ToUtf8(r.wsIdentifier));
  EXPECT_EQ(zu::ToUtf8(d.wsMAC), zu::ToUtf8(r.wsMAC));
  EXPECT_EQ(zu::ToUtf8(d.wsHostName), zu::ToUtf8(r.wsHostName));
  EXPECT_EQ(zu::ToUtf8(d.wsIPAddress), zu::ToUtf8(r.wsIPAddress));
  EXPECT_EQ(zu::ToUtf8(d.wsManufacturer), zu::ToUtf8(r.wsManufacturer));
  EXPECT_EQ(zu::ToUtf8(d.wsModelName), zu::ToUtf8(r.wsModelName));
  EXPECT_EQ(zu::ToUtf8(d.wsSerialNumber), zu::ToUtf8(r.wsSerialNumber));
  EXPECT_EQ(d.dwFunctions, r.dwFunctions);
  EXPECT_EQ(d.dwNetworkType, r.dwNetworkType);
}

class DeviceList : public ::testing::Test {
 protected:
  // Both files sit at fixed paths and outlast a test, so whatever an earlier test or a broken-off
  // run left there has to go before the first read.
  void SetUp() override {
    RemoveDeviceList();
    RemoveSearchLog();
  }
  // This runs after a failed ASSERT_ as well, so a test that stops halfway does not leave its
  // devices to the next reader of the list.
  void TearDown() override {
    RemoveDeviceList();
    RemoveSearchLog();
  }
};

// Stand-ins of earlier builds and lists left in a root read as they did: the writer's text stays as it is.
TEST_F(DeviceList, TheFileIsWrittenAsTheStandInsReadIt) {
  EXPECT_EQ(DeviceListFile(), u"C:\\ZuStandIns\\Discovery\\devices.json");
  EXPECT_EQ(SearchLogFile(), u"C:\\ZuStandIns\\Discovery\\searches.log");
  ZuDiscoveryList::DeviceList list;
  list.devices.push_back({u"uuid:1", u"", u"h\"q\\", u"127.0.0.5", u"", u"M\tZ", u"CN1", 3, 1});
  list.devices.push_back({u"uuid:2", u"", u"", u"127.0.0.6", u"", u"", u"", 0, 0});
  list.script.failed = 11;
  list.script.thread = true;
  // 0 and 255 are the ends of the BYTE range. They must come out as the numbers 0 and 255, not as
  // characters.
  list.script.progress = {0, 255};
  list.script.removed = {u"uuid:1", u"uuid:2"};
  ASSERT_TRUE(WriteDeviceList(list));
  // The text is compared byte for byte, so a change of key order, spacing or line breaks fails
  // here even where a JSON parser would see no difference.
  EXPECT_EQ(
      Contents(LinuxPath(DeviceListFile())),
      "{\"devices\": [\n"
      "  {\"identifier\": \"uuid:1\", \"mac\": \"\", \"hostName\": \"h\\\"q\\\\\", \"ipAddress\": \"127.0.0.5\", "
      "\"manufacturer\": \"\", \"modelName\": \"M\\u0009Z\", \"serialNumber\": \"CN1\", \"functions\": 3, "
      "\"networkType\": 1},\n"
      "  {\"identifier\": \"uuid:2\", \"mac\": \"\", \"hostName\": \"\", \"ipAddress\": \"127.0.0.6\", "
      "\"manufacturer\": \"\", \"modelName\": \"\", \"serialNumber\": \"\", \"functions\": 0, "
      "\"networkType\": 0}],\n"
      " \"script\": {\"init\": 0, \"create\": 0, \"search\": 0, \"failed\": 11, \"failedBefore\": false, "
      "\"duplicates\": false, \"thread\": true, \"progress\": [0, 255], \"removed\": [\"uuid:1\", \"uuid:2\"]}}\n");

  // The shorter text goes over the longer one from above; anything left of the old list would show
  // up behind the closing braces.
  ASSERT_TRUE(WriteDeviceList({}));
  EXPECT_EQ(Contents(LinuxPath(DeviceListFile())),
            "{\"devices\": [],\n"
            " \"script\": {\"init\": 0, \"create\": 0, \"search\": 0, \"failed\": 0, \"failedBefore\": false, "
            "\"duplicates\": false, \"thread\": false, \"progress\": [], \"removed\": []}}\n");
}

TEST_F(DeviceList, EveryFieldSurvivesAWriteAndARead) {
  ZuDiscoveryList::DeviceList list;
  list.devices = {Reported(u"1"), Reported(u"2")};
  DiscoveryScript& script = list.script;
  // The three results differ from each other, so a value written or read under the wrong key is
  // noticed.
  script.init = 1;
  script.create = 2;
  script.search = 3;
  // The value has its top bit set and is above the largest signed 32-bit number, so it survives
  // only if it is written and read as unsigned.
  script.failed = 0x80004005;
  script.failedBefore = true;
  script.duplicates = true;
  script.thread = true;
  script.progress = {0, 50, 255};
  // The second text contains quotes, so escaping is checked inside the array of texts as well as
  // in the device fields.
  script.removed = {u"uuid:gone", u"urn:\"odd\""};
  ASSERT_TRUE(WriteDeviceList(list));

  const ZuDiscoveryList::DeviceList read = ReadDeviceList();
  ASSERT_EQ(read.devices.size(), 2u);
  ExpectSame(read.devices[0], Reported(u"1"));
  ExpectSame(read.devices[1], Reported(u"2"));
  EXPECT_EQ(read.script.init, 1u);
  EXPECT_EQ(read.script.create, 2u);
  EXPECT_EQ(read.script.search, 3u);
  EXPECT_EQ(read.script.failed, 0x80004005u);
  EXPECT_TRUE(read.script.failedBefore);
  EXPECT_TRUE(read.script.duplicates);
  EXPECT_TRUE(read.script.thread);
  EXPECT_EQ(read.script.progress, (std::vector<BYTE>{0, 50, 255}));
  ASSERT_EQ(read.script.removed.size(), 2u);
  EXPECT_EQ(zu::ToUtf8(read.script.removed[0]), "uuid:gone");
  EXPECT_EQ(zu::ToUtf8(read.script.removed[1]), "urn:\"odd\"");
}

// The fixture fills the list a piece at a time; each piece keeps the others.
TEST_F(DeviceList, TheFixturesListIsWhatTheStandInsRead) {
  EXPECT_TRUE(ReadDeviceList().devices.empty()) << "no list, no devices";
  // There is no file yet at this point: the call has to read the absent list as an empty one and
  // then create it.
  ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(Reported(u"1")));
  DiscoveryScript script;
  script.failed = 11;
  script.removed = {u"uuid:1"};
  ASSERT_TRUE(ZuDeviceManager::testing::SetDiscoveryScript(script));
  ASSERT_EQ(ReadDeviceList().devices.size(), 1u) << "the devices stay";
  // Device, script, device is the order that matters: the script is set between two additions, so
  // each kind of change has something of the other kind to preserve.
  ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(Reported(u"2")));

  const ZuDiscoveryList::DeviceList read = ReadDeviceList();
  ASSERT_EQ(read.devices.size(), 2u);
  ExpectSame(read.devices[0], Reported(u"1"));
  ExpectSame(read.devices[1], Reported(u"2"));
  EXPECT_EQ(read.script.failed, 11u) << "the script stays";
  ASSERT_EQ(read.script.removed.size(), 1u);

  RemoveDeviceList();
  EXPECT_TRUE(ReadDeviceList().devices.empty());
  // The script goes with the file, so the 11 set above must not linger in a later read.
  EXPECT_EQ(ReadDeviceList().script.failed, 0u);
}

// A list written by hand may leave keys out or give them the wrong kind: those read as absent.
TEST_F(DeviceList, MissingAndMistypedKeysReadAsAbsent) {
  // The second array entry is no object and the third has each of its values in the wrong kind: a
  // number for a text, a negative number and a quoted number.
  Put(LinuxPath(DeviceListFile()),
      R"({"devices": [{"identifier": "uuid:a"}, 7, {"ipAddress": 5, "functions": -1, "networkType": "1"}],
          "script": {"failed": "11", "thread": "yes", "duplicates": true, "progress": [10]}})");
  const ZuDiscoveryList::DeviceList read = ReadDeviceList();
  // The 7 takes no place in the result, so the third entry of the array is read back as
  // devices[1].
  ASSERT_EQ(read.devices.size(), 2u) << "what is not an object is no device";
  EXPECT_EQ(zu::ToUtf8(read.devices[0].wsIdentifier), "uuid:a");
  EXPECT_TRUE(read.devices[0].wsIPAddress.empty());
  EXPECT_TRUE(read.devices[1].wsIPAddress.empty());
  // A -1 must read as 0 and not wrap around to 0xFFFFFFFF, which would set every function bit.
  EXPECT_EQ(read.devices[1].dwFunctions, 0u);
  EXPECT_EQ(read.devices[1].dwNetworkType, 0u);
  EXPECT_EQ(read.script.failed, 0u);
  EXPECT_FALSE(read.script.thread);
  // A mistyped key does not spoil its neighbours: duplicates and progress are of the right kind
  // and keep their values beside the dropped failed and thread.
  EXPECT_TRUE(read.script.duplicates);
  EXPECT_EQ(read.script.progress, (std::vector<BYTE>{10}));
}

TEST_F(DeviceList, AnUnreadableListIsAnEmptyOne) {
  const std::string path = LinuxPath(DeviceListFile());
  // The "cut short" text already holds a whole identifier, yet no partial device may come of it.
  // The "an array" text is valid JSON, but its root is not the object that the list needs.
  struct Case {
    const char* name;
    const char* text;
  } const cases[] = {
      {"empty", ""},
      {"not JSON", "devices: none"},
      {"cut short", "{\"devices\": [{\"identifier\": \"uuid:a\""},
      {"an array", "[{\"identifier\": \"uuid:a\"}]"},
      {"devices not an array", "{\"devices\": {\"identifier\": \"uuid:a\"}, \"script\": 3}"},
  };
  for (const Case& c : cases) {
    Put(path, c.text);
    const ZuDiscoveryList::DeviceList read = ReadDeviceList();
    EXPECT_TRUE(read.devices.empty()) << c.name;
    EXPECT_EQ(read.script.search, 0u) << c.name;
  }
  // The file of the last case has to go first, because a folder cannot be created where a regular
  // file stands.
  RemoveDeviceList();
  std::filesystem::create_directories(path);
  EXPECT_TRUE(ReadDeviceList().devices.empty()) << "a folder in the list's place";
  // The empty folder is taken away again so that the path is free for a list file.
  std::filesystem::remove(path);
}

TEST_F(DeviceList, AListThatCannotBeWrittenFails) {
  // A regular file is put where the folder belongs, so no path below it can be opened or created.
  // Unlike removed write permissions, this also stops a test that runs as root.
  const std::filesystem::path folder = std::filesystem::path(LinuxPath(DeviceListFile())).parent_path();
  std::filesystem::remove_all(folder);
  Put(folder.string(), "a file where the folder belongs");
  EXPECT_FALSE(WriteDeviceList({})) << "no folder for the list";
  // The read inside the call gives an empty list without complaint; only the write fails, and its
  // result is passed on.
  EXPECT_FALSE(ZuDeviceManager::testing::AddReportedDevice(Reported(u"1")));
  EXPECT_EQ(Contents(folder.string()), "a file where the folder belongs") << "the file in the way stays";
  std::filesystem::remove(folder);
  // Nothing has put the folder back, so the write must create it by itself.
  EXPECT_TRUE(ZuDeviceManager::testing::AddReportedDevice(Reported(u"1")));
}

TEST_F(DeviceList, SearchesMatchByIdentifierAddressOrType) {
  ZuDiscoveryList::DeviceList list;
  const auto add = [&](const char16_t* id, const char16_t* host, const char16_t* ip) {
    ReportedDevice d;
    d.wsIdentifier = id;
    d.wsHostName = host;
    d.wsIPAddress = ip;
    list.devices.push_back(d);
  };
  // The stored identifiers cover three spellings, with "uuid:", with "urn:uuid:" and bare. The
  // first and third devices share an address, so that one address search finds two.
  add(u"uuid:AAA-1", u"corvo-z100", u"127.0.0.5");
  add(u"urn:uuid:bbb-2", u"", u"127.0.0.6");
  add(u"ccc-3", u"other", u"127.0.0.5");
  struct Case {
    SearchKind kind;
    const char16_t* text;
    const char* found;  // identifiers, in list order
  } const cases[] = {
      {SearchKind::ById, u"uuid:AAA-1", "uuid:AAA-1"},
      {SearchKind::ById, u"aaa-1", "uuid:AAA-1"},
      {SearchKind::ById, u"URN:UUID:aaa-1", "uuid:AAA-1"},
      {SearchKind::ById, u"uuid:bbb-2", "urn:uuid:bbb-2"},
      {SearchKind::ById, u"uuid:ccc-3", "ccc-3"},
      {SearchKind::ById, u"aaa", ""},
      {SearchKind::ById, u"uuid:aaa-1x", ""},
      {SearchKind::ByAddress, u"127.0.0.5", "uuid:AAA-1 ccc-3"},
      {SearchKind::ByAddress, u"127.0.0.6", "urn:uuid:bbb-2"},
      {SearchKind::ByAddress, u"CORVO-Z100", "uuid:AAA-1"},
      {SearchKind::ByAddress, u"127.0.0.50", ""},
      {SearchKind::ByAddress, u"", ""},
      {SearchKind::ByAddress, nullptr, ""},
      {SearchKind::ByType, u"printer", "uuid:AAA-1 urn:uuid:bbb-2 ccc-3"},
      {SearchKind::ByType, nullptr, "uuid:AAA-1 urn:uuid:bbb-2 ccc-3"},
  };
  for (const Case& c : cases) {
    // The identifiers are joined with spaces into one text, so a single comparison checks which
    // devices were found, how many and in which order.
    std::string found;
    for (const ReportedDevice& d : Matching(list, c.kind, c.text))
      found += (found.empty() ? "" : " ") + zu::ToUtf8(d.wsIdentifier);
    EXPECT_EQ(found, c.found) << static_cast<int>(c.kind) << " " << (c.text ? zu::ToUtf8(c.text) : "(null)");
  }
  EXPECT_TRUE(Matching({}, SearchKind::ByType, nullptr).empty());
}

TEST_F(DeviceList, TheSearchLogReadsBackEverySearch) {
  EXPECT_TRUE(ReadSearchLog().empty()) << "no log, no searches";
  // The three calls cover a plain text, a null text and a server with its class; just the last one
  // gets the two extra columns.
  LogSearch("ScoutlibDyn", SearchKind::ById, u"uuid:1");
  LogSearch("ScoutlibDyn", SearchKind::ByType, nullptr);
  LogSearch("server", SearchKind::ByAddress, u"127.0.0.5", u"{6C1D2A4F-3B5E-4F71-9A20-5E0D15C00001}");
  // The process column names the program that called LogSearch, which here is the test itself;
  // program_invocation_short_name is the C library's name for it without the folder.
  EXPECT_EQ(Contents(LinuxPath(SearchLogFile())),
            std::string("ScoutlibDyn\tid\tuuid:1\nScoutlibDyn\ttype\t-\n"
                        "server\taddress\t127.0.0.5\t{6C1D2A4F-3B5E-4F71-9A20-5E0D15C00001}\t") +
                program_invocation_short_name + "\n");
  { std::ofstream(LinuxPath(SearchLogFile()), std::ios::binary | std::ios::app) << "\nno search\nhalf\tone\n"; }
  // The stream above lives in a block of its own, so it is closed and its lines are on disk before
  // this read. Those lines are an empty one, one without a tab and one with a single tab.
  const std::vector<RecordedSearch> searches = ReadSearchLog();
  ASSERT_EQ(searches.size(), 3u) << "lines without a kind and a text are passed over";
  EXPECT_TRUE(searches[0].bById);
  EXPECT_EQ(zu::ToUtf8(searches[0].wsComponent + u" " + searches[0].wsKind + u" " + searches[0].wsText),
            "ScoutlibDyn id uuid:1");
  EXPECT_TRUE(searches[0].wsClass.empty() && searches[0].wsProcess.empty()) << "the library names no class";
  EXPECT_FALSE(searches[1].bById);
  // The null text comes back as "-", the way it was logged, and not as an empty text.
  EXPECT_EQ(zu::ToUtf8(searches[1].wsKind + u" " + searches[1].wsText), "type -");
  EXPECT_EQ(zu::ToUtf8(searches[2].wsComponent + u" " + searches[2].wsKind + u" " + searches[2].wsText),
            "server address 127.0.0.5");
  EXPECT_EQ(zu::ToUtf8(searches[2].wsClass), "{6C1D2A4F-3B5E-4F71-9A20-5E0D15C00001}");
  EXPECT_EQ(zu::ToUtf8(searches[2].wsProcess), program_invocation_short_name);
  RemoveSearchLog();
  EXPECT_TRUE(ReadSearchLog().empty());
}

}  // namespace
