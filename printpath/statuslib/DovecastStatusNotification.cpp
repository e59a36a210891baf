/*
 * Shares a list of fax jobs between processes through a named memory block, guarded by a named
 * mutex and announced by a named event. One side creates the block and can run a worker thread
 * that waits for updates and calls a callback. The other merges a job with UpdateFaxStatus, which
 * falls back to asynchronous print notifications when the block cannot be opened on Vista or
 * later. Each exchange reads the block into m_vJobs, changes that list and writes it back whole. A
 * successful ReadFromSharedMemory leaves the mutex held, so WriteToSharedMemory or
 * UnlockSharedMemory must follow on the same thread.
 */
#include "printpath/statuslib/DovecastStatusNotification.h"

#include <cstring>
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/utils/OSVersion.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Kernel.h"
#include "platform/spooler/Spooler.h"
#include "platform/user/Message.h"
#include "printpath/settings/WideTextStream.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxStatusLibLog);

namespace ZuDovecastStatus {
namespace {

using ZuDovecastBusinessLogicLib::CWideInStream;
using ZuDovecastBusinessLogicLib::CWideOutStream;
using ZuDovecastBusinessLogicLib::IsFinalStatus;
using ZuDovecastBusinessLogicLib::kStatusCancelled;
using ZuDovecastBusinessLogicLib::kStatusQueued;

// Counts from the last window message, because PumpingWait starts afresh after each one; the real
// wait for the mutex can be longer.
constexpr DWORD kMutexWaitMs = 30000;
constexpr DWORD kWorkerWaitMs = 10000;
constexpr DWORD kAfterUpdateSleepMs = 500;
// Capacity in characters, with the terminating zero included, so the longest text that fits is
// kSharedChars - 1.
constexpr size_t kSharedChars = kSharedMemSize / sizeof(WCHAR);

// Read only while Initialize builds the names; objects that already have their names keep them.
std::atomic<bool> g_bSecondScope{false};

std::u16string ObjectPrefix() { return ZuUtils::IsVistaOrLater() ? u"Local\\" : u"Global\\"; }

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Waits on the handles while the thread's window messages are dispatched; every message restarts the full wait.
DWORD PumpingWait(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds) {
  for (;;) {
    // MWMO_INPUTAVAILABLE makes the wait return for input that is already queued but was seen by
    // an earlier peek; without it such input would lie there until something new arrives.
    const DWORD dwResult = MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
    // The index just past the handles stands for input: with two handles, 0 and 1 are the handles
    // and 2 is a message. Everything else, timeout and failure included, goes back to the caller.
    if (dwResult != WAIT_OBJECT_0 + nCount) return dwResult;
    PumpMessages();
  }
}

// Every recipient has a final status: the job has nothing left to show but its outcome.
bool IsFinishedJob(const CDovecastSettingsInfo& job) {
  // A job without recipients counts as unfinished, so SerializeJobList never drops it to make
  // room.
  if (job.m_vRecipients.empty()) return false;
  for (const auto& r : job.m_vRecipients)
    if (!IsFinalStatus(r.m_nStatus)) return false;
  return true;
}

}  // namespace

namespace testing {
void UseSecondNameScope(bool bSecond) { g_bSecondScope = bSecond; }
}  // namespace testing

CFaxStatusNotification::CFaxStatusNotification(LPCWSTR pszBaseName) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CFaxStatusNotification");
  if (pszBaseName != nullptr) Initialize(pszBaseName);
}

CFaxStatusNotification::~CFaxStatusNotification() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::~CFaxStatusNotification");
  // The worker uses this object's events, view and job list, so it is stopped before they are
  // closed. The wait has no limit: a callback still running holds up the destructor.
  if (m_hWorkerThread != nullptr) {
    if (m_hStopEvent == nullptr || !SetEvent(m_hStopEvent))
      ZU_LOG(ZuLogging::kLogError, u"Cannot stop the worker thread (%u)", GetLastError());
    else
      WaitForSingleObject(m_hWorkerThread, INFINITE);
    CloseHandle(m_hWorkerThread);
    m_hWorkerThread = nullptr;
  }
  if (!CloseSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"Closing the shared memory failed");
  if (m_hStopEvent != nullptr && !CloseHandle(m_hStopEvent)) ZU_LOG(ZuLogging::kLogError, u"Closing the stop event failed");
  if (m_hUpdateEvent != nullptr && !CloseHandle(m_hUpdateEvent))
    ZU_LOG(ZuLogging::kLogError, u"Closing the update event failed");
}

