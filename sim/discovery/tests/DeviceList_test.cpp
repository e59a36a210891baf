// The device list and the search log have two sides: the tests below sim/ write the list and read the log through
// devicemanager/testing/DiscoveryFixture.h, the stand-ins read the list and write the log through DeviceList.h.
// Each side's output read by the other, with every field set and texts that need escaping.
#include "sim/discovery/DeviceList.h"

#include <gtest/gtest.h>

#include "devicemanager/testing/DiscoveryFixture.h"
#include "platform/base/Utf.h"

namespace zu::sim::discovery {
namespace {

namespace fixture = ZuDeviceManager::testing;

// The tag goes into the identifier, the host name and the serial number, so that two devices in
// one list can be told apart: Reported(u"1") has the identifier uuid:1 and the serial number
// CNé121. The quotes, the backslash, the tab and the é are the characters a writer of the list has
// to carry through unharmed.
fixture::ReportedDevice Reported(const std::u16string& wsTag) {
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

// The two sides declare separate structs, so each field is compared by hand; a field added to both
// needs a line here, or its loss goes unnoticed. EXPECT rather than ASSERT shows every differing
// field in one run.
void ExpectSame(const Device& d, const fixture::ReportedDevice& r) {
  EXPECT_EQ(ToUtf8(d.wsIdentifier), ToUtf8(r.wsIdentifier));
  EXPECT_EQ(ToUtf8(d.wsMAC), ToUtf8(r.wsMAC));
  EXPECT_EQ(ToUtf8(d.wsHostName), ToUtf8(r.wsHostName));
  EXPECT_EQ(ToUtf8(d.wsIPAddress), ToUtf8(r.wsIPAddress));
  EXPECT_EQ(ToUtf8(d.wsManufacturer), ToUtf8(r.wsManufacturer));
  EXPECT_EQ(ToUtf8(d.wsModelName), ToUtf8(r.wsModelName));
  EXPECT_EQ(ToUtf8(d.wsSerialNumber), ToUtf8(r.wsSerialNumber));
  EXPECT_EQ(d.dwFunctions, r.dwFunctions);
  EXPECT_EQ(d.dwNetworkType, r.dwNetworkType);
}

TEST(DeviceList, TheFixturesListIsWhatTheStandInsRead) {
  fixture::ClearReportedDevices();
  // Both sides must arrive at the same path by themselves, otherwise the checks below would read a
  // different file from the one written.
  EXPECT_EQ(fixture::ReportedDevicesFile(), DeviceListFile());
  EXPECT_TRUE(ReadFixture().devices.empty()) << "no list, no devices";
  ASSERT_TRUE(fixture::AddReportedDevice(Reported(u"1")));
  fixture::DiscoveryScript script;
  // Each number differs from the others, so two fields swapped between writer and reader show up
  // as a wrong value.
  script.init = 1;
  script.create = 2;
  script.search = 3;
  script.failed = 11;
  script.failedBefore = true;
  script.duplicates = true;
  script.thread = true;
  // 0 and 255 are the ends of a BYTE's range.
  script.progress = {0, 50, 255};
  script.removed = {u"uuid:gone", u"urn:\"odd\""};
  ASSERT_TRUE(fixture::SetDiscoveryScript(script));
  // This device is added after the script was set, so adding has to keep both the script and the
  // first device. The reads below check all three.
  ASSERT_TRUE(fixture::AddReportedDevice(Reported(u"2"))) << "the script stays";

  const Fixture read = ReadFixture();
  // ASSERT, because the lines after it index the vector.
  ASSERT_EQ(read.devices.size(), 2u);
  ExpectSame(read.devices[0], Reported(u"1"));
  ExpectSame(read.devices[1], Reported(u"2"));
  EXPECT_EQ(read.script.init, 1u);
  EXPECT_EQ(read.script.create, 2u);
  EXPECT_EQ(read.script.search, 3u);
  EXPECT_EQ(read.script.failed, 11u);
  EXPECT_TRUE(read.script.failedBefore);
  EXPECT_TRUE(read.script.duplicates);
  EXPECT_TRUE(read.script.thread);
  EXPECT_EQ(read.script.progress, (std::vector<BYTE>{0, 50, 255}));
  ASSERT_EQ(read.script.removed.size(), 2u);
  EXPECT_EQ(ToUtf8(read.script.removed[1]), "urn:\"odd\"");

  fixture::ClearReportedDevices();
  EXPECT_TRUE(ReadFixture().devices.empty());
}

TEST(DeviceList, TheStandInsListIsWhatTheFixtureReads) {
  Fixture list;
  const fixture::ReportedDevice r = Reported(u"3");
  // Filled by position, so the order here must be that of Device's members; most of them are
  // strings, and a swap would still compile.
  list.devices.push_back({r.wsIdentifier, r.wsMAC, r.wsHostName, r.wsIPAddress, r.wsManufacturer, r.wsModelName,
                          r.wsSerialNumber, r.dwFunctions, r.dwNetworkType});
  list.script.failed = 7;
  list.script.removed = {u"uuid:x"};
  ASSERT_TRUE(WriteFixture(list));
  const std::vector<fixture::ReportedDevice> devices = fixture::ReadReportedDevices();
  ASSERT_EQ(devices.size(), 1u);
  ExpectSame(list.devices[0], devices[0]);
  const fixture::DiscoveryScript script = fixture::ReadDiscoveryScript();
  EXPECT_EQ(script.failed, 7u);
  ASSERT_EQ(script.removed.size(), 1u);
  EXPECT_EQ(ToUtf8(script.removed[0]), "uuid:x");
  fixture::ClearReportedDevices();
}

// Three searches, logged in order and read back in the same order: by identifier, by type without
// a text, and by address with a class.
TEST(DeviceList, TheSearchLogAsTheFixtureReadsIt) {
  fixture::ClearRecordedSearches();
  EXPECT_TRUE(fixture::RecordedSearches().empty());
  LogSearch("ScoutlibDyn", SearchKind::ById, u"uuid:1");
  // A null text must still leave a readable entry; it comes back as "-" below.
  LogSearch("ScoutlibDyn", SearchKind::ByType, nullptr);
  LogSearch("server", SearchKind::ByAddress, u"127.0.0.5", u"{6C1D2A4F-3B5E-4F71-9A20-5E0D15C00001}");
  const std::vector<fixture::RecordedSearch> searches = fixture::RecordedSearches();
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_TRUE(searches[0].bById);
  // Component, kind and text are joined, so one comparison covers all three.
  EXPECT_EQ(ToUtf8(searches[0].wsComponent + u" " + searches[0].wsKind + u" " + searches[0].wsText),
            "ScoutlibDyn id uuid:1");
  EXPECT_TRUE(searches[0].wsClass.empty() && searches[0].wsProcess.empty()) << "the library names no class";
  EXPECT_FALSE(searches[1].bById);
  EXPECT_EQ(ToUtf8(searches[1].wsKind + u" " + searches[1].wsText), "type -");
  EXPECT_EQ(ToUtf8(searches[2].wsComponent + u" " + searches[2].wsKind + u" " + searches[2].wsText),
            "server address 127.0.0.5");
  EXPECT_EQ(ToUtf8(searches[2].wsClass), "{6C1D2A4F-3B5E-4F71-9A20-5E0D15C00001}");
  // The entry that names a class also names the process that logged it, here the test program
  // itself.
  EXPECT_EQ(ToUtf8(searches[2].wsProcess), program_invocation_short_name);
  fixture::ClearRecordedSearches();
  EXPECT_TRUE(fixture::RecordedSearches().empty());
}

}  // namespace
}  // namespace zu::sim::discovery
