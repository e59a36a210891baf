// Installing a network device through Windows' WSD printing (Windows 10): the Function Discovery query, the PnP-X
// association and its queue, the time-outs, and the removal that touches only this device's WSD queue.
#include <gtest/gtest.h>

#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"
#include "devicemanager/devicemanagerlib/tests/InstallFixture.h"
#include "platform/kernel/Time.h"

using namespace ZuDeviceManager;
using namespace ZuDeviceManagerTest;

namespace {

constexpr const char16_t* kWSDQueue = u"corvo Z 100 (WSD)";
// The node's name ends in the device's GUID without urn:uuid:, which is what ties the node to this
// device.
constexpr const char16_t* kWSDNode = u"SWD\\DAFWSDPROVIDER\\12345678-1234-1234-1234-123456789abc";
constexpr const char16_t* kEndpoint =
    u"http://127.0.0.5/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery";
constexpr const char16_t* kMigration =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\PrinterMigration\\CN12345";

class WSDInstallTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    SetOS("10.0");
  }

  // Describes a device for the emulated discovery. By default it is the device under test; another
  // identity and queue name make it a different one. Its queue is due 3000 ms after the
  // association, so an installation has to wait for it.
  static zu::fd::WSDDevice Answering(const std::u16string& wsIdentity = kGuid,
                                     const std::u16string& wsName = kWSDQueue) {
    zu::fd::WSDDevice d;
    d.wsIdentity = wsIdentity;
    d.wsAddress = u"127.0.0.5";
    d.wsFriendlyName = wsName;
    d.wsSerialNumber = kSerial;
    d.wsHardwareId = std::u16string(u"WSDPRINT\\") + kProductHardwareId;
    d.wsDriver = u"corvo Z 100 WSD";
    d.types = {kWSDPrintDeviceType};
    d.dwAssociateDelayMs = 3000;
    return d;
  }

  void InitDevice(CNetworkDevice& device, DWORD dwFunctions = 0x31) {
    ZuDiscovery::CDiscoveredDevice report = Report(dwFunctions);
    ASSERT_EQ(device.Init(&report, nullptr), S_OK);
  }

  static DWORD StartType(const char16_t* pszName) {
    zu::services::ServiceEntry entry;
    // 0xFFFFFFFF means that the service does not exist; it is no valid start type, so it cannot be
    // mistaken for one.
    return zu::services::FindService(pszName, entry) ? entry.startType : 0xFFFFFFFF;
  }
};

TEST_F(WSDInstallTest, DeviceAnsweringByGuidIsAssociated) {
  ASSERT_EQ(zu::fd::AddWSDDevice(Answering()), 0u);
  // Both services begin disabled, so finding them at demand start later shows that Install changed
  // them.
  for (const char16_t* psz : {u"fdPHost", u"FDResPub"}) {
    zu::services::ServiceEntry entry;
    entry.name = psz;
    entry.startType = SERVICE_DISABLED;
    ASSERT_EQ(zu::services::AddService(entry), 0u);
  }
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMigration, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr), 0);
  RegCloseKey(hKey);

  CNetworkDevice device;
  InitDevice(device);
  const DWORD dwStart = GetTickCount();
  ASSERT_EQ(device.Install(nullptr), S_OK);
  // The lower bound is the 3000 ms association delay. The upper one shows that the wait ends soon
  // after the queue appears and does not run into a time-out.
  EXPECT_GE(GetTickCount() - dwStart, 3000u) << "waited for the association's queue";
  EXPECT_LT(GetTickCount() - dwStart, 10000u);

  EXPECT_EQ(IniValue(u"DeviceInfo", u"WSDInstall"), u"true");
  EXPECT_EQ(IniValue(u"PrinterInfo", u"DeviceInstanceId"), kWSDNode);
  EXPECT_TRUE(device.IsWsdInstall());
  EXPECT_EQ(QueueData(kWSDQueue, u"PnPData", u"DeviceInstanceId"), kWSDNode);
  const std::vector<BYTE> container = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12,
                                       0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};
  EXPECT_EQ(QueueBytes(kWSDQueue, u"PnPData", u"DeviceContainerID"), container);
  IDeviceFunction* pPrint = nullptr;
  ASSERT_EQ(device.GetFunction(kFunctionPrint, &pPrint), S_OK);
  EXPECT_EQ(pPrint->GetFriendlyName(), kWSDQueue);

  const auto adds = Calls(u"AddPort");
  // The print queue comes from the association, so AddPort is called for the fax alone. The local
  // monitor gets the bare name, 11 characters and a terminator at 2 bytes each, instead of the 384
  // bytes sent to the discovery monitor.
  ASSERT_EQ(adds.size(), 1u) << "the fax port only";
  EXPECT_EQ(adds[0].target, std::u16string(u"XcvMonitor ") + zu::spool::kLocalPortMonitor);
  EXPECT_EQ(adds[0].input.size(), 24u) << "CN12345_FAX and its terminator";
  EXPECT_TRUE(Has(Queues(), u"Fax - corvo Z 100"));

  HKEY hGone = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMigration, 0, KEY_READ, &hGone), 0) << "migration entry removed";
  EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DEMAND_START);
  EXPECT_EQ(StartType(u"FDResPub"), SERVICE_DEMAND_START);
  const auto queries = zu::fd::ExecutedQueries();
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries[0].constraints[0].first, u"ProviderInstanceID");
  EXPECT_EQ(queries[0].constraints[0].second, kGuid);

  // Removal deletes the association: the WSD node and queue go with it.
  ASSERT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(Has(Queues(), kWSDQueue));
  EXPECT_FALSE(Has(Nodes(), kWSDNode));
  EXPECT_FALSE(Has(Ports(), u"CN12345_FAX"));
}

