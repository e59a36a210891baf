/*
 * Runs a device search on a worker thread and blocks the calling thread until the search event is
 * signalled, by a match or by the end of the search. FindDevice starts the thread and waits;
 * SearchThread hands the object to the discovery as its callback, and matches come in through
 * OnAddDevice. Whichever side releases the last reference deletes the object, so it has to live on
 * the heap.
 */
#include "devicemanager/devicemanagerlib/SearchDevice.h"

#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/StringUtils.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

LONG g_lRunningSearchThreads = 0;

}  // namespace

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
LONG CSearchDevice::RunningSearchThreads() { return InterlockedCompareExchange(&g_lRunningSearchThreads, 0, 0); }

CSearchDevice::CSearchDevice(std::u16string* pResult) : m_pResult(pResult) { InitializeCriticalSection(&m_Lock); }

CSearchDevice::~CSearchDevice() {
  if (m_hSearchEvent != INVALID_HANDLE_VALUE && m_hSearchEvent != nullptr) CloseHandle(m_hSearchEvent);
  DeleteCriticalSection(&m_Lock);
}

LONG CSearchDevice::AddRef() { return InterlockedIncrement(&m_lRefs); }

LONG CSearchDevice::Release() {
  const LONG lLeft = InterlockedDecrement(&m_lRefs);
  if (lLeft == 0) delete this;
  return lLeft;
}

void CSearchDevice::OnAddDevice(INetworkDevice* pDevice) {
  if (pDevice == nullptr || !Matches(pDevice)) return;
  EnterCriticalSection(&m_Lock);
  if (m_pResult != nullptr) {
    *m_pResult = pDevice->GetIPAddress();
    m_pResult = nullptr;  // the first match only
  }
  LeaveCriticalSection(&m_Lock);
  // The event is manual-reset, so a match found before the caller starts to wait is not lost.
  SetEvent(m_hSearchEvent);
}

void CSearchDevice::Finish() {
  EnterCriticalSection(&m_Lock);
  m_pResult = nullptr;
  LeaveCriticalSection(&m_Lock);
  SetEvent(m_hSearchEvent);
}

bool CSearchDeviceByMAC::Matches(INetworkDevice* pDevice) {
  // A device reporting "00:1A:2B:3C:4D:5E" is compared as "001A2B3C4D5E", so the text searched for
  // must come without colons.
  const std::u16string wsMAC = ZuUtils::CStringUtils::ReplaceAll(pDevice->GetMAC(), u":", u"");
  return EqualsNoCase(wsMAC, m_wsMAC);
}

void CSearchDevice::FindDevice(const std::u16string& wsMAC, std::u16string& wsAddress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CSearchDevice::FindDevice");
  auto* pSearch = new CSearchDeviceByMAC(&wsAddress, wsMAC);
  pSearch->m_hSearchEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (pSearch->m_hSearchEvent == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CreateEvent failed, err=%d", GetLastError());
    pSearch->Release();
    return;
  }
  // Taken before the thread starts, because the thread may finish and release its reference before
  // _beginthreadex even returns.
  pSearch->AddRef();  // the thread's
  InterlockedIncrement(&g_lRunningSearchThreads);
  const std::uintptr_t hThread = _beginthreadex(nullptr, 0, &CSearchDevice::SearchThread, pSearch, 0, nullptr);
  if (hThread == 0) {
    ZU_LOG(ZuLogging::kLogError, u"_beginthreadex Failed, err=%d", GetLastError());
    InterlockedDecrement(&g_lRunningSearchThreads);
    // No thread will run, so its reference is given back here along with the caller's.
    pSearch->Release();
    pSearch->Release();
    return;
  }
  CloseHandle(reinterpret_cast<HANDLE>(hThread));
  if (WaitForSingleObject(pSearch->m_hSearchEvent, INFINITE) == WAIT_FAILED)
    ZU_LOG(ZuLogging::kLogError, u"WaitForSingleObject failed!");
  // Must come before the return: the thread may still be searching, and the string belongs to the
  // caller.
  pSearch->Finish();
  pSearch->Release();
}

unsigned WINAPI CSearchDevice::SearchThread(void* pArg) {
  if (pArg == nullptr) return ERROR_INVALID_PARAMETER;
  auto* pSearch = static_cast<CSearchDevice*>(pArg);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Search thread has started");
  try {
    CNetworkDevices devices;
    CDeviceDiscovery discovery(pSearch);
    discovery.SearchByType(nullptr, &devices, nullptr);
  } catch (...) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Search thread failed");
  }
  // Releases the caller when nothing matched.
  pSearch->Finish();
  pSearch->Release();
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Search thread has stopped");
  // Counted down last, after the thread has let go of the search object.
  InterlockedDecrement(&g_lRunningSearchThreads);
  return 0;
}

}  // namespace ZuDeviceManager