void CFaxStatusNotification::Initialize(LPCWSTR pszBaseName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastStatus::CFaxStatusNotification::Initialize", u"%s", pszBaseName);
  m_wsBaseName = pszBaseName != nullptr ? pszBaseName : u"";
  // With the base name "Fax" on Vista or later, the names become "Local\Fax Status Event",
  // "Local\Fax SharedMem" and "Local\Fax Mutex"; in the second scope "Scope2 " follows the
  // backslash.
  const std::u16string wsPrefix = ObjectPrefix() + (g_bSecondScope ? u"Scope2 " : u"");
  m_wsUpdateEventName = wsPrefix + m_wsBaseName + u" Status Event";
  m_wsSharedMemName = wsPrefix + m_wsBaseName + u" SharedMem";
  m_wsMutexName = wsPrefix + m_wsBaseName + u" Mutex";
  CreateEvents();
}

// Takes over the finished names instead of building them again, so both objects meet at the same
// block, mutex and update event even if the name scope was switched in between. The handles are
// not shared; each object opens its own.
void CFaxStatusNotification::InitializeLike(const CFaxStatusNotification& other) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::InitializeLike");
  m_wsBaseName = other.m_wsBaseName;
  m_wsUpdateEventName = other.m_wsUpdateEventName;
  m_wsSharedMemName = other.m_wsSharedMemName;
  m_wsMutexName = other.m_wsMutexName;
  CreateEvents();
}

void CFaxStatusNotification::CreateEvents() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CreateEvents");
  // Manual reset and unnamed: once set it stays set, so a worker busy in its callback still finds
  // it at the next wait.
  if (m_hStopEvent == nullptr) m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopEvent == nullptr) ZU_LOG(ZuLogging::kLogError, u"Error creating event (%d)", GetLastError());
  // Auto reset and named: one signal releases one waiting thread, in whichever process it runs. If
  // the event exists already, this opens it.
  if (m_hUpdateEvent == nullptr) m_hUpdateEvent = CreateEventW(nullptr, FALSE, FALSE, m_wsUpdateEventName.c_str());
  if (m_hUpdateEvent == nullptr)
    ZU_LOG(ZuLogging::kLogError, u"Cannot create the update event %s (%d)", m_wsUpdateEventName.c_str(),
           GetLastError());
}

bool CFaxStatusNotification::SetUpdateEvent() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::SetUpdateEvent");
  HANDLE hEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, m_wsUpdateEventName.c_str());
  if (hEvent == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot open the update event (%d)", GetLastError());
    return zuLog.Return(false);
  }
  const bool bSet = SetEvent(hEvent) != FALSE;
  CloseHandle(hEvent);
  return zuLog.Return(bSet);
}

// Replaces the job that compares equal or appends a new one. True means replaced, false means it
// was not listed before; a new job whose creation tick is 0 also gives false and is not kept.
bool CFaxStatusNotification::SetFaxJob(const CDovecastSettingsInfo& job) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::SetFaxJob");
  for (CDovecastSettingsInfo& listed : m_vJobs) {
    if (!(listed == job)) continue;
    ZU_LOG(ZuLogging::kLogInfo, u"Existing fax job: %s", job.m_wsDocumentName.c_str());
    listed = job;
    return zuLog.Return(true);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"New fax job: %s", job.m_wsDocumentName.c_str());
  m_vJobs.push_back(job);
  if (job.m_dwCreationTick == 0) {
    ZU_LOG(ZuLogging::kLogWarning, u"Invalid job");
    m_vJobs.pop_back();
  }
  return zuLog.Return(false);
}

