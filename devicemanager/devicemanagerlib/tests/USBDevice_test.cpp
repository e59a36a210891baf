/*
 * Runs CUSBDevice and CUSBDevices against a simulated device tree and spooler. The fixture builds
 * one composite device with a printer and a scanner and an empty product configuration; a test
 * then changes nodes, parameters or the configured USB identifier before it calls Init, which
 * reads that state. The results are checked through the list of function types, the texts of
 * single functions and the update, driver and install states. The library, the configuration and
 * the tree are shared by the process, so each test starts from a reset and must make its changes
 * before the device is initialised.
 */
#include "devicemanager/devicemanagerlib/USBDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devicemanager/devicemanagerlib/DevNodeCache.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/devicemanagerlib/tests/DeviceTree.h"
#include "devicemanager/testing/QueueFixture.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolCommands.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

constexpr const char16_t* kProduct = u"C:\\Program Files\\Corvo\\CorvoUsbTest";
// Fixture with the composite device of serial number SER123 in the tree and no USB identifier
// configured. It adds no printer queue; a test that needs one calls AddQueue itself.
class USBDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetLibrary();
    ASSERT_EQ(InitDeviceManagerLib(), S_OK);
    // The reset precedes SetProductFolder, and both precede GetConfigFilePath, whose path is used
    // once the folder is known.
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(kProduct);
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(kProduct), S_OK);
    // The configuration file outlives a test, so a USBID written by an earlier one would still
    // filter the devices here. The result is ignored because the file need not exist.
    ZuUtils::CFileUtils::DeleteFileW(ZuUtils::CSxSConfig::GetConfigFilePath());
    AddUSBPrinterWithScanner();
    // Driver values are stored under the class key with its number, so \0003 here must be the key
    // that the printer node's driver uses, and \0000 below the scanner's.
    ASSERT_EQ(zu::devtree::SetDriverValue(u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0003", u"ModelName",
                                          u"Corvo Z 100"),
              0u);
    ASSERT_EQ(zu::devtree::SetDriverValue(u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000", u"FriendlyName",
                                          u"Corvo Z 100 Scanner"),
              0u);
  }
  void TearDown() override {
    ZuUtils::CSxSConfig::ResetForTesting();
    testing::ResetLibrary();
  }

  // Limits the product to one vendor and product identifier. After the write the configuration is
  // reset and given its folder again, so that the next read starts from the new file and not from
  // values read before.
  void SetUSBID(const char16_t* pszId) {
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CSxSConfig::GetConfigFilePath()));
    ASSERT_TRUE(ini.WriteString(u"DeviceInfo", u"USBID", pszId));
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(kProduct);
  }

  static void AddQueue() { AddQueueOfNode(u"Office Printer", u"Queue Driver", u"USB001", kPrintNode); }

  static std::u16string Text(CUSBDevice& device, DWORD dwType, int nWhich) {
    IDeviceFunction* pFunction = nullptr;
    if (device.GetFunction(dwType, &pFunction) != S_OK) return u"<none>";
    return nWhich == 0 ? pFunction->GetFriendlyName() : nWhich == 1 ? pFunction->GetDriverName()
                                                                    : pFunction->GetAddress();
  }
  // Probes the types 1 to 11 in rising order, so the result is sorted and can be compared with a
  // literal list. A function type above 11 would go unnoticed here.
  static std::vector<DWORD> Types(CUSBDevice& device) {
    std::vector<DWORD> types;
    for (DWORD dwType = 1; dwType <= 11; ++dwType)
      if (device.HasFunction(dwType)) types.push_back(dwType);
    return types;
  }
};

