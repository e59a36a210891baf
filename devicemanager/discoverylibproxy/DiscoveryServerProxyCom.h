#pragma once
// The COM discovery server behind IDiscoveryServer: searches go to the server's interface, fetched from the
// global interface table on every call, and the server's events reach the registered clients through an event
// sink connected at construction.
#include <set>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "devicemanager/discoverylibproxy/DiscoveryServerCom.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuDiscoveryProxyCom {

class CDiscoveredDeviceProxyCom : public ZuDiscovery::CDiscoveredDevice {
 public:
  // Copies the record's values; a null BSTR gives an empty text.
  explicit CDiscoveredDeviceProxyCom(const BYTE* pRecord);
  // The record's eighth text; the device manager does not read it.
  virtual const WCHAR* GetExtraText() { return m_wsExtra.c_str(); }

 private:
  std::u16string m_wsExtra;
};

class CDiscoveryServerProxyCom : public ZuDiscovery::IDiscoveryServer {
 public:
  // pCookie points at the library's cookie, so every call reaches the interface registered at that time.
  explicit CDiscoveryServerProxyCom(const DWORD* pCookie);
  CDiscoveryServerProxyCom(const CDiscoveryServerProxyCom&) = delete;
  CDiscoveryServerProxyCom& operator=(const CDiscoveryServerProxyCom&) = delete;
  ~CDiscoveryServerProxyCom() override;

  DWORD RegisterClient(ZuDiscovery::IDiscoveryClient* pClient) override;
  DWORD UnregisterClient(ZuDiscovery::IDiscoveryClient* pClient) override;
  DWORD SearchById(const WCHAR* pszIdentifier, DWORD dwReserved) override;
  DWORD SearchByAddress(const WCHAR* pszAddress, DWORD dwReserved) override;
  DWORD SearchByType(const WCHAR* pszType, DWORD dwReserved) override;

  bool IsConnected() const { return m_Sink.IsConnected(); }

  // The event handlers.
  void Proxy_Add(const BYTE* pRecord);
  void Proxy_Remove(const BYTE* pRecord);
  void Proxy_SearchComplete();
  void Proxy_SearchFailed(UINT uResult);
  bool Proxy_SearchProgress(BYTE bPercent);

 private:
  enum class Method { ById, ByAddress, ByType };
  HRESULT Dispatch(DISPID dispid, DISPPARAMS* pParams, VARIANT* pResult);
  IDiscoveryServerCom* GetInterface(HRESULT& hr);
  DWORD Search(Method method, const WCHAR* pszText);
  // Calls each registered client under the lock; a client that throws is logged and the next one called.
  template <typename Call>
  void ForEachClient(const char16_t* pszWhat, Call call);

  zu::com::CDispEventSink m_Sink;
  const DWORD* m_pCookie;
  std::set<ZuDiscovery::IDiscoveryClient*> m_Clients;
  CRITICAL_SECTION m_Lock;
};

}  // namespace ZuDiscoveryProxyCom