bool CFaxStatusNotification::CreateSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CreateSharedMemory");
  // An existing block means that another creator is active; this object then stays without a
  // mapping.
  if (HANDLE hExisting = OpenFileMappingW(FILE_MAP_READ, FALSE, m_wsSharedMemName.c_str())) {
    CloseHandle(hExisting);
    ZU_LOG(ZuLogging::kLogError, u"Shared memory already exists");
    return zuLog.Return(false);
  }
  // Clears any older error, so that ERROR_ALREADY_EXISTS below can only come from this creation.
  SetLastError(0);
  m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedMemSize,
                                  m_wsSharedMemName.c_str());
  if (m_hMapping != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    // Another monitor made it between the two calls.
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
    return zuLog.Return(false);
  }
  if (m_hMapping == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot create shared memory (%d)", GetLastError());
    CloseSharedMemory();
    return zuLog.Return(false);
  }
  m_pView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (m_pView == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot map shared memory (%d)", GetLastError());
    return zuLog.Return(false);
  }
  // This handle keeps the named mutex alive between exchanges. LockSharedMemory only opens the
  // mutex and never creates it, so without this handle it could find none. The mutex is created
  // unowned.
  m_hCreatorMutex = CreateMutexW(nullptr, FALSE, m_wsMutexName.c_str());
  if (m_hCreatorMutex == nullptr) ZU_LOG(ZuLogging::kLogError, u"Failed to create mutex for shared memory access");
  return zuLog.Return(SetupAsyncNotifyChannel());
}

bool CFaxStatusNotification::OpenSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::OpenSharedMemory");
  // The creating side has its view already, and a sender keeps its view after the first success,
  // so neither maps the block twice.
  if (m_pView != nullptr) return zuLog.Return(true);
  m_hMapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_wsSharedMemName.c_str());
  if (m_hMapping == nullptr) {
    ZU_LOG(ZuLogging::kLogWarning, u"Cannot open shared memory");
    return zuLog.Return(false);
  }
  m_pView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (m_pView == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot map shared memory (%d)", GetLastError());
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
    return zuLog.Return(false);
  }
  return zuLog.Return(true);
}

bool CFaxStatusNotification::CloseSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CloseSharedMemory");
  bool bResult = true;
  if (m_pView != nullptr && !UnmapViewOfFile(m_pView)) bResult = false;
  m_pView = nullptr;
  if (m_hMapping != nullptr && !CloseHandle(m_hMapping)) bResult = false;
  m_hMapping = nullptr;
  if (m_hCreatorMutex != nullptr && !CloseHandle(m_hCreatorMutex)) bResult = false;
  m_hCreatorMutex = nullptr;
  // A mutex must be released as often as it was taken; exchange(0) fetches the number of holds and
  // clears the counter in one step.
  if (m_hHoldMutex != nullptr) {
    // Holds still taken are given back before the handle goes.
    for (LONG n = m_lHoldCount.exchange(0); n > 0; --n) ReleaseMutex(m_hHoldMutex);
    if (!CloseHandle(m_hHoldMutex)) bResult = false;
    m_hHoldMutex = nullptr;
  }
  m_lHoldCount = 0;
  if (m_hRegistration != nullptr && !CloseAsyncNotifyChannel()) bResult = false;
  return zuLog.Return(bResult);
}

bool CFaxStatusNotification::LockSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::LockSharedMemory");
  if (m_hHoldMutex == nullptr) {
    m_hHoldMutex = OpenMutexW(SYNCHRONIZE, FALSE, m_wsMutexName.c_str());
    if (m_hHoldMutex == nullptr) {
      ZU_LOG(ZuLogging::kLogError, u"Failed opening mutex");
      return zuLog.Return(false);
    }
  }
  // Counted before the wait, because the wait dispatches messages and a handler may lock and
  // unlock this same object. The count then goes 1, 2, 1 and the handle stays open; counted
  // afterwards, the nested unlock would reach 0 and close the handle being waited on.
  ++m_lHoldCount;
  const DWORD dwResult = PumpingWait(1, &m_hHoldMutex, kMutexWaitMs);
  if (dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED_0) {
    // An abandoned mutex is owned all the same; the list behind it is parsed within its bounds.
    if (dwResult == WAIT_ABANDONED_0) ZU_LOG(ZuLogging::kLogWarning, u"Mutex abandoned by its last owner");
    ZU_LOG(ZuLogging::kLogInfo, u"Mutex signalled");
    return zuLog.Return(true);
  }
  ZU_LOG(ZuLogging::kLogError, u"Failed waiting for mutex");
  // Takes back only this call's own count; the handle stays open while another hold still needs
  // it.
  if (--m_lHoldCount == 0) {
    CloseHandle(m_hHoldMutex);
    m_hHoldMutex = nullptr;
  }
  return zuLog.Return(false);
}

