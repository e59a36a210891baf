/*
 * Declares the interface that callers program against and the class that implements it. A caller
 * gets an IDeviceManager from OpenDeviceManager, asks it for devices or collections, gives these
 * back to the same manager and finally calls CloseDeviceManager. Devices go back through
 * CloseDevice, collections through the destroy method for the set that holds them. The manager has
 * no lock of its own, so callers that share one between threads must serialize their calls.
 */
#pragma once
// The device manager: lists the installed devices, opens one by identifier or by a function's friendly name, and
// owns every device and collection it hands out until the caller gives it back.
#include <functional>
#include <set>
#include <string>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

namespace ZuDeviceManager {

// The result pointers are raw and stay owned by the manager: callers must not delete them, and
// must not use them after giving them back or after the manager is closed.
class IDeviceManager {
 public:
  virtual DWORD GetVersion() = 0;
  virtual HRESULT GetInstalledDevices(DWORD dwKinds, IDevices** ppDevices, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DestroyDevices(IDevices* pDevices) = 0;
  virtual HRESULT DestroyDevices_Unfiltered(IDevices* pDevices) = 0;
  // The two OpenDevice overloads both start with a string and a DWORD, but the meaning differs:
  // here a friendly name and a function type, in the other an identifier and a connection type.
  // The extra bool alone decides which is called, so dropping it compiles and searches by friendly
  // name.
  virtual HRESULT OpenDevice(const WCHAR* pszFriendlyName, DWORD dwFunctionType, IDevice** ppDevice,
                             ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT OpenDevice(const WCHAR* pszIdentifier, DWORD dwConnectionType, IDevice** ppDevice,
                             ZuUtils::IProgress* pProgress, bool bOnlineOnly) = 0;
  virtual HRESULT CloseDevice(IDevice* pDevice) = 0;
  virtual HRESULT FindNetworkDevice(const WCHAR* pszText, IDevice** ppDevice, IDeviceDiscoveryCallback* pCallback,
                                    bool bById) = 0;
  virtual HRESULT FindTQScanNetworkDevice(const WCHAR* pszScannerInstanceId, IDevice** ppDevice,
                                          IDeviceDiscoveryCallback* pCallback) = 0;
  virtual HRESULT InitNetworkDeviceManually(const WCHAR* pszIPAddress, const WCHAR* pszModelName,
                                            const WCHAR* pszSerialNumber, IDevice** ppDevice) = 0;
  virtual HRESULT FindNetworkDevices(IDevices** ppFound, IDevices** ppAll, IDeviceDiscoveryCallback* pCallback) = 0;
  virtual HRESULT FindNetworkDevices(IDevices** ppFound, IDeviceDiscoveryCallback* pCallback) = 0;
  virtual HRESULT GetDeviceModelName(const WCHAR* pszFriendlyName, DWORD dwFunctionType,
                                     std::u16string& wsModelName) = 0;
  virtual HRESULT RefreshDeviceNodes(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetFriendlyNameFromSerialNumber(std::u16string wsSerialNumber, DWORD dwConnectionType,
                                                  DWORD dwFunctionType, std::u16string& wsFriendlyName) = 0;
  // Virtual because CloseDeviceManager and DestroyOpenDeviceManagers delete managers through this
  // interface.
  virtual ~IDeviceManager() = default;
};

class CDeviceManager : public IDeviceManager {
 public:
  CDeviceManager() = default;
  // Not copyable: a copy would hold the same raw pointers, and both destructors would delete them.
  CDeviceManager(const CDeviceManager&) = delete;
  CDeviceManager& operator=(const CDeviceManager&) = delete;
  // Destroys the collections; devices still open are logged and destroyed too.
  ~CDeviceManager() override;

  DWORD GetVersion() override { return 1; }
  HRESULT GetInstalledDevices(DWORD dwKinds, IDevices** ppDevices, ZuUtils::IProgress* pProgress) override;
  HRESULT DestroyDevices(IDevices* pDevices) override;
  HRESULT DestroyDevices_Unfiltered(IDevices* pDevices) override;
  HRESULT OpenDevice(const WCHAR* pszFriendlyName, DWORD dwFunctionType, IDevice** ppDevice,
                     ZuUtils::IProgress* pProgress) override;
  HRESULT OpenDevice(const WCHAR* pszIdentifier, DWORD dwConnectionType, IDevice** ppDevice,
                     ZuUtils::IProgress* pProgress, bool bOnlineOnly) override;
  HRESULT CloseDevice(IDevice* pDevice) override;
  // The searches (DeviceSearch.cpp) record what they find like opened devices and collections.
  HRESULT FindNetworkDevice(const WCHAR* pszText, IDevice** ppDevice, IDeviceDiscoveryCallback* pCallback,
                            bool bById) override;
  HRESULT FindTQScanNetworkDevice(const WCHAR* pszScannerInstanceId, IDevice** ppDevice,
                                  IDeviceDiscoveryCallback* pCallback) override;
  HRESULT InitNetworkDeviceManually(const WCHAR* pszIPAddress, const WCHAR* pszModelName,
                                    const WCHAR* pszSerialNumber, IDevice** ppDevice) override;
  HRESULT FindNetworkDevices(IDevices** ppFound, IDevices** ppAll, IDeviceDiscoveryCallback* pCallback) override;
  HRESULT FindNetworkDevices(IDevices** ppFound, IDeviceDiscoveryCallback* pCallback) override;
  HRESULT GetDeviceModelName(const WCHAR* pszFriendlyName, DWORD dwFunctionType,
                             std::u16string& wsModelName) override;
  HRESULT RefreshDeviceNodes(ZuUtils::IProgress* pProgress) override;
  HRESULT GetFriendlyNameFromSerialNumber(std::u16string wsSerialNumber, DWORD dwConnectionType,
                                          DWORD dwFunctionType, std::u16string& wsFriendlyName) override;

  // Counts single devices that are still recorded; devices inside a collection are not included.
  size_t GetOpenDeviceCount() const { return m_DeviceObjects.size(); }

 private:
  // Detaches the first installed device of the kinds that matches and records it.
  HRESULT OpenFirstDevice(DWORD dwKinds, ZuUtils::IProgress* pProgress, const std::function<bool(IDevice*)>& matches,
                          IDevice** ppDevice);
  // Stores an opened device and writes it to ppDevice; it owns the device from the call on, even
  // when it fails.
  HRESULT Record(IDevice* pDevice, IDevice** ppDevice);

  // A device is in this set from Record until CloseDevice or the destructor. Membership is the
  // proof of ownership, so a pointer must be erased whenever its object is deleted.
  std::set<IDevice*> m_DeviceObjects;
  // Filled by GetInstalledDevices and emptied by DestroyDevices.
  std::set<IDevices*> m_DeviceCollections;
  // Kept apart from m_DeviceCollections, so each collection must be returned through the method
  // for its own set.
  std::set<IDevices*> m_DeviceCollections_Unfiltered;
};

// Creates a manager and records it among the open managers; the last TermDeviceManagerLib destroys those left.
HRESULT OpenDeviceManager(IDeviceManager** ppManager);
// Refuses a manager that is not among the open ones, and fails once the library is no longer
// initialized; by then the manager has already been destroyed.
HRESULT CloseDeviceManager(IDeviceManager* pManager);

// Destroys every open manager (the library's last use ends).
void DestroyOpenDeviceManagers();

}  // namespace ZuDeviceManager
