#pragma once
// The job status channel of one fax queue: the job list as text in named shared memory, guarded by a named mutex
// and announced by a named auto-reset event, shared by the user-interface plug-in, the rendering side and the
// status monitor. Where the shared memory cannot be opened the exchange runs over a print asynchronous
// notification (AsyncNotifyDovecastStatus.h).
#include <atomic>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "printpath/settings/DovecastSettingsInfo.h"

struct IPrintAsyncNotifyCallback;

namespace ZuDovecastStatus {

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;

// Size of the shared block in bytes: one UTF-16 text with its terminating zero.
constexpr DWORD kSharedMemSize = 65536;

using StatusUpdateCallback = void (*)(INT);

class CFaxStatusNotification {
 public:
  explicit CFaxStatusNotification(LPCWSTR pszBaseName = nullptr);
  CFaxStatusNotification(const CFaxStatusNotification&) = delete;
  CFaxStatusNotification& operator=(const CFaxStatusNotification&) = delete;
  virtual ~CFaxStatusNotification();

  void Initialize(LPCWSTR pszBaseName);
  // The same channel as another object's (same names, whatever scope this process uses now), with events of its
  // own: for a second thread that must not share the other object's list and holds.
  void InitializeLike(const CFaxStatusNotification& other);

  bool SetUpdateEvent();
  // True when a listed record of the same job was replaced; appending (also a record dropped for its creation
  // tick 0) gives false.
  bool SetFaxJob(const CDovecastSettingsInfo& job);

  bool CreateSharedMemory();
  bool OpenSharedMemory();
  bool CloseSharedMemory();
  bool LockSharedMemory();
  bool UnlockSharedMemory();
  // Takes a hold and keeps it: the caller writes the list back or unlocks.
  bool ReadFromSharedMemory();
  // Releases one hold whenever a view and a hold were there. A list that does not fit loses its finished jobs
  // first; one that still does not fit is refused (false) and the block keeps its former text.
  bool WriteToSharedMemory();

  HRESULT StartWorkerThread(StatusUpdateCallback pCallback);
  HRESULT StopWorkerThread();
  static DWORD WINAPI WorkerThreadProc(LPVOID pParam);
  // 0 update event, 1 stop event, WAIT_TIMEOUT, another wait result, or 0xFFFFFFFF without the events.
  DWORD WaitForUpdate(DWORD dwMilliseconds);
  DWORD WorkerThread();

  bool AreJobsPending() const;
  void CancelAllJobs();
  // True when no job was changed.
  bool SyncSpoolerJobs();

  // The exchange of the render side and the job controller: with bPublish the job goes into the list and the
  // user's commands come back once; without it the monitor's record of the spooler job is fetched.
  bool UpdateFaxStatus(const CDovecastSettingsInfo& job, CDovecastSettingsInfo& out, bool bPublish);

  bool SetupAsyncNotifyChannel();
  bool CloseAsyncNotifyChannel();
  bool SendAsyncNotifyData(const CDovecastSettingsInfo& job, CDovecastSettingsInfo& out);

  std::vector<CDovecastSettingsInfo>& GetJobList() { return m_vJobs; }
  const std::u16string& GetBaseName() const { return m_wsBaseName; }

  // Used by the asynchronous callbacks.
  std::atomic<DWORD> m_dwAsyncChannelOpen{0};

 private:
  void CreateEvents();
  bool ParseSharedText(const WCHAR* pText, size_t nMaxChars);
  bool SerializeJobList(std::u16string& wsText);

  std::atomic<LONG> m_lHoldCount{0};
  std::vector<CDovecastSettingsInfo> m_vJobs;
  std::u16string m_wsBaseName;
  std::u16string m_wsUpdateEventName;
  std::u16string m_wsSharedMemName;
  std::u16string m_wsMutexName;
  HANDLE m_hMapping = nullptr;
  LPVOID m_pView = nullptr;
  HANDLE m_hCreatorMutex = nullptr;
  HANDLE m_hHoldMutex = nullptr;
  IPrintAsyncNotifyCallback* m_pRegistrationCallback = nullptr;
  HANDLE m_hRegistration = nullptr;
  StatusUpdateCallback m_pStatusUpdateCallback = nullptr;
  HANDLE m_hWorkerThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hUpdateEvent = nullptr;
};

// Starts the status monitor ("RunDLL32.exe <module folder>\<dll>,RunDLLEntry <job text>") without a shell.
HRESULT RunFaxStatusMonitor(CDovecastSettingsInfo job, LPCWSTR pszDllName);
HRESULT IsDLLLoadable(const std::u16string& wsPath);

namespace testing {
// While set, channel objects initialised in this process name their kernel objects in a second scope, as a side
// in another session would: they meet no block and no event of the first scope.
void UseSecondNameScope(bool bSecond);
}  // namespace testing

}  // namespace ZuDovecastStatus