bool CFaxStatusNotification::UnlockSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::UnlockSharedMemory");
  if (m_hHoldMutex == nullptr) return zuLog.Return(true);
  // The mutex is recursive for its owner: two locks need two unlocks, and only the second one
  // closes the handle.
  if (m_lHoldCount > 0) {
    --m_lHoldCount;
    ReleaseMutex(m_hHoldMutex);
  }
  if (m_lHoldCount == 0) {
    CloseHandle(m_hHoldMutex);
    m_hHoldMutex = nullptr;
  }
  return zuLog.Return(true);
}

bool CFaxStatusNotification::ReadFromSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::ReadFromSharedMemory");
  if (m_pView == nullptr && !OpenSharedMemory()) return zuLog.Return(false);
  if (!LockSharedMemory()) return zuLog.Return(false);
  // Parsed under the mutex, so a text that another process is still copying is never read.
  ParseSharedText(static_cast<const WCHAR*>(m_pView), kSharedChars);
  return zuLog.Return(true);
}

bool CFaxStatusNotification::ParseSharedText(const WCHAR* pText, size_t nMaxChars) {
  m_vJobs.clear();
  // The text ends at its zero or at the end of the block, whichever comes first.
  size_t nLength = 0;
  while (nLength < nMaxChars && pText[nLength] != 0) ++nLength;
  CWideInStream is(std::u16string(pText, nLength));
  DWORD dwCount = 0;
  // A newly created block is all zeros, which gives an empty text; reading the count fails and the
  // list is simply empty.
  if (!(is >> dwCount)) dwCount = 0;
  std::u16string wsRest;
  // Takes the rest of the count line, so that the first record starts right after its line break.
  is.GetLine(wsRest);
  for (DWORD i = 0; i < dwCount && !is.fail(); ++i) {
    CDovecastSettingsInfo job;
    is >> job;
    // The records read before the broken one stay in m_vJobs.
    if (is.fail()) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"Job record %u of %u cannot be read", i + 1, dwCount);
      return false;
    }
    // Goes through SetFaxJob, so of two equal records the later one replaces the earlier.
    SetFaxJob(job);
  }
  return true;
}

bool CFaxStatusNotification::SerializeJobList(std::u16string& wsText) {
  // Each further pass has erased one job, so the loop ends either with a text that fits or with no
  // finished job left.
  for (;;) {
    CWideOutStream os;
    os << static_cast<DWORD>(m_vJobs.size()) << u'\n';
    for (const CDovecastSettingsInfo& job : m_vJobs) os << job;
    // Strictly less, which leaves one character for the terminating zero that WriteToSharedMemory
    // copies along.
    if (os.str().size() < kSharedChars) {
      wsText = os.str();
      return true;
    }
    // Never a cut record: the oldest finished job makes room first.
    auto it = m_vJobs.begin();
    while (it != m_vJobs.end() && !IsFinishedJob(*it)) ++it;
    if (it == m_vJobs.end()) return false;
    ZU_LOG_MODULE(ZuLogging::kLogWarning, u"Dropping finished job %u to make room", it->m_dwJobId);
    m_vJobs.erase(it);
  }
}

bool CFaxStatusNotification::WriteToSharedMemory() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::WriteToSharedMemory");
  if (m_pView == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Shared memory not opened");
    return zuLog.Return(false);
  }
  // Writing needs a hold taken through this object. These two early exits release nothing; past
  // them the hold is given back on success and on failure alike.
  if (m_hHoldMutex == nullptr || m_lHoldCount <= 0) {
    ZU_LOG(ZuLogging::kLogError, u"Shared memory not locked");
    return zuLog.Return(false);
  }
  bool bResult = false;
  // Building the text allocates memory. Catching the failure here makes sure that the unlock below
  // is still reached.
  try {
    std::u16string wsText;
    if (!SerializeJobList(wsText)) {
      ZU_LOG(ZuLogging::kLogWarning, u"Serialized string exceeded shared memory buffer");
    } else {
      // The size includes the terminating zero, which ends the new text even where a longer old
      // one remains behind it. When serializing fails, the block keeps its former text.
      std::memcpy(m_pView, wsText.c_str(), (wsText.size() + 1) * sizeof(WCHAR));
      FlushViewOfFile(m_pView, (wsText.size() + 1) * sizeof(WCHAR));
      bResult = true;
    }
  } catch (const std::bad_alloc&) {
    ZU_LOG(ZuLogging::kLogError, u"Copying to shared mem failed");
  }
  UnlockSharedMemory();
  return zuLog.Return(bResult);
}