TEST_F(WSDInstallTest, NothingAnsweringTimesOutTwiceAndLeavesNoFile) {
  CNetworkDevice device;
  InitDevice(device, 0x11);
  const DWORD dwStart = GetTickCount();
  EXPECT_EQ(device.Install(nullptr), ZU_E_DM_DISCOVERY_FAILED);
  EXPECT_EQ(GetTickCount() - dwStart, 300000u) << "150 s by GUID, 150 s by address";
  const auto queries = zu::fd::ExecutedQueries();
  // Each round makes five queries in 150 s, or one per 30 s on average. The rounds do not mix: 0
  // to 4 ask by GUID and 5 to 9 by the endpoint at the device's address.
  ASSERT_EQ(queries.size(), 10u);
  for (size_t i = 0; i < queries.size(); ++i) {
    ASSERT_EQ(queries[i].constraints.size(), 1u);
    EXPECT_EQ(queries[i].wsCategory, FCTN_CATEGORY_WSDISCOVERY);
    EXPECT_EQ(queries[i].constraints[0].first, i < 5 ? u"ProviderInstanceID" : u"RemoteAddress") << i;
    EXPECT_EQ(queries[i].constraints[0].second, i < 5 ? kGuid : kEndpoint) << i;
  }
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(device.IsInstalled());
}

TEST_F(WSDInstallTest, DeviceAnsweringByAddressOnlyIsFoundOnTheRetry) {
  // This identity differs from the one in the report, so the queries by GUID find nothing and
  // those by address do. Being found that way also turns multicast off for the device.
  zu::fd::WSDDevice d = Answering(u"urn:uuid:00000000-0000-0000-0000-00000000abcd");
  ASSERT_EQ(zu::fd::AddWSDDevice(d), 0u);
  CNetworkDevice device;
  InitDevice(device, 0x11);
  // The association's node carries the other identity, so the queue is found but its node is not this device's.
  EXPECT_EQ(device.Install(nullptr), S_OK);
  EXPECT_FALSE(device.GetMulticastEnabled());
  EXPECT_EQ(zu::fd::ExecutedQueries().back().constraints[0].second, kEndpoint);
}

