// The discovery library through the COM discovery server stand-in, and through the fallback library named like
// this executable ("<module>_ScoutlibDyn") when no server can be created.
#include <cstring>

#include "devicemanager/discoverylibproxy/DiscoveryServerProxyCom.h"
#include "devicemanager/discoverylibproxy/tests/DiscoveryTestSupport.h"

namespace ZuDiscoveryTest {
namespace {

using namespace ZuDiscovery;
namespace testing = ZuDeviceManager::testing;

// Each test enters a single-threaded apartment before it touches COM, and starts without a device
// list or search log from an earlier one.
class DiscoveryLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    UseProduct();
  }
  void TearDown() override { CoUninitialize(); }

  // One search by type through a fresh library use; the recorded searches' components.
  std::vector<std::u16string> SearchAll(RecordingClient& client) {
    EXPECT_EQ(InitDiscoveryLib(), kDiscoveryOK);
    IDiscoveryServer* pServer = nullptr;
    EXPECT_EQ(CreateDiscoveryServer(0, &pServer), kDiscoveryOK);
    std::vector<std::u16string> components;
    // The EXPECT above does not stop the test, so a failed creation has to be caught before the
    // pointer is used.
    if (pServer == nullptr) return components;
    EXPECT_EQ(pServer->RegisterClient(&client), kDiscoveryOK);
    // The null type is logged as "-", which is why the tests expect texts such as "server -".
    EXPECT_EQ(pServer->SearchByType(nullptr, 0), kDiscoveryOK);
    EXPECT_EQ(pServer->UnregisterClient(&client), kDiscoveryOK);
    EXPECT_EQ(DestroyDiscoveryServer(pServer), kDiscoveryOK);
    EXPECT_EQ(TermDiscoveryLib(), kDiscoveryOK);
    for (const auto& s : ZuDiscoveryList::ReadSearchLog()) components.push_back(s.wsComponent + u" " + s.wsText);
    // Removed so that the next call in the same test sees only its own search.
    ZuDiscoveryList::RemoveSearchLog();
    return components;
  }
};

// Runs three rounds in one process to show when the configured value is kept: the missing value of
// the first round is looked up again in the second, and the value found then still holds in the
// third.
TEST_F(DiscoveryLibTest, BuiltInClassThenBracedClassIdentifier) {
  ASSERT_TRUE(testing::AddReportedDevice(Device(u"uuid:1", u"127.0.0.21")));
  RegisterDiscoveryServer(ZuDiscoveryProxyCom::CLSID_DiscoveryServer);
  RecordingClient client;
  EXPECT_EQ(SearchAll(client), std::vector<std::u16string>{u"server -"}) << "no key: the built-in class";
  EXPECT_EQ(client.events, (std::vector<std::u16string>{u"add uuid:1 127.0.0.21", u"complete"}));

  // An empty value is read again; a braced value is a class identifier.
  RegisterDiscoveryServer(CLSID_OtherServer);
  SetLinkwright(u"DiscoveryObj", Braced(CLSID_OtherServer));
  RecordingClient other;
  EXPECT_EQ(SearchAll(other), std::vector<std::u16string>{u"server -"});
  // A class that is not registered: the fallback beside the executable.
  SetLinkwright(u"DiscoveryObj", u"{00000000-0000-0000-0000-0000000000FF}");
  // The new value names an unregistered class, yet the server is expected and not the fallback,
  // because the value from the second round is still in use.
  RecordingClient cached;
  EXPECT_EQ(SearchAll(cached), std::vector<std::u16string>{u"server -"}) << "a non-empty value is read once";
}

// Both keys are set, and only one names a registered server. Had DiscoveryObj been used, its
// unknown ProgID would have led to the fallback and the log would read "ScoutlibDyn -".
TEST_F(DiscoveryLibTest, ProgIdAndPortMonitorKey) {
  ASSERT_TRUE(testing::AddReportedDevice(Device(u"uuid:1", u"127.0.0.21")));
  RegisterDiscoveryServer(CLSID_OtherServer, kProgId);
  SetLinkwright(u"DiscoveryObj", u"Zu.NoSuchServer");
  SetLinkwright(u"PortMonitorDiscoveryObj", kProgId);
  SetPortMonitorMode();
  RecordingClient client;
  EXPECT_EQ(SearchAll(client), std::vector<std::u16string>{u"server -"}) << "only PortMonitorDiscoveryObj is read";
}

