/*
 * Declares abstract interfaces and constants, with no code of its own. A caller holds an IDevice,
 * asks it for its connection type and functions, and gets the network, USB or Bluetooth view
 * through an out parameter and an HRESULT. The network view is itself an IDevice, so the general
 * questions can be put to it as well.
 */
#pragma once
// The device objects of the device manager as the connections see them: a device with its functions and, for a
// network device, its address. The device manager implements them; the connections only call them.
#include <string>
#include <vector>

#include "foundation/utils/Progress.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

// Function types (the index into a device's function table).
constexpr DWORD kFunctionRest = 1;
constexpr DWORD kFunctionFax = 2;
constexpr DWORD kFunctionScan = 3;
constexpr DWORD kFunctionPrint = 4;

// Connection types.
constexpr DWORD kConnectionUSB = 1;
// USB and network have the same numbers here as kConnectionTypeUSB and kConnectionTypeNetwork of
// the connections, so keep both sets in step.
constexpr DWORD kConnectionNetwork = 2;
constexpr DWORD kConnectionTestStub = 4;

// Codes of the device objects.
constexpr HRESULT kDeviceError_NullReceiver = static_cast<HRESULT>(0x83E8FAF7);
constexpr HRESULT kDeviceError_NoSuchFunction = static_cast<HRESULT>(0x83E8FAF8);
constexpr HRESULT kDeviceError_WrongKind = static_cast<HRESULT>(0x83E8FAF9);
// CIOCommon::MapDeviceManagerError matches this code by its literal value and turns it into
// IOError_NotAvailable; a change here must be made there too. The other three codes fall to its
// default, IOError_Fail.
constexpr HRESULT kDeviceError_NoFunctions = static_cast<HRESULT>(0x83E8FAFB);

// Unlike the device interfaces, this one has a public virtual destructor, so an object can be
// deleted through it.
class IDeviceFunction {
 public:
  virtual DWORD GetFunctionType() = 0;
  virtual const std::u16string& GetFriendlyName() = 0;
  virtual const std::u16string& GetDriverName() = 0;
  virtual const std::u16string& GetAddress() = 0;
  virtual ~IDeviceFunction() = default;
  virtual void Init(LPCWSTR pszFriendlyName, LPCWSTR pszDriverName, LPCWSTR pszAddress) = 0;
  virtual void Reset() = 0;
};

// Declarations are enough here, since IDevice names these types only as pointers; a caller that
// uses the Bluetooth or USB view needs its full definition.
class IBluetoothDevice;
class INetworkDevice;
class IUSBDevice;

class IDevice {
 public:
  virtual bool IsInstalled() = 0;
  virtual bool IsOnline() = 0;
  virtual bool HasFunction(DWORD dwType) = 0;
  virtual bool HasAnyFunction(const std::vector<DWORD>& types) = 0;
  virtual bool NeedsUpdate() = 0;
  virtual bool NeedsDriver() = 0;
  // The names come back as references to strings held elsewhere, so copy one that must outlive the
  // device or a later change to it.
  virtual const std::u16string& GetModelName() = 0;
  virtual const std::u16string& GetSerialNumber() = 0;
  virtual const std::u16string& GetContainerID() = 0;
  virtual DWORD GetConnectionType() = 0;
  virtual HRESULT GetBluetoothDevice(IBluetoothDevice** ppDevice) = 0;
  virtual HRESULT GetNetworkDevice(INetworkDevice** ppDevice) = 0;
  virtual HRESULT GetUSBDevice(IUSBDevice** ppDevice) = 0;
  // Takes one of the kFunction numbers, not a connection type; the two sets overlap in value, and
  // both are plain DWORDs that the compiler cannot tell apart.
  virtual HRESULT GetFunction(DWORD dwType, IDeviceFunction** ppFunction) = 0;
  virtual HRESULT Refresh(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Install(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) = 0;
  virtual bool GetSecure() = 0;
  virtual void SetSecure(bool bSecure) = 0;
  virtual bool IsWSDDevice() = 0;

 protected:
  // Protected and not virtual: deleting a device through this interface does not compile, so its
  // lifetime stays with whoever made the concrete object.
  ~IDevice() = default;
};

class INetworkDevice : public IDevice {
 public:
  virtual const std::u16string& GetIPAddress() = 0;
  virtual const std::u16string& GetHostName() = 0;
  virtual const std::u16string& GetGUID() = 0;
  virtual const std::u16string& GetMAC() = 0;
  virtual DWORD GetNetworkType() = 0;
  virtual HRESULT SetIPAddress(const std::u16string& wsAddress) = 0;
  virtual HRESULT SetHostName(const std::u16string& wsHostName) = 0;
  virtual void SetMulticastEnabled(bool bEnabled) = 0;
  // Takes its string by value, unlike the two setters above; an override must repeat that
  // signature exactly.
  virtual HRESULT UpdateDeviceInfo(std::u16string wsUuid) = 0;
  virtual bool GetMulticastEnabled() = 0;
  virtual void SetDefaultToSearchByIP(bool bByIP) = 0;
  virtual bool GetDefaultToSearchByIP() = 0;
  virtual void SetDiscovered(bool bDiscovered) = 0;
  virtual bool IsDiscovered() = 0;
  virtual bool IsWsdInstall() = 0;
  virtual bool CheckWSDPrinterOnline() = 0;
  virtual DWORD GetWSDOnlineState() = 0;

 protected:
  // Closes the same door for the network view: a pointer from GetNetworkDevice cannot be deleted
  // by its receiver.
  ~INetworkDevice() = default;
};

}  // namespace ZuDeviceManager
