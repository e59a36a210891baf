/*
 * Tests the device collections and the device manager over one USB printer and two network device
 * files. Collections are filled by GetInstalledDevices, lend devices by index and give one away
 * through DetachDevice. A manager keeps the devices and collections it hands out until they are
 * closed, the manager is closed, or the last use of the library ends. The tests therefore follow
 * ownership closely: double closes, the wrong manager, and objects left open on purpose.
 */
#include "devicemanager/devicemanagerlib/DeviceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "devicemanager/devicemanagerlib/tests/DeviceTree.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

// Stops the operation at the nth report of message 0 (a completed step).
class CStopAtStep : public ZuUtils::CProgress {
 public:
  // Counts from 1: a value of 1 stops at the first completed step.
  explicit CStopAtStep(int nStep) : m_nStep(nStep) {}
  // Other messages pass without being counted, as the left side is tested first. With 2, the first
  // step leaves 1 and goes on, and the second leaves 0 and stops.
  bool OnProgress(double, DWORD dwMessageId, va_list) override { return dwMessageId != 0 || --m_nStep > 0; }

 private:
  // Steps still to come; once it reaches zero, later step reports are refused as well.
  int m_nStep;
};

// Refuses every report whatever its message, so an operation stops at the first one.
class CStopAll : public ZuUtils::CProgress {
 public:
  bool OnProgress(double, DWORD, va_list) override { return false; }
};

// A USB device SER123 with a print and a scan function, and the network device files CN12345 and CN23456.
class DeviceManagerTest : public NetworkDeviceTest {
 protected:
  // The base set-up comes first and leaves the library initialised; most tests open managers
  // without initialising it themselves.
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    SetConfig(u"USBID", u"VID_1234&PID_5678");
    AddUSBPrinterWithScanner();
    std::string message;
    // A queue of this name is removed first so that the one added next is tied to kPrintNode and
    // port USB001. The message is not looked at.
    zu::spool::RemovePrinterCommand(u"Office Printer", message);
    AddQueueOfNode(u"Office Printer", u"Corvo Z 100 PCL", u"USB001", kPrintNode);
    WriteDemoFile();
    WriteFile(u"CN23456", u"urn:uuid:22222222-1234-1234-1234-123456789abc", u"127.0.0.8");
  }

  // Writes a network device file named after the serial number, which is also stored inside it.
  // The tests thus expect the same text for file order and for GetSerialNumber.
  void WriteFile(const std::u16string& wsSerial, const std::u16string& wsGuid, const std::u16string& wsIP) {
    Write(wsSerial, u"DeviceInfo", u"SerialNumber", wsSerial);
    Write(wsSerial, u"DeviceInfo", u"ModelName", u"Model Z 100");
    Write(wsSerial, u"DeviceInfo", u"GUID", wsGuid);
    Write(wsSerial, u"DeviceInfo", u"IPAddress", wsIP);
    for (const char16_t* pszFlag : {u"OffSubNet", u"MulticastEnabled", u"DefaultToSearchByIP"})
      Write(wsSerial, u"DeviceInfo", pszFlag, u"false");
    Write(wsSerial, u"ConfigInfo", u"PortNumber", u"8080");
  }

  // Reads the devices in index order through borrowed pointers; the collection still owns them.
  static std::vector<std::u16string> Serials(IDevices* pDevices) {
    std::vector<std::u16string> serials;
    for (DWORD i = 0; i < pDevices->GetCount(); ++i) serials.push_back(pDevices->GetDevice(i)->GetSerialNumber());
    return serials;
  }
};

