/*
 * Checks how a WSD printer queue is turned into a network device. The fixture sets up the three
 * sources that must agree: a queue on a WSD port, the device node behind it, and a PnP-X node
 * whose values Announce supplies. Tests call Announce first and then reach the device directly,
 * through the collections of installed devices, or through the device manager. A last test outside
 * the fixture covers a device that was set up from an address alone.
 */
#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

constexpr const char16_t* kWSDNode = u"SWD\\PRINTENUM\\{ABCDEF00-0000-0000-0000-000000000001}";
constexpr const char16_t* kPnPXNode = u"SWD\\DAFUPNPPROVIDER\\URN:UUID:12345678";
constexpr const char16_t* kWSDQueue = u"Corvo WSD Printer";
constexpr const char16_t* kWSDPort = u"WSD-12345678-0001";

// A WSD queue of the product on a "WSD Port Monitor" port, its node in the container, and the PnP-X node that
// Function Discovery lists for it (serial CN777 at 127.0.0.6); the device file CN12345 beside it.
class WSDNetworkDeviceTest : public NetworkDeviceTest {
 protected:
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    SetConfig(u"HardwareID", u"CorvoZ100_WSD");
    std::string message;
    // Clears what an earlier test left in the spooler, the queue before the port it uses. The
    // results are not checked, because on the first run there is nothing to remove; the same goes
    // for the monitor, which may exist already.
    zu::spool::RemovePrinterCommand(kWSDQueue, message);
    zu::spool::RemovePortCommand(kWSDPort, message);
    zu::spool::AddMonitorCommand(u"WSD Port Monitor", u"WSDMon.dll", message);
    ASSERT_EQ(zu::spool::AddPortCommand(kWSDPort, u"WSD Port Monitor", u"WSD Port", message), 0u) << message;
    zu::devtree::NodeSpec node;
    node.wsId = kWSDNode;
    // Carries the same model part, CorvoZ100_WSD, as the HardwareID configured above and the
    // queue's PnPData below.
    node.hardwareIds = {u"WSDPRINT\\CorvoZ100_WSD"};
    // The same GUID as in the global identity that Announce sets, but in lower case and in braces,
    // so the two spellings have to be treated as equal.
    node.wsContainerId = u"{12345678-1234-1234-1234-123456789abc}";
    ASSERT_EQ(zu::devtree::AddNode(node), 0u);
    // Comes after the port and the node, since the queue refers to both by name.
    AddQueueOfNode(kWSDQueue, u"Corvo Z 100 PCL", kWSDPort, kWSDNode);
    SetQueueData(u"PnPData", u"HardwareID", u"WSDPRINT\\CorvoZ100_WSD");
    SetQueueData(u"DsSpooler", u"driverName", u"Corvo Z 100 PCL");
    zu::devtree::NodeSpec pnpx;
    pnpx.wsId = kPnPXNode;
    pnpx.hardwareIds = {u"PNPX\\Printer"};
    pnpx.wsFriendlyName = kWSDQueue;
    ASSERT_EQ(zu::devtree::AddNode(pnpx), 0u);
  }

  // Sets the values that Function Discovery reports for the PnP-X node, which must exist by then.
  // SetUp does not call it, because the types decide which functions the device gets and each test
  // chooses its own.
  void Announce(std::vector<std::u16string> types) {
    zu::fd::PnPXValues values;
    values.wsGlobalIdentity = u"URN:UUID:12345678-1234-1234-1234-123456789ABC";
    values.types = std::move(types);
    values.wsSerialNumber = u"CN777";
    values.ipAddresses = {u"127.0.0.6"};
    ASSERT_EQ(zu::fd::SetPnPXValues(kPnPXNode, values), 0u);
  }

  static void SetQueueData(const char16_t* pszKey, const char16_t* pszName, std::u16string wsValue) {
    std::u16string name = kWSDQueue;
    // Writing printer data needs the administer right, which a default open does not ask for.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    // Ends the helper when the open fails, so no null handle is used. The write below is checked
    // with EXPECT instead, so that the handle is closed even after a failure.
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    EXPECT_EQ(SetPrinterDataExW(h, pszKey, pszName, REG_SZ, reinterpret_cast<LPBYTE>(wsValue.data()),
                                static_cast<DWORD>((wsValue.size() + 1) * sizeof(WCHAR))),
              0u);
    ClosePrinter(h);
  }

  // Tries the types 1 to 11 in rising order, so the lists in the tests must be sorted as well.
  static std::vector<DWORD> Types(IDevice* pDevice) {
    std::vector<DWORD> types;
    for (DWORD dwType = 1; dwType <= 11; ++dwType)
      if (pDevice->HasFunction(dwType)) types.push_back(dwType);
    return types;
  }
};

