/*
 * Checks what CDeviceT gives every kind of device: the table of functions with its lookups and
 * error codes, the views as a USB, network or Bluetooth device, and what Clear removes. TestDevice
 * supplies stubs for the remaining operations and lets a test fill the table and the protected
 * fields directly. UsbDevice and NetworkDevice then differ only in the interface they implement,
 * so a differing result comes from that interface.
 */
#include "devicemanager/devicemanagerlib/Device.h"

#include <gtest/gtest.h>

#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/DeviceT.h"

namespace ZuDeviceManager {
namespace {

// The smallest concrete devices: the common operations with a table filled by the test.
template <class TInterface>
class TestDevice : public CDeviceT<TInterface> {
 public:
  HRESULT Init(const WCHAR*, ZuUtils::IProgress*, bool) override { return S_OK; }
  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  HRESULT Refresh(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Install(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Uninstall(ZuUtils::IProgress*, bool) override { return S_OK; }
  bool IsWSDDevice() override { return false; }

  // The table slot owns its function, so one that is replaced is deleted first; deleting an empty
  // slot's null pointer does nothing. dwType is used directly as the index and must lie within the
  // table.
  void Give(DWORD dwType, const WCHAR* pszName) {
    auto* pFunction = new CDeviceFunction(dwType);
    // The second text is null on purpose: FunctionLookupsAndTheirCodes expects it to read back as
    // an empty driver name.
    pFunction->Init(pszName, nullptr, u"127.0.0.1");
    delete this->m_pFunctions[dwType];
    this->m_pFunctions[dwType] = pFunction;
  }
  // Fills the texts and sets both flags, so that after Clear a test can tell which of them were
  // reset and which were kept.
  void SetIdentity() {
    this->m_wsModelName = u"Corvo Z 100";
    this->m_wsSerialNumber = u"SER123";
    this->m_wsContainerID = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    this->m_bNeedsUpdate = true;
    this->m_bDriverMissing = true;
  }
};

class UsbDevice : public TestDevice<IUSBDevice> {
 public:
  DWORD GetConnectionType() override { return kConnectionUSB; }
  const std::u16string& GetDevNodeInstanceID() override { return m_wsId; }
  // The getters return references, so the empty values have to be members that live as long as the
  // device.
  const std::vector<std::u16string>& GetBadDevNodeInstanceIDList() override { return m_bad; }

 private:
  std::u16string m_wsId;
  std::vector<std::u16string> m_bad;
};

// The four text getters share one empty string, and the setters accept everything and keep
// nothing. The tests use this class for its interface alone.
class NetworkDevice : public TestDevice<INetworkDevice> {
 public:
  DWORD GetConnectionType() override { return kConnectionNetwork; }
  const std::u16string& GetIPAddress() override { return m_ws; }
  const std::u16string& GetHostName() override { return m_ws; }
  const std::u16string& GetGUID() override { return m_ws; }
  const std::u16string& GetMAC() override { return m_ws; }
  DWORD GetNetworkType() override { return 0; }
  HRESULT SetIPAddress(const std::u16string&) override { return S_OK; }
  HRESULT SetHostName(const std::u16string&) override { return S_OK; }
  void SetMulticastEnabled(bool) override {}
  HRESULT UpdateDeviceInfo(std::u16string) override { return S_OK; }
  bool GetMulticastEnabled() override { return false; }
  void SetDefaultToSearchByIP(bool) override {}
  bool GetDefaultToSearchByIP() override { return false; }
  void SetDiscovered(bool) override {}
  bool IsDiscovered() override { return true; }
  bool IsWsdInstall() override { return false; }
  bool CheckWSDPrinterOnline() override { return false; }
  DWORD GetWSDOnlineState() override { return 0xFFFFFFFF; }

 private:
  std::u16string m_ws;
};

TEST(DeviceTest, FunctionLookupsAndTheirCodes) {
  UsbDevice empty;
  UsbDevice print;
  print.Give(kFunctionPrint, u"Office Printer");
  UsbDevice rest;
  rest.Give(kFunctionRest, u"Corvo Z 100");

  // Types without a table entry, the largest DWORD among them, must be answered with false and not
  // used to read past the table.
  for (DWORD dwType : {0u, 12u, 0xFFFFFFFFu}) EXPECT_FALSE(print.HasFunction(dwType)) << dwType;
  EXPECT_TRUE(print.HasFunction(kFunctionPrint));

  IDeviceFunction* pFunction = nullptr;
  // A device that has some function answers "function missing" for another type, even for one
  // outside the table. The device without any function below answers ZU_E_DM_NO_FUNCTION instead.
  EXPECT_EQ(print.GetFunction(12, &pFunction), ZU_E_DM_FUNCTION_MISSING);
  EXPECT_EQ(print.GetFunction(kFunctionFax, &pFunction), ZU_E_DM_FUNCTION_MISSING);
  // The failed lookups left the caller's pointer as it was.
  EXPECT_EQ(pFunction, nullptr);
  EXPECT_EQ(empty.GetFunction(kFunctionPrint, &pFunction), ZU_E_DM_NO_FUNCTION);
  EXPECT_EQ(print.GetFunction(kFunctionPrint, nullptr), ZU_E_DM_INVALID_ARG);
  ASSERT_EQ(print.GetFunction(kFunctionPrint, &pFunction), S_OK);
  EXPECT_EQ(pFunction->GetFunctionType(), kFunctionPrint);
  EXPECT_EQ(pFunction->GetFriendlyName(), u"Office Printer");
  EXPECT_EQ(pFunction->GetDriverName(), u"") << "a null text reads as empty";
  EXPECT_EQ(pFunction->GetAddress(), u"127.0.0.1");
  // Empties the texts but leaves the object in the table, so the pointer can still be used on the
  // next line.
  pFunction->Reset();
  EXPECT_EQ(pFunction->GetFriendlyName(), u"");

  // One match in the list is enough. As {3, 2} gives false below, it must be the 1 that matches
  // here. An empty list never matches.
  EXPECT_TRUE(rest.HasAnyFunction({3, 1}));
  EXPECT_FALSE(rest.HasAnyFunction({3, 2}));
  EXPECT_FALSE(rest.HasAnyFunction({}));
}

TEST(DeviceTest, InterfaceViewsByKind) {
  UsbDevice usb;
  NetworkDevice net;
  IBluetoothDevice* pBluetooth = nullptr;
  INetworkDevice* pNet = nullptr;
  IUSBDevice* pUsb = nullptr;
  EXPECT_EQ(usb.GetBluetoothDevice(&pBluetooth), ZU_E_DM_NO_INTERFACE);
  EXPECT_EQ(net.GetBluetoothDevice(&pBluetooth), ZU_E_DM_NO_INTERFACE);
  // The pointer is checked before the kind of device: a USB device has no Bluetooth view, yet null
  // gives "invalid argument" and not "no interface".
  EXPECT_EQ(usb.GetBluetoothDevice(nullptr), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(usb.GetNetworkDevice(&pNet), ZU_E_DM_NO_INTERFACE);
  EXPECT_EQ(net.GetUSBDevice(&pUsb), ZU_E_DM_NO_INTERFACE);
  EXPECT_EQ(net.GetUSBDevice(nullptr), ZU_E_DM_INVALID_ARG);
  ASSERT_EQ(net.GetNetworkDevice(&pNet), S_OK);
  EXPECT_EQ(pNet, static_cast<INetworkDevice*>(&net));
  ASSERT_EQ(usb.GetUSBDevice(&pUsb), S_OK);
  EXPECT_EQ(pUsb, static_cast<IUSBDevice*>(&usb));
  // The owner turns the handed-out interface back into the device object.
  IDevice* pDevice = pUsb;
  // The conversion has to be dynamic because it starts from the IDevice part and must arrive at
  // the CDevice part of the same object.
  EXPECT_EQ(dynamic_cast<CDevice*>(pDevice), static_cast<CDevice*>(&usb));
}

TEST(DeviceTest, ClearKeepsTheSecureAndDriverFlags) {
  UsbDevice device;
  device.SetIdentity();
  device.Give(kFunctionFax, u"Fax");
  // Set through its setter, since SetIdentity leaves it alone. Clear must keep it together with
  // the missing driver flag, while the update flag is reset.
  device.SetSecure(true);
  device.Clear();
  EXPECT_TRUE(device.GetSecure());
  EXPECT_TRUE(device.NeedsDriver());
  EXPECT_FALSE(device.NeedsUpdate());
  EXPECT_EQ(device.GetModelName(), u"");
  EXPECT_EQ(device.GetSerialNumber(), u"");
  EXPECT_EQ(device.GetContainerID(), u"");
  IDeviceFunction* pFunction = nullptr;
  // "No function" and not "function missing" shows that the whole table was emptied and not just
  // this slot.
  EXPECT_EQ(device.GetFunction(kFunctionFax, &pFunction), ZU_E_DM_NO_FUNCTION);
  device.SetSecure(false);
  EXPECT_FALSE(device.GetSecure());
}

}  // namespace
}  // namespace ZuDeviceManager