TEST_F(DeviceManagerTest, AllDevicesJoinUSBThenNetworkInFileOrder) {
  CAllDevices all;
  // The kinds are bits: 1 gives USB devices, 2 network devices, and 4 a kind with none in this
  // fixture, so 7 asks for all three.
  ASSERT_EQ(all.GetInstalledDevices(7, nullptr), S_OK);
  EXPECT_EQ(Serials(&all), (std::vector<std::u16string>{u"SER123", u"CN12345", u"CN23456"}));
  // Three devices have indexes 0 to 2, so 3 is the first invalid one: GetDevice answers null and
  // DetachDevice an error.
  EXPECT_EQ(all.GetDevice(3), nullptr);
  EXPECT_EQ(all.DetachDevice(3, nullptr), ZU_E_DM_INVALID_ARG);
  IDevice* pDevice = nullptr;
  // Index 1 is the first network device because the USB device comes before it. After the
  // detachment the later device moves down one place.
  ASSERT_EQ(all.DetachDevice(1, &pDevice), S_OK);
  EXPECT_EQ(pDevice->GetSerialNumber(), u"CN12345");
  // Detaching passed ownership to the test, which has to delete the device; it does so through
  // CDevice.
  delete dynamic_cast<CDevice*>(pDevice);
  EXPECT_EQ(Serials(&all), (std::vector<std::u16string>{u"SER123", u"CN23456"}));
  ASSERT_EQ(all.DetachDevice(0, nullptr), S_OK) << "destroyed without a receiver";
  EXPECT_EQ(Serials(&all), (std::vector<std::u16string>{u"CN23456"}));

  // The same collection is filled again and again. Kind 2 must not still hold SER123 from kind 1,
  // and CN12345 is back although it was detached, since its file was only read, not removed.
  for (DWORD dwKinds : {1u, 2u, 4u, 0u, 8u}) {
    const HRESULT hr = all.GetInstalledDevices(dwKinds, nullptr);
    // A mask without any of the three known bits, here 0 or 8, is refused.
    EXPECT_EQ(hr, dwKinds == 0 || dwKinds == 8 ? ZU_E_DM_INVALID_ARG : S_OK) << dwKinds;
    const std::vector<std::u16string> expected =
        dwKinds == 1 ? std::vector<std::u16string>{u"SER123"}
        : dwKinds == 2 ? std::vector<std::u16string>{u"CN12345", u"CN23456"}
                       : std::vector<std::u16string>{};
    EXPECT_EQ(Serials(&all), expected) << dwKinds;
  }
}

// A file that gives no usable device does not fail the whole reading. A cancel does, but the
// collection keeps the devices completed before it.
TEST_F(DeviceManagerTest, UnreadableFileIsSkippedAndCancelKeepsWhatWasRead) {
  Write(u"AAA", u"DeviceInfo", u"ModelName", u"no serial, no GUID");
  CNetworkDevices devices;
  ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);
  EXPECT_EQ(Serials(&devices), (std::vector<std::u16string>{u"CN12345", u"CN23456"}));

  // Stopping at every report in turn: what was read before the stop stays held, in order.
  const std::vector<std::u16string> all = Serials(&devices);
  bool bStoppedBetweenFiles = false;
  // Each pass stops one step later, until the reading runs to its end and returns S_OK. The limit
  // of 40 only keeps a faulty run from going on for ever.
  for (int nStep = 1; nStep < 40; ++nStep) {
    CStopAtStep stop(nStep);
    const HRESULT hr = devices.GetInstalledDevices(&stop);
    const std::vector<std::u16string> held = Serials(&devices);
    if (hr == S_OK) {
      EXPECT_EQ(held, all);
      break;
    }
    ASSERT_EQ(hr, ZU_E_DM_CANCELLED) << nStep;
    // Must come before the comparison: std::equal reads as many items from the full list as are
    // held and would run past its end.
    ASSERT_LE(held.size(), all.size());
    EXPECT_TRUE(std::equal(held.begin(), held.end(), all.begin())) << nStep;
    // One device held means a stop between the two files. Without this check the loop could pass
    // on empty or complete collections alone.
    bStoppedBetweenFiles |= held.size() == 1;
  }
  EXPECT_TRUE(bStoppedBetweenFiles);
}

