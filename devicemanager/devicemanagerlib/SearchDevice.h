#pragma once
// The search of the network device behind a MAC address: a thread runs a search for every device and the first
// device reporting that MAC address hands its IP address to the caller, who resumes at once while the thread goes
// on to the end of the search.
//
// Caller and thread share the search object, counted, under its lock: only the first match is written, and the
// caller's string is let go before FindDevice returns, so that a later match writes nothing.
#include <string>

#include "devicemanager/devicemanagerlib/Device.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuDeviceManager {

class CSearchDevice : public IDeviceDiscoveryCallback {
 public:
  // pResult receives the address of the first matching device; borrowed until FindDevice lets it go.
  explicit CSearchDevice(std::u16string* pResult);
  CSearchDevice(const CSearchDevice&) = delete;
  CSearchDevice& operator=(const CSearchDevice&) = delete;

  void OnAddDevice(INetworkDevice* pDevice) override;
  void OnRemoveDevice(INetworkDevice*) override {}
  void OnSearchComplete() override {}
  void OnSearchFailed(HRESULT) override {}
  bool OnSearchProgress(double, DWORD, ...) override { return true; }
  ~CSearchDevice() override;
  virtual bool Matches(INetworkDevice* pDevice) = 0;

  // Runs the search by MAC address; returns with the address of the first matching device, or with an empty
  // address once the search has ended.
  static void FindDevice(const std::u16string& wsMAC, std::u16string& wsAddress);
  // The thread routine: 0, or 87 without a search object.
  static unsigned WINAPI SearchThread(void* pArg);

  LONG AddRef();
  LONG Release();
  // Search threads not yet finished (the tests wait for them before the process ends).
  static LONG RunningSearchThreads();

 protected:
  // Lets the caller's string go and signals the search event: nothing is written after this.
  void Finish();

  std::u16string* m_pResult;
  HANDLE m_hSearchEvent = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION m_Lock;
  LONG m_lRefs = 1;
};

class CSearchDeviceByMAC : public CSearchDevice {
 public:
  CSearchDeviceByMAC(std::u16string* pResult, std::u16string wsMAC)
      : CSearchDevice(pResult), m_wsMAC(std::move(wsMAC)) {}
  ~CSearchDeviceByMAC() override = default;
  // The device's MAC address without its colons equals the text, case ignored.
  bool Matches(INetworkDevice* pDevice) override;

 private:
  std::u16string m_wsMAC;
};

}  // namespace ZuDeviceManager
