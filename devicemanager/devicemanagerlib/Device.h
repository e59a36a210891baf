#pragma once
// Devices and their functions as the device manager hands them out: the interfaces every device and function
// object answers, and CDevice, the common base of the concrete devices.
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceManager {

// Function types: the index into a device's table of functions.
constexpr DWORD kFunctionRest = 1;
constexpr DWORD kFunctionFax = 2;
constexpr DWORD kFunctionScan = 3;
constexpr DWORD kFunctionPrint = 4;
constexpr DWORD kFunctionMassStorage = 5;
constexpr DWORD kFunctionWinUsb = 7;
constexpr DWORD kFunctionRestWinUsb = 8;
constexpr DWORD kFunctionFwUpdateRestWinUsb = 9;
constexpr DWORD kFunctionWinUsbSecond = 10;
constexpr DWORD kFunctionLaserFax = 11;
constexpr DWORD kFunctionSlots = 12;

// Connection types (GetConnectionType); 4 names the connection factory's test stub and no device answers it.
constexpr DWORD kConnectionUSB = 1;
constexpr DWORD kConnectionNetwork = 2;
constexpr DWORD kConnectionTestStub = 4;

class INetworkDevice;
class IUSBDevice;

// A device kind that no device is.
class IBluetoothDevice {
 public:
  virtual ~IBluetoothDevice() = default;
};

class IDeviceFunction {
 public:
  virtual DWORD GetFunctionType() = 0;
  virtual const std::u16string& GetFriendlyName() = 0;
  virtual const std::u16string& GetDriverName() = 0;
  virtual const std::u16string& GetAddress() = 0;
  virtual ~IDeviceFunction() = default;
  // Null texts are read as empty.
  virtual void Init(const WCHAR* pszFriendlyName, const WCHAR* pszDriverName, const WCHAR* pszAddress) = 0;
  virtual void Reset() = 0;
};

class IDevice {
 public:
  virtual bool IsInstalled() = 0;
  virtual bool IsOnline() = 0;
  virtual bool HasFunction(DWORD dwType) = 0;
  virtual bool HasAnyFunction(const std::vector<DWORD>& types) = 0;
  virtual bool NeedsUpdate() = 0;
  virtual bool NeedsDriver() = 0;
  virtual const std::u16string& GetModelName() = 0;
  virtual const std::u16string& GetSerialNumber() = 0;
  virtual const std::u16string& GetContainerID() = 0;
  virtual DWORD GetConnectionType() = 0;
  virtual HRESULT GetBluetoothDevice(IBluetoothDevice** ppDevice) = 0;
  virtual HRESULT GetNetworkDevice(INetworkDevice** ppDevice) = 0;
  virtual HRESULT GetUSBDevice(IUSBDevice** ppDevice) = 0;
  virtual HRESULT GetFunction(DWORD dwType, IDeviceFunction** ppFunction) = 0;
  virtual HRESULT Refresh(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Install(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) = 0;
  virtual bool GetSecure() = 0;
  virtual void SetSecure(bool bSecure) = 0;
  virtual bool IsWSDDevice() = 0;

 protected:
  virtual ~IDevice() = default;
};

class INetworkDevice : public IDevice {
 public:
  virtual const std::u16string& GetIPAddress() = 0;
  virtual const std::u16string& GetHostName() = 0;
  virtual const std::u16string& GetGUID() = 0;
  virtual const std::u16string& GetMAC() = 0;
  // 0 unknown, 1 wired, 2 wireless.
  virtual DWORD GetNetworkType() = 0;
  virtual HRESULT SetIPAddress(const std::u16string& wsAddress) = 0;
  virtual HRESULT SetHostName(const std::u16string& wsHostName) = 0;
  virtual void SetMulticastEnabled(bool bEnabled) = 0;
  virtual HRESULT UpdateDeviceInfo(std::u16string wsUuid) = 0;
  virtual bool GetMulticastEnabled() = 0;
  virtual void SetDefaultToSearchByIP(bool bByIP) = 0;
  virtual bool GetDefaultToSearchByIP() = 0;
  virtual void SetDiscovered(bool bDiscovered) = 0;
  virtual bool IsDiscovered() = 0;
  virtual bool IsWsdInstall() = 0;
  virtual bool CheckWSDPrinterOnline() = 0;
  // 0xFFFFFFFF until a WSD online check found the device, then 1.
  virtual DWORD GetWSDOnlineState() = 0;
};

class IUSBDevice : public IDevice {
 public:
  virtual const std::u16string& GetDevNodeInstanceID() = 0;
  virtual const std::vector<std::u16string>& GetBadDevNodeInstanceIDList() = 0;
};

class IDevices {
 public:
  virtual DWORD GetCount() = 0;
  virtual IDevice* GetDevice(DWORD dwIndex) = 0;
  virtual ~IDevices() = default;
  virtual HRESULT GetInstalledDevices(ZuUtils::IProgress* pProgress) = 0;
  virtual void Clear() = 0;
  virtual HRESULT DetachDevice(DWORD dwIndex, IDevice** ppDevice) = 0;
};

class IDeviceDiscoveryCallback {
 public:
  virtual void OnAddDevice(INetworkDevice* pDevice) = 0;
  virtual void OnRemoveDevice(INetworkDevice* pDevice) = 0;
  virtual void OnSearchComplete() = 0;
  virtual void OnSearchFailed(HRESULT hr) = 0;
  // False asks the search to stop.
  virtual bool OnSearchProgress(double dPercent, DWORD dwMessageId, ...) = 0;

 protected:
  virtual ~IDeviceDiscoveryCallback() = default;
};

// The common base of every device: identity, flags and the table of functions it owns.
class CDevice {
 public:
  CDevice() = default;
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  virtual HRESULT Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool bOnlineOnly) = 0;
  // Empties the identity, clears the needs-update flag and releases the functions; secure and driver-missing
  // stay.
  virtual void Clear();
  virtual void ReleaseFunctions();
  virtual bool HasAnyFunctionInternal() const;

 protected:
  std::u16string m_wsModelName;
  std::u16string m_wsSerialNumber;
  std::u16string m_wsContainerID;
  IDeviceFunction* m_pFunctions[kFunctionSlots] = {};
  bool m_bNeedsUpdate = false;
  bool m_bSecure = false;
  bool m_bDriverMissing = false;
};

}  // namespace ZuDeviceManager
