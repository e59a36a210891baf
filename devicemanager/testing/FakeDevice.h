#pragma once
// A network device of the device manager for the connection tests: functions with addresses, a refresh that
// can fail, the discovered and secure flags.
#include <map>
#include <memory>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

namespace ZuIOStack::fakes {

class CFakeFunction : public ZuDeviceManager::IDeviceFunction {
 public:
  CFakeFunction(DWORD dwType, std::u16string wsAddress) : m_dwType(dwType), m_wsAddress(std::move(wsAddress)) {}
  DWORD GetFunctionType() override { return m_dwType; }
  const std::u16string& GetFriendlyName() override { return m_wsEmpty; }
  const std::u16string& GetDriverName() override { return m_wsEmpty; }
  const std::u16string& GetAddress() override { return m_wsAddress; }
  void Init(LPCWSTR, LPCWSTR, LPCWSTR pszAddress) override { m_wsAddress = pszAddress ? pszAddress : u""; }
  void Reset() override { m_wsAddress.clear(); }

 private:
  DWORD m_dwType;
  std::u16string m_wsAddress;
  std::u16string m_wsEmpty;
};

class CFakeNetworkDevice : public ZuDeviceManager::INetworkDevice {
 public:
  std::map<DWORD, std::unique_ptr<CFakeFunction>> functions;
  bool secure = false;
  bool discovered = true;
  bool network = true;
  HRESULT refreshResult = 0;
  int refreshes = 0;
  std::u16string ipAddress;
  std::u16string empty;

  void AddFunction(DWORD dwType, std::u16string wsAddress) {
    functions[dwType] = std::make_unique<CFakeFunction>(dwType, std::move(wsAddress));
  }

  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  bool HasFunction(DWORD t) override { return functions.count(t) != 0; }
  bool HasAnyFunction(const std::vector<DWORD>& types) override {
    for (DWORD t : types)
      if (HasFunction(t)) return true;
    return false;
  }
  bool NeedsUpdate() override { return false; }
  bool NeedsDriver() override { return false; }
  const std::u16string& GetModelName() override { return empty; }
  const std::u16string& GetSerialNumber() override { return empty; }
  const std::u16string& GetContainerID() override { return empty; }
  DWORD GetConnectionType() override { return ZuDeviceManager::kConnectionNetwork; }
  HRESULT GetBluetoothDevice(ZuDeviceManager::IBluetoothDevice**) override { return ZuDeviceManager::ZU_E_DM_NO_INTERFACE; }
  HRESULT GetNetworkDevice(ZuDeviceManager::INetworkDevice** pp) override {
    if (!pp) return ZuDeviceManager::ZU_E_DM_INVALID_ARG;
    if (!network) return ZuDeviceManager::ZU_E_DM_NO_INTERFACE;
    *pp = this;
    return 0;
  }
  HRESULT GetUSBDevice(ZuDeviceManager::IUSBDevice**) override { return ZuDeviceManager::ZU_E_DM_NO_INTERFACE; }
  HRESULT GetFunction(DWORD t, ZuDeviceManager::IDeviceFunction** pp) override {
    if (!pp) return ZuDeviceManager::ZU_E_DM_INVALID_ARG;
    auto it = functions.find(t);
    if (it == functions.end())
      return functions.empty() ? ZuDeviceManager::ZU_E_DM_NO_FUNCTION : ZuDeviceManager::ZU_E_DM_FUNCTION_MISSING;
    *pp = it->second.get();
    return 0;
  }
  HRESULT Refresh(ZuUtils::IProgress*) override {
    ++refreshes;
    return refreshResult;
  }
  HRESULT Install(ZuUtils::IProgress*) override { return 0; }
  HRESULT Uninstall(ZuUtils::IProgress*, bool) override { return 0; }
  bool GetSecure() override { return secure; }
  void SetSecure(bool b) override { secure = b; }
  bool IsWSDDevice() override { return false; }
  const std::u16string& GetIPAddress() override { return ipAddress; }
  const std::u16string& GetHostName() override { return empty; }
  const std::u16string& GetGUID() override { return empty; }
  const std::u16string& GetMAC() override { return empty; }
  DWORD GetNetworkType() override { return 1; }
  HRESULT SetIPAddress(const std::u16string& ws) override {
    ipAddress = ws;
    return 0;
  }
  HRESULT SetHostName(const std::u16string&) override { return 0; }
  void SetMulticastEnabled(bool) override {}
  HRESULT UpdateDeviceInfo(std::u16string) override { return 0; }
  bool GetMulticastEnabled() override { return false; }
  void SetDefaultToSearchByIP(bool) override {}
  bool GetDefaultToSearchByIP() override { return false; }
  void SetDiscovered(bool b) override { discovered = b; }
  bool IsDiscovered() override { return discovered; }
  bool IsWsdInstall() override { return false; }
  bool CheckWSDPrinterOnline() override { return true; }
  DWORD GetWSDOnlineState() override { return 1; }
};

}  // namespace ZuIOStack::fakes
