// The activity log and the station name read from the device emulator through the real file and document caches.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "faxservice/factories/tests/DeviceCaches.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;
using testing::U8;

// zu-device on its own loopback address with the tests' own model; stopped when the test ends, also on failure.
class Emulator {
 public:
  // A constructor can't use a fatal assertion, so a failed start shows only as an empty Address(),
  // which the tests check before they go on.
  explicit Emulator(const std::string& address) {
    m_out = zu::testing::MakeTempDir("device out");
    const std::string here = zu::testing::SourceDir();
    m_pid = ZuIOStack::peers::Spawn({"python3", here + "/../../../sim/device/zu-device", "--address", address, "--port",
                                     "0", "--model", "faxlog", "--models", here + "/models", "--out", m_out},
                                    &m_fd);
    // Reads one byte at a time up to the first newline and waits until the emulator has printed it
    // or closed its output. This also keeps the test from connecting too early.
    std::string line;
    char c;
    while (read(m_fd, &c, 1) == 1 && c != '\n') line += c;
    const std::string ready = "ready http://";
    if (line.rfind(ready, 0) == 0) m_address = line.substr(ready.size());
  }
  ~Emulator() {
    kill(m_pid, SIGTERM);
    // Waiting for the process to end means its port is no longer served when the destructor
    // returns, which the unreachable-device test depends on.
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  const std::string& Address() const { return m_address; }
  // The emulator writes a request's line after it has answered it.
  size_t Requests(const std::string& needle, size_t atLeast) const {
    size_t n = 0;
    // Polls for about five seconds at most, 500 rounds of 10 ms. On a timeout the lower count is
    // returned and the caller's comparison fails.
    for (int i = 0; i < 500; ++i) {
      const std::string log = zu::testing::ReadWholeFile(m_out + "/log.jsonl");
      // The whole log is read again in each round, so the count starts over.
      n = 0;
      for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
      if (n >= atLeast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  }

 private:
  std::string m_out, m_address;
  pid_t m_pid = -1;
  int m_fd = -1;
};

// A device service's caches over a real connection and client.
struct Caches : testing::DeviceCaches {
  // Only these two resources have a path on the device.
  explicit Caches(const std::string& address)
      : DeviceCaches(address, {{Resources::VedraFaxActivityLogDyn, u"/DevMgmt/FaxActivityLogDyn.xml"},
                               {Resources::VedraFaxConfigDyn, u"/DevMgmt/FaxConfigDyn.xml"}}) {}
};

TEST(FaxHelpersDevice, ActivityLogFromTheDevice) {
  Emulator device("127.0.36.1");
  ASSERT_FALSE(device.Address().empty());
  Caches caches(device.Address());
  std::vector<FaxLogEntry> received, sent;
  // The caches and both vectors live through the two rounds. The sizes stay at 1, so a read
  // replaces earlier entries and doesn't append to them.
  for (int read = 1; read <= 2; ++read) {
    CFaxDataAdaptorFaxActivityLogDynHelper helper(caches.documents);
    ASSERT_EQ(Hex(helper.GetFaxLogEntries(&received, &sent)), Hex(S_OK));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(received.size(), 1u);
    // This is 2 to the power 32 plus 5: an id cut to 32 bits would come out as 5.
    EXPECT_EQ(sent[0].FaxEntryID, 4294967301LL);
    EXPECT_EQ(sent[0].DownloadID, 4294967301LL);
    EXPECT_EQ(sent[0].ResultCode, 17u);
    EXPECT_EQ(sent[0].StartTime.wYear, 2019);
    EXPECT_EQ(sent[0].StartTime.wSecond, 30);
    EXPECT_EQ(sent[0].StartTime.wMilliseconds, 1);
    EXPECT_EQ(U8(sent[0].PhoneNumber), "5551234");
    EXPECT_EQ(received[0].DownloadID, 100);
    // Every list read goes to the device.
    EXPECT_EQ(device.Requests("\"method\": \"GET\", \"uri\": \"/DevMgmt/FaxActivityLogDyn.xml\"", read),
              static_cast<size_t>(read));
  }
  FaxLogEntry entry;
  CFaxDataAdaptorFaxActivityLogDynHelper helper(caches.documents);
  ASSERT_EQ(Hex(helper.GetFaxLogEntry(1, 4294967301LL, &entry)), Hex(S_OK));
  // The lookup of a single entry gives 0 here, whereas the list read gave the same entry its own
  // id as DownloadID.
  EXPECT_EQ(entry.DownloadID, 0);
  EXPECT_EQ(entry.NumPages, 3);

  std::u16string name, number;
  CFaxDataAdaptorFaxConfigDynHelper config(caches.documents);
  EXPECT_EQ(Hex(config.GetCompanyName(&name)), Hex(S_OK));
  EXPECT_EQ(Hex(config.GetPhoneNumber(&number)), Hex(S_OK));
  EXPECT_EQ(U8(name), "ZU TEST OFFICE");
  EXPECT_EQ(U8(number), "5550100");
}

TEST(FaxHelpersDevice, UnreachableDeviceGivesItsCodeAndNoEntries) {
  // A port nobody listens on: the emulator's, after it has stopped.
  std::string address;
  {
    Emulator device("127.0.36.2");
    address = device.Address();
  }
  ASSERT_FALSE(address.empty());
  Caches caches(address);
  // Filled beforehand with blank entries, so the empty vectors below prove that the helper clears
  // them when the read fails.
  std::vector<FaxLogEntry> received(2), sent(3);
  CFaxDataAdaptorFaxActivityLogDynHelper helper(caches.documents);
  const HRESULT hr = helper.GetFaxLogEntries(&received, &sent);
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(sent.empty());
  // The configuration helper behaves the other way round: after a failure the caller's string
  // keeps its old value.
  std::u16string name = u"kept";
  CFaxDataAdaptorFaxConfigDynHelper config(caches.documents);
  EXPECT_TRUE(FAILED(config.GetCompanyName(&name)));
  EXPECT_EQ(U8(name), "kept");
}

}  // namespace
}  // namespace ZuDeviceModel
