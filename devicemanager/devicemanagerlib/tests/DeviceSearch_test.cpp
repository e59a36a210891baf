// The device manager's searches through the discovery client and the fallback discovery library beside this
// executable (found by its bare name), which answers from the device list of sim/discovery.
#include <atomic>
#include <thread>

#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "devicemanager/devicemanagerlib/SearchDevice.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

// An identity unlike kGuid, so that a device carrying it counts as a second device and not as a
// repeat of the first.
constexpr const char16_t* kOtherGuid = u"urn:uuid:99999999-1234-1234-1234-123456789abc";

// Writes each notification down as text in the order of arrival, so a test can compare the whole
// course of a search with one vector. Progress and failure also keep their number, which the event
// text leaves out.
class Callback : public IDeviceDiscoveryCallback {
 public:
  // The address is copied into the event text, so nothing here depends on how long the device
  // object lives after the call.
  void OnAddDevice(INetworkDevice* p) override { events.push_back(u"add " + p->GetIPAddress()); }
  void OnRemoveDevice(INetworkDevice* p) override { events.push_back(u"remove " + p->GetIPAddress()); }
  void OnSearchComplete() override { events.push_back(u"complete"); }
  void OnSearchFailed(HRESULT hr) override {
    events.push_back(u"failed");
    hrFailed = hr;
  }
  // The return value is the caller's answer: goOn set to false asks the search to stop at the
  // first progress report. The variable arguments are not read.
  bool OnSearchProgress(double, DWORD dwMessage, ...) override {
    events.push_back(u"progress");
    message = dwMessage;
    return goOn;
  }
  std::vector<std::u16string> events;
  HRESULT hrFailed = S_OK;
  DWORD message = 0;
  bool goOn = true;
};

class DeviceSearchTest : public NetworkDeviceTest {
 protected:
  // The product's own model is also the one entry in its supported list, so a device of any other
  // model, such as "Q 1" below, falls out of the filtered collections.
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    SetConfig(u"ModelName", u"Corvo Z 100");
    SetConfig(u"SupportedMDLs", u"Corvo Z 100");
  }
  // Returns void because ASSERT_TRUE returns from the function it stands in. A failure here is
  // recorded, but the calling test goes on.
  static void Script(const ZuDiscoveryList::DiscoveryScript& script) {
    ASSERT_TRUE(testing::SetDiscoveryScript(script));
  }
  static std::vector<std::u16string> Searched() {
    std::vector<std::u16string> out;
    for (const auto& s : ZuDiscoveryList::ReadSearchLog()) out.push_back(s.wsKind + u" " + s.wsText);
    return out;
  }
  CDeviceManager m_Manager;
};