TEST_F(DeviceManagerTest, FindAndAddReportedDevices) {
  CNetworkDevices devices;
  ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);
  CNetworkDevice* pFound = nullptr;
  // The file stores this identifier in lower case, so finding it in capitals proves that case is
  // ignored.
  ASSERT_EQ(devices.FindDevice(u"URN:UUID:12345678-1234-1234-1234-123456789ABC", &pFound), S_OK);
  EXPECT_EQ(pFound->GetSerialNumber(), u"CN12345");
  EXPECT_EQ(devices.FindDevice(u"urn:uuid:0", &pFound), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(devices.FindDevice(u"", &pFound), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(devices.FindDevice(kGuid, nullptr), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(devices.AddDevice(nullptr, nullptr, nullptr, false), ZU_E_DM_INVALID_ARG);
  // Has an address and a serial number but an empty identifier, which is not enough to be added.
  ZuDiscovery::CDiscoveredDevice noId(u"", u"", u"", u"127.0.0.5", u"Corvo", u"Z 100", u"CN9", 0, 1);
  EXPECT_EQ(devices.AddDevice(&noId, nullptr, nullptr, false), ZU_E_DM_INVALID_ARG);

  // Limits the supported models, so that the model Q 1 reported below is an unsupported one.
  SetConfig(u"ModelName", u"Corvo Z 100");
  SetConfig(u"SupportedMDLs", u"Corvo Z 100");
  const char16_t* kOther = u"urn:uuid:99999999-1234-1234-1234-123456789abc";
  ZuDiscovery::CDiscoveredDevice other(kOther, u"", u"", u"127.0.0.9", u"Corvo", u"Q 1", u"CN999", 0, 1);
  // The last argument decides what happens to an unsupported model: true refuses it, false adds
  // it. Both return the same error, so only the count or the returned pointer tells whether the
  // device is held.
  EXPECT_EQ(devices.AddDevice(&other, nullptr, nullptr, true), ZU_E_DM_MODEL_NOT_SUPPORTED);
  EXPECT_EQ(devices.GetCount(), 2u) << "refused";
  CNetworkDevice* pAdded = nullptr;
  EXPECT_EQ(devices.AddDevice(&other, &pAdded, nullptr, false), ZU_E_DM_MODEL_NOT_SUPPORTED);
  ASSERT_EQ(devices.GetCount(), 3u) << "held";
  EXPECT_EQ(pAdded, devices.GetDevice(2));
  // The identifier is already held, so the existing device is returned with S_OK and no second one
  // is made, even though its model is still unsupported.
  EXPECT_EQ(devices.AddDevice(&other, &pFound, nullptr, false), S_OK) << "already held";
  EXPECT_EQ(pFound, pAdded);
  EXPECT_EQ(devices.AddDevice(&other, nullptr, nullptr, true), ZU_E_DM_MODEL_NOT_SUPPORTED);
  EXPECT_EQ(devices.GetCount(), 3u) << "a held device stays";
}

// Initialisation is counted: two calls need two terminations, and only the last one tears down the
// cache and the managers still open.
TEST_F(DeviceManagerTest, LibraryUsesAndManagers) {
  // Undoes the initialisation of the fixture, so that the count starts from zero.
  testing::ResetLibrary();
  IDeviceManager* pManager = nullptr;
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED);
  EXPECT_EQ(OpenDeviceManager(&pManager), ZU_E_DM_NOT_INITIALIZED);
  ASSERT_EQ(InitDeviceManagerLib(), S_OK);
  ASSERT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(OpenDeviceManager(nullptr), ZU_E_DM_INVALID_ARG);
  ASSERT_EQ(OpenDeviceManager(&pManager), S_OK);
  EXPECT_EQ(pManager->GetVersion(), 1u);
  EXPECT_EQ(CloseDeviceManager(pManager), S_OK);
  // The pointer no longer stands for an open manager and is refused, rather than closed twice.
  EXPECT_EQ(CloseDeviceManager(pManager), ZU_E_DM_INVALID_ARG);

  // A manager left open, with a device and a collection, goes with the last use.
  ASSERT_EQ(OpenDeviceManager(&pManager), S_OK);
  IDevice* pDevice = nullptr;
  // This device and the collection below are never closed here; the last termination has to
  // release them.
  ASSERT_EQ(pManager->OpenDevice(u"CN12345", kConnectionNetwork, &pDevice, nullptr, false), S_OK);
  IDevices* pDevices = nullptr;
  ASSERT_EQ(pManager->GetInstalledDevices(7, &pDevices, nullptr), S_OK);
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_NE(GetDevNodeCache(), nullptr) << "one use left";
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_EQ(GetDevNodeCache(), nullptr);
  // With no use left, the missing initialisation is reported instead of an invalid pointer.
  EXPECT_EQ(CloseDeviceManager(pManager), ZU_E_DM_NOT_INITIALIZED);
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED);
}

