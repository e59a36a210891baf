/*
 * Plays a network device for tests, with no network or driver behind it. A test sets the public
 * fields and adds functions, and the code under test reads them through the INetworkDevice and
 * IDeviceFunction interfaces. SetSecure, SetIPAddress and SetDiscovered write the same fields, so
 * a test can look at them afterwards, while calls such as Install and SetHostName report success
 * and change nothing. The device owns its function objects and hands out plain pointers to them.
 */
#pragma once
// The one network device of the tests: functions with addresses and names, an identity (model, serial number,
// MAC, address), a refresh that can fail, the discovered and secure flags, and a log of the function lists asked.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

namespace ZuIOStack::fakes {

class CFakeFunction : public ZuDeviceManager::IDeviceFunction {
 public:
  CFakeFunction(DWORD dwType, std::u16string wsAddress, std::u16string wsName = {})
      : m_dwType(dwType), m_wsAddress(std::move(wsAddress)), m_wsName(std::move(wsName)) {}
  DWORD GetFunctionType() override { return m_dwType; }
  const std::u16string& GetFriendlyName() override { return m_wsName; }
  // The getter returns a reference, so the empty text has to be a member that lives as long as the
  // function object.
  const std::u16string& GetDriverName() override { return m_wsEmpty; }
  const std::u16string& GetAddress() override { return m_wsAddress; }
  // The middle argument is dropped, so GetDriverName stays empty after Init. A null name or
  // address is stored as an empty text, because a string cannot be assigned from a null pointer.
  void Init(LPCWSTR pszName, LPCWSTR, LPCWSTR pszAddress) override {
    m_wsName = pszName ? pszName : u"";
    m_wsAddress = pszAddress ? pszAddress : u"";
  }
  // The function type stays, so the object still answers GetFunctionType as before.
  void Reset() override {
    m_wsName.clear();
    m_wsAddress.clear();
  }

 private:
  DWORD m_dwType;
  std::u16string m_wsAddress;
  std::u16string m_wsName;
  std::u16string m_wsEmpty;
};

class CFakeNetworkDevice : public ZuDeviceManager::INetworkDevice {
 public:
  // The key is the function type, so there is at most one function of a type.
  std::map<DWORD, std::unique_ptr<CFakeFunction>> functions;
  bool secure = false;
  bool discovered = true;
  bool network = true;
  bool defaultToSearchByIP = false;
  HRESULT refreshResult = 0;
  int refreshes = 0;
  std::u16string model;
  std::u16string serial;
  std::u16string mac;
  std::u16string ipAddress;
  std::u16string empty;
  // The type lists of HasAnyFunction, in the order asked.
  std::vector<std::vector<DWORD>> anyAsked;

  void AddFunction(DWORD dwType, std::u16string wsAddress, std::u16string wsName = {}) {
    // Adding a type a second time destroys the earlier function object, and a pointer that
    // GetFunction gave out for it is then no longer valid.
    functions[dwType] = std::make_unique<CFakeFunction>(dwType, std::move(wsAddress), std::move(wsName));
  }

  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  bool HasFunction(DWORD t) override { return functions.count(t) != 0; }
  bool HasAnyFunction(const std::vector<DWORD>& types) override {
    // The list is logged before the search, so questions answered with false are in the log too.
    anyAsked.push_back(types);
    for (DWORD t : types)
      if (HasFunction(t)) return true;
    return false;
  }
  bool NeedsUpdate() override { return false; }
  bool NeedsDriver() override { return false; }
  const std::u16string& GetModelName() override { return model; }
  const std::u16string& GetSerialNumber() override { return serial; }
  const std::u16string& GetContainerID() override { return empty; }
  DWORD GetConnectionType() override { return ZuDeviceManager::kConnectionNetwork; }
  HRESULT GetBluetoothDevice(ZuDeviceManager::IBluetoothDevice**) override { return ZuDeviceManager::ZU_E_DM_NO_INTERFACE; }
  // With network set to false the device answers as one without a network side: *pp is null and
  // the result is ZU_E_DM_NO_INTERFACE.
  HRESULT GetNetworkDevice(ZuDeviceManager::INetworkDevice** pp) override {
    if (!pp) return ZuDeviceManager::ZU_E_DM_INVALID_ARG;
    *pp = network ? this : nullptr;
    if (!network) return ZuDeviceManager::ZU_E_DM_NO_INTERFACE;
    return 0;
  }
  HRESULT GetUSBDevice(ZuDeviceManager::IUSBDevice** pp) override {
    if (pp) *pp = nullptr;
    return ZuDeviceManager::ZU_E_DM_NO_INTERFACE;
  }
  HRESULT GetFunction(DWORD t, ZuDeviceManager::IDeviceFunction** pp) override {
    if (!pp) return ZuDeviceManager::ZU_E_DM_INVALID_ARG;
    // The two failures differ: a device with no functions at all gives ZU_E_DM_NO_FUNCTION, while
    // one that has, say, type 1 and is asked for type 2 gives ZU_E_DM_FUNCTION_MISSING. On success
    // the device keeps ownership of the function.
    auto it = functions.find(t);
    *pp = nullptr;
    if (it == functions.end())
      return functions.empty() ? ZuDeviceManager::ZU_E_DM_NO_FUNCTION : ZuDeviceManager::ZU_E_DM_FUNCTION_MISSING;
    *pp = it->second.get();
    return 0;
  }
  HRESULT Refresh(ZuUtils::IProgress*) override {
    // The call is counted whatever refreshResult says, so failed attempts can be counted as well.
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
  const std::u16string& GetMAC() override { return mac; }
  DWORD GetNetworkType() override { return 1; }
  HRESULT SetIPAddress(const std::u16string& ws) override {
    ipAddress = ws;
    return 0;
  }
  HRESULT SetHostName(const std::u16string&) override { return 0; }
  void SetMulticastEnabled(bool) override {}
  HRESULT UpdateDeviceInfo(std::u16string) override { return 0; }
  bool GetMulticastEnabled() override { return false; }
  // The call is dropped; a test that needs another answer sets the defaultToSearchByIP field.
  void SetDefaultToSearchByIP(bool) override {}
  bool GetDefaultToSearchByIP() override { return defaultToSearchByIP; }
  void SetDiscovered(bool b) override { discovered = b; }
  bool IsDiscovered() override { return discovered; }
  bool IsWsdInstall() override { return false; }
  bool CheckWSDPrinterOnline() override { return true; }
  DWORD GetWSDOnlineState() override { return 1; }
};

}  // namespace ZuIOStack::fakes