// The last argument of FindNetworkDevice chooses between a search by identifier and one by
// address. The search log shows what text reached the discovery library in each case.
TEST_F(DeviceSearchTest, ByIdentifierWithOrWithoutPrefixAndByAddress) {
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  // A bare GUID gets "uuid:" put before it. Text that already has a "uuid:" or "urn:uuid:" prefix
  // in any mix of case passes through unchanged, and so does an IP address or a host name.
  const struct {
    const char16_t* text;
    bool byId;
    const char16_t* searched;
  } cases[] = {
      {u"12345678-1234-1234-1234-123456789ABC", true, u"id uuid:12345678-1234-1234-1234-123456789ABC"},
      {u"UUID:12345678-1234-1234-1234-123456789abc", true, u"id UUID:12345678-1234-1234-1234-123456789abc"},
      {u"URN:uuid:12345678-1234-1234-1234-123456789abc", true, u"id URN:uuid:12345678-1234-1234-1234-123456789abc"},
      {u"127.0.0.5", false, u"address 127.0.0.5"},
      {u"CORVO-Z100", false, u"address CORVO-Z100"},
  };
  for (const auto& c : cases) {
    // The expected log has exactly one entry, so the entry of the round before has to go first.
    ZuDiscoveryList::RemoveSearchLog();
    IDevice* pDevice = nullptr;
    Callback callback;
    ASSERT_EQ(m_Manager.FindNetworkDevice(c.text, &pDevice, &callback, c.byId), S_OK) << zu::ToUtf8(c.text);
    EXPECT_EQ(Searched(), std::vector<std::u16string>{c.searched});
    EXPECT_EQ(pDevice->GetSerialNumber(), u"CN12345");
    EXPECT_EQ(callback.events, (std::vector<std::u16string>{u"add 127.0.0.5", u"complete"}));
    // The manager accepts the pointer only if it has recorded the device, and closing it here lets
    // the next round start without one.
    EXPECT_EQ(m_Manager.CloseDevice(pDevice), S_OK) << "recorded like an opened device";
  }
  IDevice* pDevice = nullptr;
  Callback callback;
  // A search that ends without a device reports the same code twice, as the return value and
  // through OnSearchFailed, and leaves the caller's pointer null.
  EXPECT_EQ(m_Manager.FindNetworkDevice(u"127.0.0.99", &pDevice, &callback, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(callback.hrFailed, ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(pDevice, nullptr);
  ZuDiscoveryList::RemoveSearchLog();
  // Empty text and a null result pointer are refused before the discovery library is asked, which
  // the empty log below confirms.
  EXPECT_EQ(m_Manager.FindNetworkDevice(u"", &pDevice, nullptr, true), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(m_Manager.FindNetworkDevice(u"127.0.0.5", nullptr, nullptr, false), ZU_E_DM_INVALID_ARG);
  EXPECT_TRUE(Searched().empty()) << "no search for invalid arguments";
}

// Two devices answer at one address, the wrong one first. The target accepts the answer whose GUID
// equals its own and passes over the other without an "add" event.
TEST_F(DeviceSearchTest, AddressSearchTakesOnlyTheTargetsGuid) {
  ZuDiscoveryList::ReportedDevice other = Reported(u"CN999", u"127.0.0.5");
  other.wsIdentifier = kOtherGuid;
  ASSERT_TRUE(testing::AddReportedDevice(other));
  ZuDiscoveryList::ReportedDevice ours = Reported(u"CN12345", u"127.0.0.5");
  // The same GUID as the target's, but with another prefix and in capitals: the comparison must
  // ignore both differences.
  ours.wsIdentifier = u"URN:UUID:12345678-1234-1234-1234-123456789ABC";
  ASSERT_TRUE(testing::AddReportedDevice(ours));
  CNetworkDevice target;
  ZuDiscovery::CDiscoveredDevice seed(kGuid, u"", u"", u"127.0.0.4", u"Corvo", u"Z 100", u"CN12345", 0, 1);
  ASSERT_EQ(target.Init(&seed, nullptr), S_OK);
  Callback callback;
  CDeviceDiscovery discovery(&callback);
  EXPECT_EQ(discovery.SearchByAddress(u"127.0.0.5", &target), S_OK);
  EXPECT_EQ(callback.events, (std::vector<std::u16string>{u"add 127.0.0.5", u"complete"}));
  // Would read CN999 if the first answer had been taken over into the target.
  EXPECT_EQ(target.GetSerialNumber(), u"CN12345");
}

TEST_F(DeviceSearchTest, AllDevicesDuplicatesAndUnsupportedModels) {
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  ZuDiscoveryList::DiscoveryScript script;
  // The library now reports the one device more than once, and the collection must still hold it
  // once.
  script.duplicates = true;
  Script(script);
  CNetworkDevices found;
  Callback callback;
  CDeviceDiscovery discovery(&callback);
  EXPECT_EQ(discovery.SearchByType(nullptr, &found, nullptr), S_OK);
  EXPECT_EQ(found.GetCount(), 1u) << "a duplicate is taken once";
  EXPECT_EQ(Searched(), std::vector<std::u16string>{u"type -"}) << "a null type reaches the component";

  // The only device is of a model the product does not support.
  ZuDiscoveryList::RemoveDeviceList();
  ZuDiscoveryList::ReportedDevice other = Reported(u"CN999", u"127.0.0.9");
  // With another GUID and an unsupported model, this device can enter only the unfiltered
  // collection.
  other.wsIdentifier = kOtherGuid;
  other.wsModelName = u"Q 1";
  ASSERT_TRUE(testing::AddReportedDevice(other));
  CNetworkDevices supported, all;
  Callback second;
  CDeviceDiscovery again(&second);
  // The code differs from "not found" because a device did answer and only the model filter left
  // the first collection empty.
  EXPECT_EQ(again.SearchByType(nullptr, &supported, &all), ZU_E_DM_MODEL_NOT_SUPPORTED);
  EXPECT_EQ(second.hrFailed, ZU_E_DM_MODEL_NOT_SUPPORTED);
  EXPECT_EQ(supported.GetCount(), 0u);
  EXPECT_EQ(all.GetCount(), 1u) << "the unfiltered collection keeps it";

  // Through the manager: a failing search leaves no collection behind.
  IDevices* pFound = nullptr;
  IDevices* pAll = nullptr;
  EXPECT_EQ(m_Manager.FindNetworkDevices(&pFound, &pAll, nullptr), ZU_E_DM_MODEL_NOT_SUPPORTED);
  // Both pointers stay null even though the search did see a device for the unfiltered collection,
  // so the caller has nothing to destroy after a failure.
  EXPECT_EQ(pFound, nullptr);
  EXPECT_EQ(pAll, nullptr);
  EXPECT_EQ(m_Manager.FindNetworkDevices(nullptr, nullptr), ZU_E_DM_INVALID_ARG);
}

TEST_F(DeviceSearchTest, ManagerCollectionsOfEveryDevice) {
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  IDevices* pFound = nullptr;
  IDevices* pAll = nullptr;
  ASSERT_EQ(m_Manager.FindNetworkDevices(&pFound, &pAll, nullptr), S_OK);
  EXPECT_EQ(pFound->GetCount(), 1u);
  EXPECT_EQ(pAll->GetCount(), 1u);
  // The filtered collection is refused here and left intact, as the successful DestroyDevices call
  // two lines on shows. Each collection has to go back through the method that belongs to it.
  EXPECT_EQ(m_Manager.DestroyDevices_Unfiltered(pFound), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(m_Manager.DestroyDevices_Unfiltered(pAll), S_OK);
  EXPECT_EQ(m_Manager.DestroyDevices(pFound), S_OK);
  // The second pointer may be null. The manager then holds no unfiltered collection, and
  // DestroyDevices_Unfiltered has nothing to accept.
  ASSERT_EQ(m_Manager.FindNetworkDevices(&pFound, nullptr), S_OK);
  EXPECT_EQ(m_Manager.DestroyDevices_Unfiltered(pFound), ZU_E_DM_INVALID_ARG) << "no all-devices collection";
}

// The same component failure counts as an error only while no device has been found. Once one has
// been taken, the search ends as a success.
TEST_F(DeviceSearchTest, SearchFailedBeforeAndAfterADevice) {
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  ZuDiscoveryList::DiscoveryScript script;
  // Result 11 maps to ZU_E_DM_DISCOVERY_FAILED, as the table in ComponentResultsAreMapped shows.
  script.failed = 11;
  script.failedBefore = true;
  Script(script);
  IDevice* pDevice = nullptr;
  Callback before;
  EXPECT_EQ(m_Manager.FindNetworkDevice(u"127.0.0.5", &pDevice, &before, false), ZU_E_DM_DISCOVERY_FAILED);
  EXPECT_EQ(before.events, std::vector<std::u16string>{u"failed"});

  // The failure now comes after the device report, so the caller sees "complete" instead of
  // "failed".
  script.failedBefore = false;
  Script(script);
  Callback after;
  ASSERT_EQ(m_Manager.FindNetworkDevice(u"127.0.0.5", &pDevice, &after, false), S_OK);
  EXPECT_EQ(after.events, (std::vector<std::u16string>{u"add 127.0.0.5", u"complete"})) << "a device was taken";
}

TEST_F(DeviceSearchTest, ComponentResultsAreMapped) {
  // Every discovery result value against its device-manager code.
  const HRESULT expected[] = {ZU_E_DM_NOT_INITIALIZED,    ZU_E_DM_FAILURE,         ZU_E_DM_DISCOVERY_COMPONENT,
                              ZU_E_DM_CANCELLED,          ZU_E_DM_OUTOFMEMORY,     ZU_E_DM_INVALID_ARG,
                              ZU_E_DM_NOT_INITIALIZED,    ZU_E_DM_NOT_INITIALIZED, ZU_E_DM_NO_INTERFACE,
                              ZU_E_DM_NOT_INITIALIZED,    ZU_E_DM_NOT_INITIALIZED, ZU_E_DM_DISCOVERY_FAILED,
                              ZU_E_DM_NOT_INITIALIZED,    ZU_E_DM_DISCOVERY_COMPONENT, ZU_E_DM_NOT_INITIALIZED};
  // The index is the discovery result. Result 0 is expected to give an error code too, so the
  // mapping cannot be used to test for success; that has to be decided before it is called.
  for (DWORD dw = 0; dw < 15; ++dw) EXPECT_EQ(MapDiscoveryResult(dw), expected[dw]) << dw;
  // A value beyond the table gets the same code as the unassigned entries inside it.
  EXPECT_EQ(MapDiscoveryResult(0xFFFFFFFFu), ZU_E_DM_NOT_INITIALIZED);

  // The component's answers at each step of a search.
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  // Each row lets the earlier steps answer 0 and fails at one step. For example {0, 8, 0} passes
  // the initialization, fails at creation with 8 and must come back as ZU_E_DM_NO_INTERFACE.
  const struct {
    DWORD init, create, search;
    HRESULT hr;
  } steps[] = {{2, 0, 0, ZU_E_DM_DISCOVERY_COMPONENT},
               {0, 8, 0, ZU_E_DM_NO_INTERFACE},
               {0, 0, 13, ZU_E_DM_DISCOVERY_COMPONENT},
               {0, 0, 9, ZU_E_DM_NOT_INITIALIZED},
               {0, 0, 10, ZU_E_DM_NOT_INITIALIZED}};
  for (const auto& s : steps) {
    ZuDiscoveryList::DiscoveryScript script;
    script.init = s.init;
    script.create = s.create;
    script.search = s.search;
    Script(script);
    CNetworkDevice target;
    // The search must also work without a callback, with the return value as its only report.
    CDeviceDiscovery discovery(nullptr);
    EXPECT_EQ(discovery.SearchByAddress(u"127.0.0.5", &target), s.hr) << s.init << " " << s.create << " " << s.search;
  }
}

TEST_F(DeviceSearchTest, RemovalAndProgress) {
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));
  ZuDiscoveryList::DiscoveryScript script;
  // The script plays in a fixed order: progress first, then the device, then its removal. The
  // expected events below follow that order.
  script.progress = {30};
  script.removed = {kGuid};
  Script(script);
  CNetworkDevices found;
  Callback callback;
  CDeviceDiscovery discovery(&callback);
  EXPECT_EQ(discovery.SearchByType(nullptr, &found, nullptr), S_OK);
  EXPECT_EQ(callback.events,
            (std::vector<std::u16string>{u"progress", u"add 127.0.0.5", u"remove 127.0.0.5", u"complete"}));
  EXPECT_EQ(callback.message, 7u);
  ASSERT_EQ(found.GetCount(), 1u) << "a removed device stays, offline";
  EXPECT_FALSE(found.GetDevice(0)->IsOnline());

  Callback stop;
  // Progress is reported before the device, so refusing to go on there ends the search with
  // nothing found. The result is "not found" and not a success with an empty collection.
  stop.goOn = false;
  CNetworkDevices none;
  CDeviceDiscovery stopped(&stop);
  EXPECT_EQ(stopped.SearchByType(nullptr, &none, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(none.GetCount(), 0u) << "the component stopped at the caller's answer";
}

// Adds scanner nodes to the device tree, for searches that start from a node's instance ID and
// reach the network device through the MAC address stored with that node.
class ScannerSearchTest : public DeviceSearchTest {
 protected:
  // A search thread goes on after its caller resumed; the process must not end under it.
  void TearDown() override {
    while (CSearchDevice::RunningSearchThreads() != 0) std::this_thread::yield();
    // Runs after the wait, so that what the base class takes down is still there while a search
    // thread is running.
    DeviceSearchTest::TearDown();
  }
  // A null pszMAC leaves the "MAC" parameter out altogether, which is the case of a node that
  // cannot be matched to a device. The node is added first because the parameter is stored under
  // it.
  void AddScanner(const char16_t* pszId, const char16_t* pszMAC) {
    zu::devtree::NodeSpec node;
    node.wsId = pszId;
    node.hardwareIds = {u"CorvoZ100_Scan"};
    node.wsClassGuid = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
    ASSERT_EQ(zu::devtree::AddNode(node), 0u);
    if (pszMAC) {
      ASSERT_EQ(zu::devtree::SetDeviceParameter(pszId, u"MAC", pszMAC), 0u);
    }
  }
};

// The node's MAC address leads to a search of all devices, the matching device gives its IP
// address, and a second search by that address opens it. The log must show the two searches in
// that order.
TEST_F(ScannerSearchTest, ScannerNodeFindsItsDeviceByMACThenAddress) {
  AddScanner(u"ROOT\\IMAGE\\0000", u"001122AABBCC");
  ZuDiscoveryList::ReportedDevice other = Reported(u"CN999", u"127.0.0.9");
  other.wsIdentifier = kOtherGuid;
  ASSERT_TRUE(testing::AddReportedDevice(other));
  ZuDiscoveryList::ReportedDevice scanner = Reported(u"CN12345", u"127.0.0.7");
  // Written with colons and in small letters, while the node holds "001122AABBCC": both must count
  // as the same address.
  scanner.wsMAC = u"00:11:22:aa:bb:cc";
  ASSERT_TRUE(testing::AddReportedDevice(scanner));
  IDevice* pDevice = nullptr;
  // The instance ID is passed in small letters although the node was added in capitals, so the
  // lookup has to ignore case.
  ASSERT_EQ(m_Manager.FindTQScanNetworkDevice(u"root\\image\\0000", &pDevice, nullptr), S_OK);
  EXPECT_EQ(pDevice->GetSerialNumber(), u"CN12345");
  EXPECT_EQ(Searched(), (std::vector<std::u16string>{u"type -", u"address 127.0.0.7"}));
  EXPECT_EQ(m_Manager.CloseDevice(pDevice), S_OK);
}

TEST_F(ScannerSearchTest, NoAddressLearntGivesNotFound) {
  AddScanner(u"ROOT\\IMAGE\\0000", u"001122AABBCC");
  AddScanner(u"ROOT\\IMAGE\\0001", nullptr);
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.5")));  // another MAC address
  IDevice* pDevice = nullptr;
  EXPECT_EQ(m_Manager.FindTQScanNetworkDevice(u"ROOT\\IMAGE\\0000", &pDevice, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(Searched(), std::vector<std::u16string>{u"type -"}) << "returns once the search has ended";
  // Removes the entry of the search above, because the calls that follow must not start one.
  ZuDiscoveryList::RemoveSearchLog();
  EXPECT_EQ(m_Manager.FindTQScanNetworkDevice(u"ROOT\\IMAGE\\0001", &pDevice, nullptr), ZU_E_DM_NOT_FOUND);
  // No such node is in the tree, which gives the same answer as a node without a MAC address. Only
  // the empty ID below counts as an invalid argument.
  EXPECT_EQ(m_Manager.FindTQScanNetworkDevice(u"USB\\VID_1234&PID_5678\\0", &pDevice, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(m_Manager.FindTQScanNetworkDevice(u"", &pDevice, nullptr), ZU_E_DM_INVALID_ARG);
  EXPECT_TRUE(Searched().empty()) << "no MAC address, no search";
  EXPECT_EQ(pDevice, nullptr);
}

TEST_F(ScannerSearchTest, OnlyTheFirstMatchIsWritten) {
  // Two devices report the MAC address, from the stand-in's own thread: the caller keeps the first address, and
  // the second match writes nothing into the caller's string (which is gone by then).
  for (const char16_t* ip : {u"127.0.0.7", u"127.0.0.8"}) {
    ZuDiscoveryList::ReportedDevice d = Reported(u"CN12345", ip);
    // Comparing with a std::u16string compares the text and not the pointers. Different GUIDs make
    // the two reports two devices, so the second is not dropped as a duplicate.
    d.wsIdentifier = ip == std::u16string(u"127.0.0.7") ? kGuid : kOtherGuid;
    d.wsMAC = u"00:11:22:AA:BB:CC";
    ASSERT_TRUE(testing::AddReportedDevice(d));
  }
  ZuDiscoveryList::DiscoveryScript script;
  script.thread = true;
  Script(script);
  // How the two threads interleave can differ from run to run, so the search is repeated.
  for (int i = 0; i < 5; ++i) {
    // The string lives on the heap so that it can be destroyed right after the call, while the
    // search thread may still be at work.
    auto pAddress = std::make_unique<std::u16string>(u"unchanged");
    pAddress->clear();
    CSearchDevice::FindDevice(u"001122aabbcc", *pAddress);
    EXPECT_EQ(*pAddress, u"127.0.0.7") << i;
    pAddress.reset();  // freed while the search thread may still report the second device
  }
  // A null argument is answered with 87, the Win32 ERROR_INVALID_PARAMETER, and not dereferenced.
  EXPECT_EQ(CSearchDevice::SearchThread(nullptr), 87u);
}

}  // namespace
}  // namespace ZuDeviceManager
