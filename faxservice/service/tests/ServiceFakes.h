#pragma once
// What the service tests share: a network device whose identity, functions and MAC a test sets, and a log of
// the steps the recording members write.
#include <map>
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "platform/base/Utf.h"

namespace ZuDeviceModel::testing {

inline std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

class CFakeDevice : public ZuDeviceManager::INetworkDevice {
 public:
  std::u16string model = u"Model Z 100";
  std::u16string serial = u"CN12345";
  std::u16string mac;
  std::u16string address = u"127.0.0.1";
  bool bNetwork = true;
  std::map<DWORD, ZuDeviceManager::CDeviceFunction*> functions;
  std::vector<std::vector<DWORD>> anyAsked;

  ~CFakeDevice() override {
    for (auto& f : functions) delete f.second;
  }
  void AddFunction(DWORD type, const char16_t* name) {
    auto* p = new ZuDeviceManager::CDeviceFunction(type);
    p->Init(name, u"", u"");
    functions[type] = p;
  }

  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  bool HasFunction(DWORD type) override { return functions.count(type) != 0; }
  bool HasAnyFunction(const std::vector<DWORD>& types) override {
    anyAsked.push_back(types);
    for (DWORD t : types)
      if (functions.count(t)) return true;
    return false;
  }
  bool NeedsUpdate() override { return false; }
  bool NeedsDriver() override { return false; }
  const std::u16string& GetModelName() override { return model; }
  const std::u16string& GetSerialNumber() override { return serial; }
  const std::u16string& GetContainerID() override { return m_empty; }
  DWORD GetConnectionType() override { return 2; }
  HRESULT GetBluetoothDevice(ZuDeviceManager::IBluetoothDevice**) override { return E_NOINTERFACE; }
  HRESULT GetNetworkDevice(ZuDeviceManager::INetworkDevice** pp) override {
    *pp = bNetwork ? this : nullptr;
    return bNetwork ? S_OK : static_cast<HRESULT>(0x83E8FAF9);
  }
  HRESULT GetUSBDevice(ZuDeviceManager::IUSBDevice** pp) override {
    *pp = nullptr;
    return static_cast<HRESULT>(0x83E8FAF9);
  }
  HRESULT GetFunction(DWORD type, ZuDeviceManager::IDeviceFunction** pp) override {
    auto it = functions.find(type);
    *pp = it == functions.end() ? nullptr : it->second;
    return *pp ? S_OK : static_cast<HRESULT>(0x83E8FAF8);
  }
  HRESULT Refresh(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Install(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Uninstall(ZuUtils::IProgress*, bool) override { return S_OK; }
  bool GetSecure() override { return false; }
  void SetSecure(bool) override {}
  bool IsWSDDevice() override { return false; }
  const std::u16string& GetIPAddress() override { return address; }
  const std::u16string& GetHostName() override { return m_empty; }
  const std::u16string& GetGUID() override { return m_empty; }
  const std::u16string& GetMAC() override { return mac; }
  DWORD GetNetworkType() override { return 1; }
  HRESULT SetIPAddress(const std::u16string&) override { return S_OK; }
  HRESULT SetHostName(const std::u16string&) override { return S_OK; }
  void SetMulticastEnabled(bool) override {}
  HRESULT UpdateDeviceInfo(std::u16string) override { return S_OK; }
  bool GetMulticastEnabled() override { return false; }
  void SetDefaultToSearchByIP(bool) override {}
  bool GetDefaultToSearchByIP() override { return true; }
  void SetDiscovered(bool) override {}
  bool IsDiscovered() override { return true; }
  bool IsWsdInstall() override { return false; }
  bool CheckWSDPrinterOnline() override { return true; }
  DWORD GetWSDOnlineState() override { return 1; }

 private:
  std::u16string m_empty;
};

}  // namespace ZuDeviceModel::testing