HRESULT CFaxStatusNotification::StartWorkerThread(StatusUpdateCallback pCallback) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::StartWorkerThread");
  // Set before the thread is created, since the worker reads it. It is also replaced when the call
  // then fails because a worker exists.
  m_pStatusUpdateCallback = pCallback;
  if (m_hStopEvent == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Error creating event (%d)", GetLastError());
    return zuLog.SetResult(E_FAIL);
  }
  if (m_hWorkerThread != nullptr) return zuLog.SetResult(E_FAIL);
  m_hWorkerThread = CreateThread(nullptr, 0, &WorkerThreadProc, this, 0, nullptr);
  return zuLog.SetResult(m_hWorkerThread != nullptr ? S_OK : E_FAIL);
}

// Only signals and does not wait: the worker may still be running on return, and the destructor
// does the waiting. The thread handle stays set, so a later StartWorkerThread returns E_FAIL.
HRESULT CFaxStatusNotification::StopWorkerThread() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::StopWorkerThread");
  if (m_hStopEvent == nullptr || !SetEvent(m_hStopEvent))
    ZU_LOG(ZuLogging::kLogError, u"Cannot set the stop event (%d)", GetLastError());
  return S_OK;
}

DWORD WINAPI CFaxStatusNotification::WorkerThreadProc(LPVOID pParam) {
  if (pParam == nullptr) return ERROR_INVALID_PARAMETER;
  return static_cast<CFaxStatusNotification*>(pParam)->WorkerThread();
}

DWORD CFaxStatusNotification::WaitForUpdate(DWORD dwMilliseconds) {
  // The same value as WAIT_FAILED, so callers treat missing events like a failed wait.
  if (m_hUpdateEvent == nullptr || m_hStopEvent == nullptr) return 0xFFFFFFFF;
  // The order fixes the results: WAIT_OBJECT_0 is an update, WAIT_OBJECT_0 + 1 is the stop. If
  // both are signalled, the update is reported first and the stop by the next wait.
  const HANDLE handles[2] = {m_hUpdateEvent, m_hStopEvent};
  return PumpingWait(2, handles, dwMilliseconds);
}

DWORD CFaxStatusNotification::WorkerThread() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::WorkerThread");
  if (m_hUpdateEvent == nullptr || m_hStopEvent == nullptr) return 0;
  for (;;) {
    const DWORD dwResult = WaitForUpdate(kWorkerWaitMs);
    if (dwResult == WAIT_OBJECT_0) {
      // Lets updates that come close together gather: signals during the pause leave the
      // auto-reset event set just once, so they cause one more callback and not one each.
      Sleep(kAfterUpdateSleepMs);
    } else if (dwResult == WAIT_OBJECT_0 + 1) {
      return 1;
    } else if (dwResult == WAIT_TIMEOUT) {
      // A quiet period is used to compare the list with the spooler. The block is written only if
      // a job changed; otherwise the mutex is just released.
      if (ReadFromSharedMemory()) {
        if (!SyncSpoolerJobs()) {
          if (WriteToSharedMemory()) ZU_LOG(ZuLogging::kLogInfo, u"Write Successful");
        } else {
          UnlockSharedMemory();
        }
      }
    } else {
      continue;
    }
    // Reached after an update and after each timeout, even if the block could not be read. An
    // update does not refresh m_vJobs here.
    if (m_pStatusUpdateCallback != nullptr) m_pStatusUpdateCallback(0);
  }
}

bool CFaxStatusNotification::AreJobsPending() const {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::AreJobsPending");
  for (const CDovecastSettingsInfo& job : m_vJobs) {
    LONG lWait = 0;
    // An index of 0 or more names a recipient that can be sent to; the waiting time also returned
    // is not needed here. A first recipient still queued counts as pending too.
    if (job.GetNextRecipientToSend(lWait) >= 0 ||
        (!job.m_vRecipients.empty() && job.m_vRecipients[0].m_nStatus == kStatusQueued)) {
      ZU_LOG(ZuLogging::kLogInfo, u"Jobs pending");
      return zuLog.Return(true);
    }
  }
  return zuLog.Return(false);
}

void CFaxStatusNotification::CancelAllJobs() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CancelAllJobs");
  for (CDovecastSettingsInfo& job : m_vJobs) job.CancelSpoolerJob();
}

