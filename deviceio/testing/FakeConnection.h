#pragma once
// A scripted connection for the tests of the connection's users: reads serve the scripted pieces (each at most
// the caller's buffer), writes collect the bytes, Open answers scripted results.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "deviceio/iocommon/IOCommon.h"
#include "platform/kernel/Time.h"

namespace ZuIOStack::fakes {

class CFakeConnection : public CIOCommon, public IDisposableImpl {
 public:
  explicit CFakeConnection(std::u16string wsAddress = u"127.0.0.1", std::u16string wsPort = u"80")
      : CIOCommon(0, 30000, 30000), m_wsAddress(std::move(wsAddress)), m_wsPort(std::move(wsPort)) {}

  // The bytes the device sends, in the pieces it sends them.
  std::deque<std::string> reads;
  // What a Read answers once the pieces are gone (the device is silent: a time-out).
  HRESULT hrWhenEmpty = IOError_Timeout;
  std::string written;
  // The most bytes one Write takes (a Write that runs out of time after part of the buffer); 0 takes none.
  DWORD writeLimit = 0xFFFFFFFF;
  int writes = 0;
  std::deque<HRESULT> openResults;
  std::vector<DWORD> openTicks;
  int closes = 0;
  int clones = 0;
  std::vector<DWORD> readTimeouts;  // the read time-out at each Read

  IDeviceConnection* Clone(bool) override {
    ++clones;
    auto* p = new CFakeConnection(m_wsAddress, m_wsPort);
    p->AddRef();
    m_pLastClone = p;
    return p;
  }
  CFakeConnection* LastClone() { return m_pLastClone; }
  // The address given to an Initialize, and whether one bound the connection to a device.
  std::u16string initializedWith;
  bool boundToDevice = false;
  HRESULT Initialize(LPCWSTR pszAddress, bool) override { return Initialize(pszAddress); }
  HRESULT Initialize(ZuDeviceManager::IDevice*, const std::vector<DWORD>&) override {
    boundToDevice = true;
    return 0;
  }
  HRESULT Initialize(LPCWSTR pszAddress) override {
    initializedWith = pszAddress ? pszAddress : u"";
    return 0;
  }
  bool IsHTTPCapable() override { return false; }
  HRESULT Navigate(IHTTPNavigateParams*, IHTTPClient*, ZuUtils::IProgress*) override { return IOError_Fail; }
  HRESULT Open(ZuUtils::IProgress*) override {
    openTicks.push_back(GetTickCount());
    HRESULT hr = 0;
    if (!openResults.empty()) {
      hr = openResults.front();
      if (openResults.size() > 1) openResults.pop_front();
    }
    if (hr == 0) ++m_lSessionCount;
    m_bRequestWritten = false;
    return hr;
  }
  bool IsOpen() override { return m_lSessionCount > 0; }
  HRESULT Close() override {
    ++closes;
    if (m_lSessionCount > 0) --m_lSessionCount;
    return 0;
  }
  HRESULT ShutDown() override { return 0; }
  HRESULT JustClose() override { return 0; }
  HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulRead, ZuUtils::IProgress*) override {
    readTimeouts.push_back(m_ulReadTimeout);
    *pulRead = 0;
    if (!m_bRequestWritten) return IOError_Timeout;  // the device answers only what was asked
    if (reads.empty()) return hrWhenEmpty;
    std::string& s = reads.front();
    const DWORD n = static_cast<DWORD>(std::min<size_t>(ulSize, s.size()));
    std::copy(s.begin(), s.begin() + n, pBuffer);
    s.erase(0, n);
    if (s.empty()) reads.pop_front();
    *pulRead = n;
    return n ? 0 : IOError_Timeout;
  }
  HRESULT Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulWritten, ZuUtils::IProgress*) override {
    ++writes;
    const DWORD n = std::min(ulSize, writeLimit);
    written.append(reinterpret_cast<const char*>(pBuffer), n);
    m_bRequestWritten = m_bRequestWritten || n > 0;
    *pulWritten = n;
    return n ? 0 : IOError_Timeout;
  }
  DWORD GetConnectionType() override { return kConnectionTypeNetwork; }
  LPCWSTR GetAddress() override { return m_wsAddress.empty() ? nullptr : m_wsAddress.c_str(); }
  LPCWSTR GetPort() override { return m_wsPort.empty() ? nullptr : m_wsPort.c_str(); }
  void SetPort(LPCWSTR p) override { m_wsPort = p ? p : u""; }
  LPCWSTR GetServiceAddress() override { return m_wsService.empty() ? nullptr : m_wsService.c_str(); }
  void SetServiceAddress(std::u16string ws) { m_wsService = std::move(ws); }
  LONG Sessions() const { return m_lSessionCount; }

 private:
  std::u16string m_wsAddress;
  std::u16string m_wsPort;
  std::u16string m_wsService;
  CFakeConnection* m_pLastClone = nullptr;
  bool m_bRequestWritten = false;
};

}  // namespace ZuIOStack::fakes