TEST_F(USBDeviceTest, CompositePrinterWithScanner) {
  AddQueue();
  // The serial number and the port name must lead to the same device, so the whole set of
  // expectations runs for both, with a new object each time.
  for (const char16_t* id : {u"SER123", u"USB001"}) {
    CUSBDevice device;
    ASSERT_EQ(device.Init(id, nullptr, true), S_OK) << zu::ToUtf8(id);
    EXPECT_EQ(device.GetSerialNumber(), u"SER123");
    EXPECT_EQ(device.GetDevNodeInstanceID(), kComposite);
    EXPECT_EQ(device.GetContainerID(), kContainer);
    // The scanner gives type 3 and the printer type 4; no other type may appear.
    EXPECT_EQ(Types(device), (std::vector<DWORD>{3, 4}));
    // With a queue present the print function takes the queue's name, yet its driver name comes
    // from the device node: the queue was added with "Queue Driver", which must not show up on the
    // next line.
    EXPECT_EQ(Text(device, kFunctionPrint, 0), u"Office Printer");
    EXPECT_EQ(Text(device, kFunctionPrint, 1), kPrintDriver);
    EXPECT_EQ(Text(device, kFunctionPrint, 2), kPrintPath);
    EXPECT_EQ(Text(device, kFunctionScan, 0), u"Corvo Z 100 Scanner");
    EXPECT_EQ(Text(device, kFunctionScan, 2), kScanPath);
    EXPECT_EQ(device.GetModelName(), u"Corvo Z 100") << "the printer driver's model name";
    EXPECT_TRUE(device.IsInstalled());
    EXPECT_TRUE(device.IsOnline());
    EXPECT_FALSE(device.NeedsUpdate());
    EXPECT_FALSE(device.NeedsDriver());
    EXPECT_TRUE(device.GetBadDevNodeInstanceIDList().empty());
    // Nothing is left to install on a device that needs neither an update nor a driver, and
    // Install says so with a code of its own.
    EXPECT_EQ(device.Install(nullptr), ZU_E_DM_ALREADY_INSTALLED);
  }
  CUSBDevice device;
  // An empty identifier is a wrong argument, while a well-formed one that matches nothing, be it a
  // serial number or a port, is not found.
  EXPECT_EQ(device.Init(u"", nullptr, false), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.Init(u"NOSUCH", nullptr, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(device.Init(u"USB009", nullptr, false), ZU_E_DM_NOT_FOUND);
  // Starting from a node works for the device itself; an interface below it is refused as an
  // argument.
  EXPECT_EQ(device.Init(CDevNode(std::u16string(kInterface)), nullptr), ZU_E_DM_INVALID_ARG) << "an interface";
}

TEST_F(USBDeviceTest, AbsentDeviceAndOtherProduct) {
  zu::devtree::NodeSpec gone;
  // The identifier is that of the existing composite node, so this marks the device as absent and
  // does not add a second one.
  gone.wsId = kComposite;
  gone.bPresent = false;
  ASSERT_EQ(zu::devtree::AddNode(gone), 0u);
  for (const char16_t* id : {u"SER123", u"USB001"}) {
    CUSBDevice device;
    EXPECT_EQ(device.Init(id, nullptr, true), ZU_E_DM_NOT_FOUND) << zu::ToUtf8(id);
    // The same object is initialised again after a failure, so a failed Init must leave it usable.
    EXPECT_EQ(device.Init(u"SER123", nullptr, false), S_OK) << "present or not without online only";
  }
  // The device's product identifier is 5678, so 9999 does not match. The device is still found,
  // which is why the result names the model and not a missing device.
  SetUSBID(u"VID_1234&PID_9999");
  CUSBDevice device;
  EXPECT_EQ(device.Init(u"SER123", nullptr, false), ZU_E_DM_MODEL_NOT_SUPPORTED);
}

TEST_F(USBDeviceTest, FaxNodeThenPrinterNode) {
  // The parameter turns the printer node into a fax: the list below has type 2 in place of type 4,
  // and the fax function has the printer node's path.
  ASSERT_EQ(zu::devtree::SetDeviceParameterDword(kPrintNode, u"Fax", 1), 0u);
  {
    CUSBDevice device;
    ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
    EXPECT_EQ(Types(device), (std::vector<DWORD>{2, 3}));
    EXPECT_EQ(Text(device, kFunctionFax, 2), kPrintPath);
  }
  // A second printer node without the Fax parameter. It supplies the print function, so the device
  // then shows fax, scan and print together.
  zu::devtree::NodeSpec second;
  second.wsId = u"USBPRINT\\CorvoZ_100\\8&2B3C4D5E&0&USB002";
  second.hardwareIds = {u"USBPRINT\\CorvoZ_100D0A1"};
  second.wsClassGuid = kPrinterClass;
  ASSERT_EQ(zu::devtree::AddNode(second), 0u);
  GiveDriver(second.wsId, u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0004", u"USBPRINT\\CorvoZ_100D0A1",
             u"Corvo Z 100 PCL");
  // The tree has changed since the first device was read, so the cached node map is refreshed
  // before the second Init looks for its nodes.
  GetDevNodeCache()->RefreshMap(0, nullptr, true);
  CUSBDevice device;
  ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
  EXPECT_EQ(Types(device), (std::vector<DWORD>{2, 3, 4}));
}

TEST_F(USBDeviceTest, RestAndLaserFaxGiveTheRestEndpointOnly) {
  // Both parameters sit on the same interface. The REST function must win and the laser fax must
  // not appear beside it.
  ASSERT_EQ(zu::devtree::SetDeviceParameterDword(kInterface, u"REST", 1), 0u);
  ASSERT_EQ(zu::devtree::SetDeviceParameterDword(kInterface, u"LaserFax", 1), 0u);
  // This value returns inside the function's friendly name: "x" gives "REST(x)".
  ASSERT_EQ(zu::devtree::SetDriverValue(u"{36FC9E60-C465-11CF-8056-444553540000}\\0002", u"CreateFileName", u"x"),
            0u);
  CUSBDevice device;
  ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
  EXPECT_TRUE(device.HasFunction(kFunctionRest));
  EXPECT_FALSE(device.HasFunction(kFunctionLaserFax));
  EXPECT_EQ(Text(device, kFunctionRest, 0), u"REST(x)");
  EXPECT_TRUE(device.NeedsUpdate()) << "the node has no interface to reach it";
}

TEST_F(USBDeviceTest, BadNodesAndMissingDrivers) {
  // This flag value puts the interface in the list of bad nodes and asks for an update, but does
  // not count as a missing driver.
  ASSERT_EQ(zu::devtree::SetNodeDword(kInterface, u"ConfigFlags", 0x40), 0u);
  {
    CUSBDevice device;
    ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
    EXPECT_TRUE(device.NeedsUpdate());
    EXPECT_FALSE(device.NeedsDriver());
    EXPECT_EQ(device.GetBadDevNodeInstanceIDList(), (std::vector<std::u16string>{kInterface}));
  }
  // Replaces the flags from the first half. With this value the interface is no longer listed as
  // bad, so the scanner node changed next is the one entry expected.
  ASSERT_EQ(zu::devtree::SetNodeDword(kInterface, u"ConfigFlags", 0x20000), 0u);
  GiveDriver(kScanNode, u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0009", u"USB\\VID_1234&PID_5678&MI_01", u"");
  CUSBDevice device;
  ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
  EXPECT_TRUE(device.NeedsUpdate());
  EXPECT_TRUE(device.NeedsDriver());
  EXPECT_EQ(device.GetBadDevNodeInstanceIDList(), (std::vector<std::u16string>{kScanNode}));
}

TEST_F(USBDeviceTest, UninstallNeedingARestartStillRemovesTheDriver) {
  zu::devtree::NodeSpec iface;
  // Uses the existing interface's identifier again, now with a removal that asks for a restart.
  iface.wsId = kInterface;
  iface.bRemoveNeedsRestart = true;
  ASSERT_EQ(zu::devtree::AddNode(iface), 0u);
  std::string message;
  zu::spool::DriverRecord driver;
  // The driver must be known to the spooler beforehand; otherwise its absence after the uninstall
  // would prove nothing.
  driver.name = kPrintDriver;
  ASSERT_EQ(zu::spool::AddDriverCommand(driver, message), 0u) << message;
  CUSBDevice device;
  ASSERT_EQ(device.Init(u"SER123", nullptr, false), S_OK);
  // The restart request is passed on as the result but does not stop the work: the checks below
  // expect both the node and the driver to be gone.
  EXPECT_EQ(device.Uninstall(nullptr, false), ZU_E_DM_RESTART_REQUIRED);
  EXPECT_EQ(CDevNode(std::u16string(kComposite)).GetDevInst(), 0u) << "the node is gone";
  std::string out;
  ASSERT_EQ(zu::spool::ListDriversCommand(out, message), 0u);
  EXPECT_EQ(out.find("Corvo Z 100 PCL"), std::string::npos) << out;
  EXPECT_FALSE(device.IsInstalled());
  // After the first call the object has no functions left, so a second uninstall has nothing to
  // work on and reports that.
  EXPECT_EQ(device.Uninstall(nullptr, false), ZU_E_DM_NO_FUNCTION);
}

TEST_F(USBDeviceTest, CollectionHoldsTheProductAlone) {
  zu::devtree::NodeSpec hub;
  hub.wsId = u"USB\\VID_0424&PID_2514\\5&12345&0&1";
  // Class 09 is the USB class code for hubs, and these compatible identifiers are what sets this
  // node apart from an ordinary device.
  hub.compatibleIds = {u"USB\\Class_09&SubClass_00", u"USB\\Class_09"};
  hub.wsClassGuid = kUsbClass;
  ASSERT_EQ(zu::devtree::AddNode(hub), 0u);
  zu::devtree::NodeSpec mouse;
  // A device of another vendor and setup class. It has no real serial number, so the last part of
  // its instance identifier, "6&2A&0&2", stands in for one in the checks below.
  mouse.wsId = u"USB\\VID_046D&PID_C077\\6&2A&0&2";
  mouse.wsClassGuid = u"{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}";
  ASSERT_EQ(zu::devtree::AddNode(mouse), 0u);
  {
    // Without a product identifier every device but the hub counts.
    CUSBDevices all;
    ASSERT_EQ(all.GetInstalledDevices(nullptr), S_OK);
    std::vector<std::u16string> serials;
    for (DWORD i = 0; i < all.GetCount(); ++i) serials.push_back(all.GetDevice(i)->GetSerialNumber());
    const auto has = [&](const char16_t* serial) {
      return std::find(serials.begin(), serials.end(), serial) != serials.end();
    };
    EXPECT_TRUE(has(u"SER123"));
    EXPECT_TRUE(has(u"6&2A&0&2"));
    EXPECT_FALSE(has(u"5&12345&0&1")) << "a hub is never a device";
    EXPECT_FALSE(has(u"7&1A2B3C4D&0&0000")) << "nor an interface";
  }
  // With the identifier configured the mouse is filtered out too, leaving one device, so index 1
  // is the first one out of range.
  SetUSBID(u"VID_1234&PID_5678");
  CUSBDevices devices;
  ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);
  ASSERT_EQ(devices.GetCount(), 1u);
  EXPECT_EQ(devices.GetDevice(0)->GetSerialNumber(), u"SER123");
  // An index past the end gives null here and an error code in DetachDevice, so callers must check
  // in both cases.
  EXPECT_EQ(devices.GetDevice(1), nullptr);
  EXPECT_EQ(devices.DetachDevice(1, nullptr), ZU_E_DM_INVALID_ARG);
  IDevice* pDevice = nullptr;
  // Detaching takes the device out of the collection and hands it to the caller, who then owns it.
  ASSERT_EQ(devices.DetachDevice(0, &pDevice), S_OK);
  EXPECT_EQ(devices.GetCount(), 0u);
  IUSBDevice* pUsb = nullptr;
  EXPECT_EQ(pDevice->GetUSBDevice(&pUsb), S_OK);
  // The test owns the detached device and frees it through CDevice. This comes after the last use
  // of the pointer, and the check above does not end the test on failure, so the delete is still
  // reached.
  delete dynamic_cast<CDevice*>(pDevice);
}

}  // namespace
}  // namespace ZuDeviceManager