// Returns true when nothing changed and false when at least one job was cancelled, which tells the
// worker to write. The caller holds the mutex, so the list cannot go stale before it is written
// back.
bool CFaxStatusNotification::SyncSpoolerJobs() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::SyncSpoolerJobs");
  bool bChanged = false;
  HANDLE hPrinter = nullptr;
  bool bTriedOpen = false;
  for (CDovecastSettingsInfo& job : m_vJobs) {
    if (job.m_vRecipients.empty() || job.m_vRecipients[0].m_nStatus != kStatusQueued) continue;
    // The printer is opened at the first queued job and tried once per call; if that fails, the
    // remaining jobs are left as they are.
    if (!bTriedOpen) {
      bTriedOpen = true;
      // OpenPrinterW takes a non-const string, so it gets a copy of the name.
      std::u16string wsName = m_wsBaseName;
      if (!OpenPrinterW(wsName.data(), &hPrinter, nullptr)) {
        ZU_LOG(ZuLogging::kLogError, u"OpenPrinter failed (%d)", GetLastError());
        hPrinter = nullptr;
      }
    }
    // Only a spooler that answers "no such job" proves the job gone; a live fax is never cancelled on a guess.
    if (hPrinter == nullptr) continue;
    DWORD cbNeeded = 0;
    SetLastError(0);
    // Called without a buffer, GetJobW fails for an existing job as well, but with
    // ERROR_INSUFFICIENT_BUFFER. Only ERROR_INVALID_PARAMETER means that the job id is unknown.
    if (GetJobW(hPrinter, job.m_dwJobId, 1, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INVALID_PARAMETER)
      continue;
    ZU_LOG(ZuLogging::kLogInfo, u"Spooler job %u is gone, cancelling its recipients", job.m_dwJobId);
    // Recipients with a final status keep their result; only the open ones become cancelled.
    for (auto& r : job.m_vRecipients)
      if (!IsFinalStatus(r.m_nStatus)) r.m_nStatus = kStatusCancelled;
    bChanged = true;
  }
  if (hPrinter != nullptr) ClosePrinter(hPrinter);
  return zuLog.Return(!bChanged);
}

// Publishing merges the job into the list and hands back the commands left for it; otherwise the
// job is looked up by its id alone. When nothing matches, out stays untouched.
bool CFaxStatusNotification::UpdateFaxStatus(const CDovecastSettingsInfo& job, CDovecastSettingsInfo& out,
                                             bool bPublish) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::UpdateFaxStatus");
  if (!OpenSharedMemory()) {
    if (!ZuUtils::IsVistaOrLater()) return zuLog.Return(false);
    return zuLog.Return(SendAsyncNotifyData(job, out));
  }
  // Copied before the read, which clears m_vJobs: a job passed in from that list would be gone
  // afterwards.
  CDovecastSettingsInfo local(job);
  if (!ReadFromSharedMemory()) return zuLog.Return(false);
  bool bMatched = false;
  for (const CDovecastSettingsInfo& listed : m_vJobs) {
    if (bPublish && listed == local) {
      // The commands waiting in the list move to the caller through out, then are cleared in the
      // copy that is stored. Once the write succeeds, each command has been delivered only once.
      local.CopyRecipientJobCommands(listed);
      out = local;
      local.ClearRecipientJobCommands();
      bMatched = true;
      break;
    }
    if (!bPublish && listed.m_dwJobId == local.m_dwJobId) {
      out = listed;
      // A lookup does not collect commands: they are removed from the answer only and stay in the
      // list for the publishing side.
      out.ClearRecipientJobCommands();
      bMatched = true;
      break;
    }
  }
  if (bPublish && !SetFaxJob(local)) ZU_LOG(ZuLogging::kLogInfo, u"The job was not listed yet");
  // A list that the block cannot hold is refused whole: the caller hears "no answer" and tries again.
  const bool bWritten = WriteToSharedMemory();
  if (!bWritten) ZU_LOG(ZuLogging::kLogError, u"Writing the job list failed");
  // The waiting side is signalled even after a failed write, and only once the mutex has been
  // released.
  if (!SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"Setting the update event failed");
  if (!bWritten) return zuLog.Return(false);
  // Publishing succeeds without an earlier entry, while a lookup succeeds only if the id was
  // found.
  return zuLog.Return(bPublish || bMatched);
}

}  // namespace ZuDovecastStatus