// The client hears the same events through the fallback as through the COM server; only the
// component name in the log differs.
TEST_F(DiscoveryLibTest, UnknownProgIdFallsBackToTheLibraryNamedLikeTheModule) {
  ASSERT_TRUE(testing::AddReportedDevice(Device(u"uuid:1", u"127.0.0.21")));
  SetLinkwright(u"DiscoveryObj", u"Zu.NoSuchServer");
  RecordingClient client;
  EXPECT_EQ(SearchAll(client), std::vector<std::u16string>{u"ScoutlibDyn -"});
  EXPECT_EQ(client.events, (std::vector<std::u16string>{u"add uuid:1 127.0.0.21", u"complete"}));

  ZuDiscoveryList::DiscoveryScript script;
  // Makes the fallback's initialisation fail, to show that its code reaches the caller unchanged.
  script.init = kDiscoveryComponentError;
  ASSERT_TRUE(testing::SetDiscoveryScript(script));
  EXPECT_EQ(InitDiscoveryLib(), kDiscoveryComponentError) << "the fallback's own answer";
  // A caller therefore pairs each InitDiscoveryLib with a TermDiscoveryLib, whatever the first one
  // answered.
  EXPECT_EQ(TermDiscoveryLib(), kDiscoveryOK) << "a failed initialisation still counts";
}

// Checks the answers before initialisation, for bad arguments, for repeated calls and after the
// last termination. The steps build on each other, so their order matters.
TEST_F(DiscoveryLibTest, LibraryCallsOutOfOrder) {
  IDiscoveryServer* pServer = nullptr;
  EXPECT_EQ(TermDiscoveryLib(), kDiscoveryNotAvailable);
  EXPECT_EQ(CreateDiscoveryServer(0, &pServer), kDiscoveryNotAvailable);
  EXPECT_EQ(DestroyDiscoveryServer(nullptr), kDiscoveryNotAvailable);

  RegisterDiscoveryServer(ZuDiscoveryProxyCom::CLSID_DiscoveryServer);
  ASSERT_EQ(InitDiscoveryLib(), kDiscoveryOK);
  EXPECT_EQ(CreateDiscoveryServer(0, nullptr), kDiscoveryInvalidArg);
  ASSERT_EQ(CreateDiscoveryServer(0, &pServer), kDiscoveryOK);
  RecordingClient client;
  EXPECT_EQ(pServer->RegisterClient(nullptr), kDiscoveryInvalidArg);
  EXPECT_EQ(pServer->RegisterClient(&client), kDiscoveryOK);
  EXPECT_EQ(pServer->RegisterClient(&client), kDiscoveryAlreadyRegistered);
  EXPECT_EQ(pServer->UnregisterClient(&client), kDiscoveryOK);
  EXPECT_EQ(pServer->UnregisterClient(&client), kDiscoveryNotRegistered);
  EXPECT_EQ(pServer->SearchById(nullptr, 0), kDiscoveryNoSearchText);
  EXPECT_EQ(pServer->SearchByAddress(nullptr, 0), kDiscoveryNoSearchText);
  // With a null cookie pointer GetInterface finds nothing, so this proxy has no connected sink and
  // its searches fail. It was also built without the library, which must refuse to destroy it.
  ZuDiscoveryProxyCom::CDiscoveryServerProxyCom foreign(nullptr);
  EXPECT_EQ(DestroyDiscoveryServer(&foreign), kDiscoveryInvalidArg) << "not created here";
  EXPECT_EQ(foreign.SearchByType(nullptr, 0), kDiscoveryNotAvailable) << "no interface";
  EXPECT_EQ(DestroyDiscoveryServer(pServer), kDiscoveryOK);
  // Once destroyed, the pointer is refused just as the foreign one was.
  EXPECT_EQ(DestroyDiscoveryServer(pServer), kDiscoveryInvalidArg);
  // The server's failing search call.
  ASSERT_EQ(CreateDiscoveryServer(0, &pServer), kDiscoveryOK);
  ZuDiscoveryList::DiscoveryScript script;
  script.search = kDiscoveryNetworkError;
  ASSERT_TRUE(testing::SetDiscoveryScript(script));
  // The script's network error does not come through: Search turns a failing HRESULT into
  // kDiscoveryNotAvailable. The script was written after the proxy was created and still applies
  // to this search.
  EXPECT_EQ(pServer->SearchByAddress(u"127.0.0.21", 0), kDiscoveryNotAvailable);
  EXPECT_EQ(TermDiscoveryLib(), kDiscoveryOK) << "destroys the proxy left";
  // There was one successful initialisation, so the second termination has nothing left to end.
  EXPECT_EQ(TermDiscoveryLib(), kDiscoveryNotAvailable);
}