TEST_F(DeviceManagerTest, OpenDeviceByIdentifierAndName) {
  IDeviceManager* pManager = nullptr;
  ASSERT_EQ(OpenDeviceManager(&pManager), S_OK);
  IDevice* pDevice = nullptr;
  const struct {
    const char16_t* id;
    DWORD dwType;
    HRESULT hr;
    const char16_t* serial;
  } cases[] = {
      {u"CN12345", 2, S_OK, u"CN12345"}, {u"SER123", 1, S_OK, u"SER123"},
      {u"mydut", 3, S_OK, u"SER123"},    {u"MyDut", 2, S_OK, u"CN12345"},
      {u"mydut", 4, ZU_E_DM_NOT_FOUND, nullptr}, {u"mydut", 0, ZU_E_DM_INVALID_ARG, nullptr},
      {u"CN12345", 4, ZU_E_DM_NOT_FOUND, nullptr}, {u"CN12345", 3, ZU_E_DM_INVALID_ARG, nullptr},
      {u"CN12345", 0, ZU_E_DM_INVALID_ARG, nullptr}, {u"NOSUCH", 2, ZU_E_DM_NOT_FOUND, nullptr},
      {u"NOSUCH", 1, ZU_E_DM_NOT_FOUND, nullptr}, {u"", 2, ZU_E_DM_INVALID_ARG, nullptr},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that a failed open can be seen to leave the pointer null.
    pDevice = nullptr;
    EXPECT_EQ(pManager->OpenDevice(c.id, c.dwType, &pDevice, nullptr, false), c.hr)
        << zu::ToUtf8(c.id) << " " << c.dwType;
    if (c.serial == nullptr) {
      EXPECT_EQ(pDevice, nullptr);
      continue;
    }
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->GetSerialNumber(), c.serial);
    EXPECT_EQ(pManager->CloseDevice(pDevice), S_OK);
    EXPECT_EQ(pManager->CloseDevice(pDevice), ZU_E_DM_INVALID_ARG);
  }
  // Every successful open above was closed again, so any device left now would come from a failed
  // one.
  EXPECT_EQ(static_cast<CDeviceManager*>(pManager)->GetOpenDeviceCount(), 0u) << "failed opens leave nothing";
  EXPECT_EQ(pManager->OpenDevice(nullptr, 2, &pDevice, nullptr, false), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pManager->OpenDevice(u"CN12345", 2, nullptr, nullptr, false), ZU_E_DM_INVALID_ARG);
  CStopAll stop;
  EXPECT_EQ(pManager->OpenDevice(u"CN12345", 2, &pDevice, &stop, false), ZU_E_DM_CANCELLED);
  EXPECT_EQ(pManager->OpenDevice(u"Office Printer", kFunctionPrint, &pDevice, &stop), ZU_E_DM_CANCELLED);

  // By a function's friendly name, in any case.
  IDevice* pByName = nullptr;
  // Left open on purpose: closing the manager at the end must destroy it.
  ASSERT_EQ(pManager->OpenDevice(u"OFFICE printer", kFunctionPrint, &pByName, nullptr), S_OK);
  EXPECT_EQ(pByName->GetSerialNumber(), u"SER123");
  // The name exists but belongs to the print function; name and function must both match.
  EXPECT_EQ(pManager->OpenDevice(u"Office Printer", kFunctionFax, &pByName, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(pManager->OpenDevice(u"", kFunctionPrint, &pByName, nullptr), ZU_E_DM_INVALID_ARG);
  std::u16string wsModel;
  EXPECT_EQ(pManager->GetDeviceModelName(u"office printer", kFunctionPrint, wsModel), S_OK);
  EXPECT_FALSE(wsModel.empty());

  std::u16string wsName = u"unchanged";
  // The device is found but offers no name for this function. That is a success with the text
  // untouched, so a caller must preset the text to notice it.
  EXPECT_EQ(pManager->GetFriendlyNameFromSerialNumber(u"CN12345", 2, kFunctionFax, wsName), S_OK);
  EXPECT_EQ(wsName, u"unchanged");
  EXPECT_EQ(pManager->GetFriendlyNameFromSerialNumber(u"SER123", 1, kFunctionPrint, wsName), S_OK);
  EXPECT_EQ(wsName, u"Office Printer");
  EXPECT_EQ(pManager->GetFriendlyNameFromSerialNumber(u"NOSUCH", 2, kFunctionPrint, wsName), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(pManager->RefreshDeviceNodes(nullptr), S_OK);

  // Closing the manager with devices still open destroys them (LeakSanitizer watches).
  EXPECT_EQ(CloseDeviceManager(pManager), S_OK);
}

// Each manager accepts only what it handed out itself; another manager's pointer is refused and
// the object stays usable.
TEST_F(DeviceManagerTest, CollectionsAndManualDevicesBelongToTheirManager) {
  IDeviceManager* pManager = nullptr;
  IDeviceManager* pOther = nullptr;
  ASSERT_EQ(OpenDeviceManager(&pManager), S_OK);
  ASSERT_EQ(OpenDeviceManager(&pOther), S_OK);
  IDevices* pDevices = nullptr;
  EXPECT_EQ(pManager->GetInstalledDevices(8, &pDevices, nullptr), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pManager->GetInstalledDevices(7, nullptr, nullptr), ZU_E_DM_INVALID_ARG);
  // No device of this kind exists, yet the result is a real, empty collection that has to be
  // destroyed like any other.
  ASSERT_EQ(pManager->GetInstalledDevices(4, &pDevices, nullptr), S_OK);
  EXPECT_EQ(pDevices->GetCount(), 0u);
  // Refuses a collection that came from GetInstalledDevices; DestroyDevices is the call that
  // releases it.
  EXPECT_EQ(pManager->DestroyDevices_Unfiltered(pDevices), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pOther->DestroyDevices(pDevices), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pManager->DestroyDevices(pDevices), S_OK);
  EXPECT_EQ(pManager->DestroyDevices(pDevices), ZU_E_DM_INVALID_ARG);

  IDevice* pDevice = nullptr;
  // Address and model name are both required; leaving out either is an invalid argument.
  EXPECT_EQ(pManager->InitNetworkDeviceManually(u"", u"Model Z 100", u"CN5", &pDevice), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pManager->InitNetworkDeviceManually(u"127.0.0.7", u"", u"CN5", &pDevice), ZU_E_DM_INVALID_ARG);
  ASSERT_EQ(pManager->InitNetworkDeviceManually(u"127.0.0.7", u"Model Z 100", u"CN5", &pDevice), S_OK);
  // Describing a device by hand does not install it, but the manager owns it and it must be
  // closed.
  EXPECT_FALSE(pDevice->IsInstalled());
  EXPECT_EQ(pOther->CloseDevice(pDevice), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(pManager->CloseDevice(pDevice), S_OK);

  // The searches have no discovery client to ask.
  EXPECT_EQ(pManager->FindNetworkDevice(u"CN12345", &pDevice, nullptr, true), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(pManager->FindTQScanNetworkDevice(u"X", &pDevice, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(pManager->FindNetworkDevices(&pDevices, nullptr), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(CloseDeviceManager(pManager), S_OK);
  EXPECT_EQ(CloseDeviceManager(pOther), S_OK);
}

}  // namespace
}  // namespace ZuDeviceManager
