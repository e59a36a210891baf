/*
 * Lets a later process with the same application name find the window of the monitor registered
 * first. Create makes a named block and mutex, StoreWindow puts the window into the block, and
 * VisitRegisteredInstance is the later process's side, reading it by name. The registration is
 * nothing but open handles: Windows drops the names with the last one, so Close or the end of the
 * process removes it. After creation, the block's contents are touched only while holding the
 * mutex.
 */
#include "printpath/DovecastStatus/DovecastStatusProcess.h"

#include <cstring>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Kernel.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastStatus {
namespace {

// An abandoned mutex still passes to the waiter, so it counts as acquired. After true the caller
// must release it.
bool Acquire(HANDLE hMutex) {
  const DWORD dwResult = WaitForSingleObject(hMutex, kInstanceMutexWaitMs);
  if (dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED_0) return true;
  ZU_LOG_MODULE(ZuLogging::kLogError, u"Waiting for the instance mutex failed (%u)", dwResult);
  return false;
}

}  // namespace

std::u16string InstanceName(const std::u16string& wsAppName) {
  std::u16string ws = wsAppName;
  const size_t colon = ws.find(u':');
  // Later colons stay: "A:B:C" becomes "A-B:C-DovecastStatus".
  if (colon != std::u16string::npos) ws[colon] = u'-';
  return ws + u"-DovecastStatus";
}

std::u16string InstanceMappingName(const std::u16string& wsInstance) { return wsInstance + u"-MapFile"; }
std::u16string InstanceMutexName(const std::u16string& wsInstance) { return wsInstance + u"-MapFileMutex"; }

CDovecastStatusProcess::~CDovecastStatusProcess() { Close(); }

// Takes any partly built state, since each member is tested and then nulled; Create relies on this
// for its failure paths.
void CDovecastStatusProcess::Close() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusProcess::Close");
  if (m_hMutex != nullptr && !CloseHandle(m_hMutex)) ZU_LOG(ZuLogging::kLogError, u"Closing the mutex failed");
  m_hMutex = nullptr;
  if (m_pView != nullptr) UnmapViewOfFile(m_pView);
  m_pView = nullptr;
  if (m_hMapping != nullptr && !CloseHandle(m_hMapping)) ZU_LOG(ZuLogging::kLogError, u"Closing the mapping failed");
  m_hMapping = nullptr;
}

bool CDovecastStatusProcess::Create(const std::u16string& wsInstance) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CDovecastStatusProcess::Create");
  Close();
  SetLastError(0);
  m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kInstanceBlockSize,
                                  InstanceMappingName(wsInstance).c_str());
  // An existing name still yields a valid handle and shows only in the last error, which is why
  // that is cleared before the call.
  if (m_hMapping == nullptr || GetLastError() != 0) {
    Close();
    return zuLog.Return(false);
  }
  m_pView = MapViewOfFile(m_hMapping, FILE_MAP_WRITE, 0, 0, 0);
  if (m_pView == nullptr) {
    Close();
    return zuLog.Return(false);
  }
  SetLastError(0);
  // Created already owned, so that a visitor cannot read the block before it is zeroed. If the
  // name existed, ownership is not granted, and closing without a release is enough.
  m_hMutex = CreateMutexW(nullptr, TRUE, InstanceMutexName(wsInstance).c_str());
  if (m_hMutex == nullptr || GetLastError() != 0) {
    Close();
    return zuLog.Return(false);
  }
  std::memset(m_pView, 0, kInstanceBlockSize);
  ReleaseMutex(m_hMutex);
  return zuLog.Return(true);
}

bool CDovecastStatusProcess::StoreWindow(HWND hWnd) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CDovecastStatusProcess::StoreWindow");
  if (m_hMutex == nullptr || m_pView == nullptr || !Acquire(m_hMutex)) return zuLog.Return(false);
  // Widened to 8 bytes whatever the pointer size, so 32-bit and 64-bit processes agree on the
  // layout and the value ends where the request field begins, at offset 8.
  const ULONGLONG value = reinterpret_cast<ULONG_PTR>(hWnd);
  std::memcpy(static_cast<BYTE*>(m_pView) + kInstanceWindowOffset, &value, sizeof value);
  ReleaseMutex(m_hMutex);
  return zuLog.Return(true);
}

// The result tells only whether the block and mutex were opened. The window can still be null
// after true: none was stored yet, or the mutex was not had in time.
bool VisitRegisteredInstance(const std::u16string& wsInstance, HWND& hWnd) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::VisitRegisteredInstance");
  hWnd = nullptr;
  HANDLE hMapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, InstanceMappingName(wsInstance).c_str());
  LPVOID pView = hMapping != nullptr ? MapViewOfFile(hMapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
  HANDLE hMutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, InstanceMutexName(wsInstance).c_str());
  const bool bOpen = hMapping != nullptr && pView != nullptr && hMutex != nullptr;
  if (bOpen) {
    auto* pBlock = static_cast<BYTE*>(pView);
    if (Acquire(hMutex)) {
      ULONGLONG value = 0;
      std::memcpy(&value, pBlock + kInstanceWindowOffset, sizeof value);
      hWnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
      ReleaseMutex(hMutex);
    }
    if (Acquire(hMutex)) {
      std::memset(pBlock + kInstanceRequestOffset, 0, sizeof(DWORD));
      // Zeroing the first character is enough to make the text empty.
      std::memset(pBlock + kInstanceTextOffset, 0, sizeof(WCHAR));
      ReleaseMutex(hMutex);
    }
  }
  if (hMutex != nullptr) CloseHandle(hMutex);
  if (pView != nullptr) UnmapViewOfFile(pView);
  if (hMapping != nullptr) CloseHandle(hMapping);
  return zuLog.Return(bOpen);
}

}  // namespace ZuDovecastStatus