// Follows one search through all kinds of device event with two clients, one of which throws. The
// address matches only the second device, so uuid:1 must not appear.
TEST_F(DiscoveryLibTest, EventsReachEveryClientWithTheRecordsValues) {
  ASSERT_TRUE(testing::AddReportedDevice(Device(u"uuid:1", u"127.0.0.21")));
  ASSERT_TRUE(testing::AddReportedDevice(Device(u"uuid:2", u"127.0.0.22")));
  ZuDiscoveryList::DiscoveryScript script;
  script.progress = {40};
  script.removed = {u"uuid:2"};
  script.failed = kDiscoverySearchFailed;
  script.thread = true;
  ASSERT_TRUE(testing::SetDiscoveryScript(script));
  RegisterDiscoveryServer(ZuDiscoveryProxyCom::CLSID_DiscoveryServer);
  ASSERT_EQ(InitDiscoveryLib(), kDiscoveryOK);
  IDiscoveryServer* pServer = nullptr;
  ASSERT_EQ(CreateDiscoveryServer(0, &pServer), kDiscoveryOK);
  RecordingClient first, second;
  // The client records the device before it throws, so its own list is expected to be complete as
  // well.
  first.throwInAdd = true;
  // The set is ordered by pointer: the thrower may come first or second, and the other hears everything anyway.
  ASSERT_EQ(pServer->RegisterClient(&first), kDiscoveryOK);
  ASSERT_EQ(pServer->RegisterClient(&second), kDiscoveryOK);
  EXPECT_EQ(pServer->SearchByAddress(u"127.0.0.22", 0), kDiscoveryOK);
  // The scripted failure code shows up as the decimal 11, and a failed search reports no
  // "complete".
  const std::vector<std::u16string> expected = {u"progress", u"add uuid:2 127.0.0.22", u"remove uuid:2",
                                                u"failed 11"};
  EXPECT_EQ(first.events, expected);
  EXPECT_EQ(second.events, expected);
  EXPECT_NE(second.thread, std::this_thread::get_id()) << "fired from the stand-in's thread";
  // The values come from Device() and have passed through the event record, so a wrong offset
  // would show here.
  ZuDiscovery::CDiscoveredDevice& d = second.last;
  EXPECT_EQ(std::u16string(d.GetMACAddress()), u"00:11:22:aa:bb:cc");
  EXPECT_EQ(std::u16string(d.GetHostName()), u"corvo-q1");
  EXPECT_EQ(std::u16string(d.GetManufacturer()), u"Corvo");
  EXPECT_EQ(std::u16string(d.GetModelName()), u"Q 1");
  EXPECT_EQ(std::u16string(d.GetSerialNumber()), u"CNQ1");
  EXPECT_EQ(d.GetFunctions(), 0x31u);
  EXPECT_EQ(d.GetNetworkType(), 2u);

  // A client that answers false to progress stops the others from hearing it.
  first.events.clear();
  second.events.clear();
  // Both refuse, because it is not known which one is called first. Only that one hears the
  // progress, and the false answer reaches the server, which then reports no devices.
  first.goOn = second.goOn = false;
  first.throwInAdd = false;
  EXPECT_EQ(pServer->SearchByAddress(u"127.0.0.22", 0), kDiscoveryOK);
  // The sum is compared because pointer order decides who has two events and who has one: 2 + 1 =
  // 3.
  EXPECT_EQ(first.events.size() + second.events.size(), 3u) << "one progress, then complete for both";
  EXPECT_EQ(DestroyDiscoveryServer(pServer), kDiscoveryOK);
  EXPECT_EQ(TermDiscoveryLib(), kDiscoveryOK);
}

TEST(DiscoveredDeviceProxyCom, NullTextsReadAsEmpty) {
  // Zeroed, so each text that is not set below is a null BSTR.
  BYTE record[ZuDiscoveryProxyCom::kEventRecordSize] = {};
  const DWORD functions = 7;
  std::memcpy(record + ZuDiscoveryProxyCom::kEventFunctions, &functions, 4);
  // Six characters, the embedded null and the x make 8.
  BSTR id = SysAllocStringLen(u"uuid:9\0x", 8);  // the length counts, not the terminator
  std::memcpy(record + ZuDiscoveryProxyCom::kEventIdentifier, &id, sizeof id);
  ZuDiscoveryProxyCom::CDiscoveredDeviceProxyCom device(record);
  // Freed before the checks, so they pass only if the device holds its own copies.
  SysFreeString(id);
  // Given the length, as a text built from the pointer alone would end after six characters.
  EXPECT_EQ(std::u16string(device.GetIdentifier(), 8), std::u16string(u"uuid:9\0x", 8));
  EXPECT_EQ(std::u16string(device.GetIPAddress()), u"");
  EXPECT_EQ(std::u16string(device.GetExtraText()), u"");
  EXPECT_EQ(device.GetFunctions(), 7u);
}

}  // namespace
}  // namespace ZuDiscoveryTest