// Both association deletes fail: of two devices' WSD queues only the one whose node is this device's goes.
TEST_F(WSDInstallTest, FailedAssociationDeletesRemoveOnlyThisDevicesQueue) {
  ASSERT_EQ(zu::fd::AddWSDDevice(Answering()), 0u);
  CNetworkDevice device;
  InitDevice(device, 0x11);
  ASSERT_EQ(device.Install(nullptr), S_OK);

  // Another device of the product, installed by Windows: its queue sorts first.
  const std::u16string wsOther = u"urn:uuid:aaaaaaaa-1234-1234-1234-123456789abc";
  zu::fd::WSDDevice other = Answering(wsOther, u"Another Z 100");
  other.dwAssociateDelayMs = 0;
  ASSERT_EQ(zu::fd::AddWSDDevice(other), 0u);
  // The device is described anew, with failing deletes, only after its installation, so that just
  // the removal is affected.
  zu::fd::WSDDevice mine = Answering();
  mine.bDeleteFails = true;
  ASSERT_EQ(zu::fd::AddWSDDevice(mine), 0u);
  {
    CEmulatedFunctionInstanceHolder holder(wsOther);
    ASSERT_EQ(holder.Associate(), S_OK);
  }
  zu::fd::WaitForAssociations();
  ASSERT_TRUE(Has(Queues(), u"Another Z 100"));

  // Both queues belong to the same product, so the removal has to go by the node; taking the first
  // match would delete Another Z 100. The failed deletes do not turn the result into an error.
  EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_FALSE(Has(Queues(), kWSDQueue));
  EXPECT_TRUE(Has(Queues(), u"Another Z 100"));
  EXPECT_FALSE(FileExists());
}

TEST_F(WSDInstallTest, WSDDeviceRemoval) {
  CWSDNetworkDevice notInstalled;
  EXPECT_EQ(notInstalled.Uninstall(nullptr, false), ZU_E_DM_NO_FUNCTION);

  ASSERT_EQ(zu::fd::AddWSDDevice(Answering()), 0u);
  {
    // The association is made directly, as Windows would do it, and not through Install.
    CEmulatedFunctionInstanceHolder holder(kGuid);
    ASSERT_EQ(holder.Associate(), S_OK);
  }
  // The queue is due only after the delay set in Answering, so Init must not run before this wait
  // is over.
  zu::fd::WaitForAssociations();
  CWSDNetworkDevice device;
  ASSERT_EQ(device.Init(kSerial, nullptr), S_OK);
  ASSERT_TRUE(device.HasFunction(kFunctionPrint));
  EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_FALSE(Has(Queues(), kWSDQueue));
  EXPECT_FALSE(Has(Nodes(), kWSDNode));
}

// A new address re-installs the WSD printer and gives the new queue the name the old one had.
TEST_F(WSDInstallTest, NewAddressReinstallsUnderThePreviousQueueName) {
  ASSERT_EQ(zu::fd::AddWSDDevice(Answering()), 0u);
  {
    CNetworkDevice device;
    InitDevice(device, 0x11);
    ASSERT_EQ(device.Install(nullptr), S_OK);
  }
  std::u16string wsOld = kWSDQueue;
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(wsOld.data(), &hPrinter, &defaults));
  DWORD cb = 0;
  // Called without a buffer, GetPrinterW fails and puts the size needed into cb, which is why its
  // result is not checked.
  GetPrinterW(hPrinter, 2, nullptr, 0, &cb);
  std::vector<BYTE> buffer(cb);
  ASSERT_TRUE(GetPrinterW(hPrinter, 2, buffer.data(), cb, &cb));
  std::u16string wsMine = u"My office printer";
  // Only the name in the level 2 data is replaced. The structure holds a pointer, so wsMine has to
  // live until SetPrinterW has returned.
  reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPrinterName = wsMine.data();
  ASSERT_TRUE(SetPrinterW(hPrinter, 2, buffer.data(), 0));
  ClosePrinter(hPrinter);

  CNetworkDevice device;
  // A fresh object loads the saved file, so it cannot know the queue's new name from the object
  // that installed it.
  ASSERT_EQ(device.Init(kSerial, nullptr, false), S_OK);
  ASSERT_TRUE(device.IsWsdInstall());
  // The queue's present name has to be taken before the old printer goes, because a new
  // association brings its queue up as corvo Z 100 (WSD) again. Afterwards only the name given by
  // hand may exist.
  EXPECT_EQ(device.SetIPAddress(u"127.0.0.6"), S_OK);
  EXPECT_EQ(IniValue(u"DeviceInfo", u"IPAddress"), u"127.0.0.6");
  EXPECT_TRUE(Has(Queues(), wsMine));
  EXPECT_FALSE(Has(Queues(), kWSDQueue));
  EXPECT_EQ(QueueData(wsMine, u"PnPData", u"DeviceInstanceId"), kWSDNode);
}

}  // namespace