TEST_F(WSDNetworkDeviceTest, QueueBecomesADeviceWithTheAnnouncedFunctions) {
  const struct {
    const char* name;
    std::vector<std::u16string> types;
    std::vector<DWORD> functions;
  } cases[] = {
      {"scan only", {kWSDScanDeviceType}, {1, 3}},
      {"no types", {}, {1, 4}},
      {"print and scan", {kWSDPrintDeviceType, kWSDScanDeviceType}, {1, 3, 4}},
  };
  for (const auto& c : cases) {
    // Each case starts with a new node, so the types of the case before cannot linger. The new
    // node has no friendly name, so the device has to be found without one.
    zu::devtree::RemoveNode(kPnPXNode);
    zu::devtree::NodeSpec pnpx;
    pnpx.wsId = kPnPXNode;
    pnpx.hardwareIds = {u"PNPX\\Printer"};
    ASSERT_EQ(zu::devtree::AddNode(pnpx), 0u);
    Announce(c.types);
    CWSDNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN777", nullptr, false), S_OK) << c.name;
    EXPECT_EQ(device.GetGUID(), kGuid) << c.name;
    EXPECT_EQ(device.GetSerialNumber(), u"CN777");
    EXPECT_EQ(device.GetIPAddress(), u"127.0.0.6");
    EXPECT_TRUE(device.IsOnline());
    EXPECT_TRUE(device.IsInstalled());
    EXPECT_TRUE(device.IsWSDDevice());
    EXPECT_EQ(device.GetPortName(), kWSDPort);
    EXPECT_EQ(Types(&device), c.functions) << c.name;
  }
  // The port name is accepted in place of the serial number.
  CWSDNetworkDevice byPort;
  EXPECT_EQ(byPort.Init(kWSDPort, nullptr, false), S_OK);
  CWSDNetworkDevice none;
  EXPECT_EQ(none.Init(u"NOSUCH", nullptr, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(none.GetPrinterName(), kWSDQueue) << "the texts of the last queue examined";
  EXPECT_EQ(none.Init(u"", nullptr, false), ZU_E_DM_INVALID_ARG);
}

TEST_F(WSDNetworkDeviceTest, InstalledDevicesAndOpenDevice) {
  Announce({});
  WriteDemoFile();
  {
    CAllDevices all;
    ASSERT_EQ(all.GetInstalledDevices(7, nullptr), S_OK);
    // Two sources are merged: the device from the file comes first and the one made from the WSD
    // queue second. The tests below rely on that order.
    ASSERT_EQ(all.GetCount(), 2u);
    EXPECT_EQ(all.GetDevice(0)->GetSerialNumber(), u"CN12345");
    IDevice* pWSD = all.GetDevice(1);
    EXPECT_EQ(pWSD->GetSerialNumber(), u"CN777");
    EXPECT_TRUE(pWSD->IsOnline());
    INetworkDevice* pNetwork = nullptr;
    ASSERT_EQ(pWSD->GetNetworkDevice(&pNetwork), S_OK);
    EXPECT_EQ(pNetwork->GetGUID(), kGuid);
    // The check runs before the state is read; for a device that is online it leaves the state at
    // 1.
    EXPECT_TRUE(pNetwork->CheckWSDPrinterOnline());
    EXPECT_EQ(pNetwork->GetWSDOnlineState(), 1u);
  }
  // A device file of the same GUID installed through WSD takes the queue's node instead of a second entry.
  Write(u"CN12345", u"DeviceInfo", u"WSDInstall", u"true");
  {
    CNetworkDevices devices;
    ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);
    ASSERT_EQ(devices.GetCount(), 1u);
    // The link has to be saved and not just held in memory, so it is read back from the device
    // file.
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(FilePath(u"CN12345")));
    std::u16string wsNode;
    ASSERT_TRUE(ini.ReadString(u"PrinterInfo", u"DeviceInstanceId", wsNode));
    EXPECT_EQ(wsNode, kWSDNode);
  }

  IDeviceManager* pManager = nullptr;
  ASSERT_EQ(OpenDeviceManager(&pManager), S_OK);
  // The manager must find the device by serial number and by port, and each opened device is
  // closed again so that the count further down can be zero.
  for (const char16_t* id : {u"CN777", kWSDPort}) {
    IDevice* pDevice = nullptr;
    ASSERT_EQ(pManager->OpenDevice(id, kConnectionNetwork, &pDevice, nullptr, false), S_OK) << zu::ToUtf8(id);
    EXPECT_TRUE(pDevice->IsWSDDevice());
    EXPECT_EQ(pManager->CloseDevice(pDevice), S_OK);
  }
  IDevice* pDevice = nullptr;
  EXPECT_EQ(pManager->OpenDevice(u"NOSUCH", kConnectionNetwork, &pDevice, nullptr, false), ZU_E_DM_NOT_FOUND);
  // A failed open must leave no entry behind: two were opened and closed, and the third never
  // succeeded.
  EXPECT_EQ(static_cast<CDeviceManager*>(pManager)->GetOpenDeviceCount(), 0u);
  EXPECT_EQ(CloseDeviceManager(pManager), S_OK);
}

TEST(CheckWSDPrinterOnlineTest, NoInstanceLeavesTheDeviceOffline) {
  CNetworkDevice device;
  // The device is known by address, model and serial number, with no WSD node or queue behind it.
  // The state then reads 0xFFFFFFFF, which differs from the 1 of an online device.
  ASSERT_EQ(device.InitFromIP(u"127.0.0.7", u"Model Z 100", u"CN5"), S_OK);
  EXPECT_FALSE(device.CheckWSDPrinterOnline());
  EXPECT_EQ(device.GetWSDOnlineState(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ZuDeviceManager
