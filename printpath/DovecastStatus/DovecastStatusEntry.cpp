/*
 * Hands one fax job to the monitor of its printer queue, or turns this process into that monitor.
 * RunStatusMonitor parses the job text, takes a named guard for the queue and calls PublishJob,
 * which writes the job into the shared list of a running monitor. If that monitor is closing, its
 * list is waited out and the publish is tried once more; any result but Done then leads to
 * RunMonitor. The guard spans this whole decision and is released by a callback as soon as the new
 * monitor has set up its state, so that later jobs can be published to it.
 */
#include "printpath/DovecastStatus/DovecastStatusEntry.h"

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/com/Com.h"
#include "platform/file/Resource.h"
#include "platform/kernel/Kernel.h"
#include "printpath/DovecastStatus/DovecastStatusBusinessLogicFactory.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastStatus {
namespace {

// Bounds both the wait for the guard and the wait for a closing monitor's list: 30000 / 100 gives
// at most 300 polls.
constexpr DWORD kGuardWaitMs = 30000;
constexpr DWORD kGonePollMs = 100;

// Done ends this process's part; NoMonitor and Closing both leave the job unpublished, so the
// caller goes on to become the monitor.
enum class Publish { Done, NoMonitor, Closing };

// Held from the decision to become the monitor until the new monitor owns the queue's list, so that two
// monitors starting at once do not both decide to be the one.
class CStartGuard {
 public:
  // CreateMutexW opens the mutex when another process already made it, so ownership is taken by
  // the wait and not at creation. If creation or the wait fails, the object exists without a hold
  // and the caller carries on unguarded.
  explicit CStartGuard(const std::u16string& wsPrinter) {
    m_hMutex = CreateMutexW(nullptr, FALSE, StartGuardName(wsPrinter).c_str());
    if (m_hMutex == nullptr) return;
    const DWORD dwResult = WaitForSingleObject(m_hMutex, kGuardWaitMs);
    // An abandoned mutex belonged to a thread that ended without releasing it; the wait still
    // passes ownership on, so it counts as held.
    m_bHeld = dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED_0;
    if (!m_bHeld) ZU_LOG_MODULE(ZuLogging::kLogWarning, u"The start guard was not had in time (%u)", dwResult);
  }
  ~CStartGuard() {
    Release();
    if (m_hMutex != nullptr) CloseHandle(m_hMutex);
  }
  CStartGuard(const CStartGuard&) = delete;
  CStartGuard& operator=(const CStartGuard&) = delete;
  // May be called repeatedly: the flag makes later calls, and the destructor's, do nothing. A
  // mutex belongs to the thread that waited for it, so this must run on the constructing thread.
  void Release() {
    if (m_bHeld) ReleaseMutex(m_hMutex);
    m_bHeld = false;
  }

 private:
  HANDLE m_hMutex = nullptr;
  bool m_bHeld = false;
};

// Looks at the mark without waiting. The monitor creates it as a manual-reset event, so this look
// does not use up the signal for the next publisher.
bool MonitorIsClosing(const std::u16string& wsPrinter) {
  HANDLE hMark = OpenEventW(SYNCHRONIZE, FALSE, ClosingMarkName(wsPrinter).c_str());
  // A list without its monitor's mark is one that its monitor has already left.
  if (hMark == nullptr) return true;
  const bool bSet = WaitForSingleObject(hMark, 0) == WAIT_OBJECT_0;
  CloseHandle(hMark);
  return bSet;
}

Publish PublishJob(const CDovecastSettingsInfo& job) {
  CFaxStatusNotification channel(job.m_wsPrinterName.c_str());
  if (!channel.OpenSharedMemory()) return Publish::NoMonitor;
  // A list exists but could not be read, so the result is Done: the job is logged as failed and no
  // second monitor is started beside the first.
  if (!channel.ReadFromSharedMemory()) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"ReadFromSharedMemory failed");
    return Publish::Done;
  }
  // Checked while the successful read still holds the list. The monitor sets its mark under the
  // same hold, so a job is either written before the monitor's last look or its publisher sees the
  // mark here.
  if (MonitorIsClosing(job.m_wsPrinterName)) {
    channel.UnlockSharedMemory();
    return Publish::Closing;
  }
  if (!channel.SetFaxJob(job)) ZU_LOG_MODULE(ZuLogging::kLogInfo, u"SetFaxJob added the job");
  if (!channel.WriteToSharedMemory()) ZU_LOG_MODULE(ZuLogging::kLogError, u"WriteToSharedMemory failed");
  if (!channel.SetUpdateEvent()) ZU_LOG_MODULE(ZuLogging::kLogError, u"SetUpdateEvent failed");
  return Publish::Done;
}

// Until the closing monitor's list is gone (bounded), so that this process can own the next one.
void WaitForListGone(const std::u16string& wsPrinter) {
  for (DWORD dwWaited = 0; dwWaited < kGuardWaitMs; dwWaited += kGonePollMs) {
    CFaxStatusNotification channel(wsPrinter.c_str());
    if (!channel.OpenSharedMemory()) return;
    // Closed before the sleep, because a handle kept open here would itself keep the named list in
    // existence.
    channel.CloseSharedMemory();
    Sleep(kGonePollMs);
  }
}

std::u16string OwnModuleFolder() {
  static const char kAnchor = 0;
  // The address of a variable inside this module identifies the module; the executable of the
  // process can be a host such as rundll32 in another folder.
  return ZuUtils::CPathUtils::GetPathOfExecutable(zu::file::ModuleOfAddress(&kAnchor));
}

// The library is looked for in the module's folder only: a configured name that leads elsewhere is refused.
bool IsPlainFileName(const std::u16string& ws) {
  // "C:x.dll" holds no slash but still leads to another folder, so the colon is refused too; "."
  // and ".." need their own tests because they contain no separator.
  return !ws.empty() && ws != u"." && ws != u".." && ws.find_first_of(u"\\/:") == std::u16string::npos;
}

// The queue's product, as the user-interface plug-in finds it: its configuration and its device files are the
// ones the monitor's device model reads.
void SetProductFolder(const std::u16string& wsPrinter) {
  std::u16string wsProduct;
  // The printer data is asked only if the device parameter was not found. With neither, the cache
  // and the product folder stay as they are.
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinter, u"ProductFolder", wsProduct) == S_OK ||
      ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"PrintModelName", wsProduct) == 0) {
    ZuUtils::CSxSConfig::ClearCache();
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsProduct);
  }
}

void RunMonitor(const std::u16string& wsText, const CDovecastSettingsInfo& job, CStartGuard& guard) {
  const std::u16string& wsPrinter = job.m_wsPrinterName;
  SetProductFolder(wsPrinter);
  std::u16string wsDll = u"DovecastStatusUI.dll";
  std::u16string wsAppName, wsValue;
  bool bTermDeviceManager = false;
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"DovecastStatusUI", wsValue) == 0) {
    wsDll = wsValue;
  } else if (SUCCEEDED(ZuDeviceManager::InitDeviceManagerLib())) {
    // Remembered so that the library is terminated only on the path that initialised it.
    bTermDeviceManager = true;
    if (ZuDeviceManager::CPrintUtil::FindInstanceID(wsPrinter, wsAppName) == 0 &&
        ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinter, u"DovecastStatusUI", wsValue) == 0)
      wsDll = wsValue;
  }
  // Overrides the instance ID found above. When the printer data named the library, no instance ID
  // was looked up, and this value is the sole source of the application name.
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"AssociatedPrintDriverName",
                                                wsValue) == 0 &&
      !wsValue.empty())
    wsAppName = wsValue;
  // Also catches an empty configured value, which falls back to the default name.
  if (!IsPlainFileName(wsDll)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Refusing the status library name %s", wsDll.c_str());
    wsDll = u"DovecastStatusUI.dll";
  }
  if (wsAppName.empty()) {
    ZU_LOG_MODULE(ZuLogging::kLogWarning, u"No application name: no monitor");
  } else {
    const std::u16string wsDllPath = ZuUtils::CPathUtils::CombinePath(OwnModuleFolder(), wsDll);
    auto pFactory = std::make_unique<CDovecastStatusBusinessLogicFactory>();
    ZuBusinessLogic::CBusinessLogic* pLogic = pFactory->GetBusinessLogic();
    // Must be set before Run, since Main calls it. The guard is captured by reference and lives in
    // the caller's frame, which outlasts the run.
    pFactory->GetMediator().SetOnListOwned([&guard] { guard.Release(); });
    DWORD dwResult = pLogic->Init();
    pLogic->SetFlag(false);
    pLogic->SetCommandLine(u"DovecastStatus /app DovecastStatus");
    if (dwResult == 0) dwResult = pLogic->LoadUI(wsAppName, wsDllPath, true);
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"LoadUI returned %u", dwResult);
    // InitStateMachine parses the command line as the job, so the job text has to replace the
    // earlier line before Run.
    pLogic->SetCommandLine(wsText.c_str());
    dwResult = pLogic->Run(true);
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Run returned %u", dwResult);
    pLogic->DeInit();
    // Covers runs that ended before Main reached the callback; otherwise it has no effect.
    guard.Release();
    pFactory.reset();
  }
  if (bTermDeviceManager) ZuDeviceManager::TermDeviceManagerLib();
}

}  // namespace

void RunStatusMonitor(LPCWSTR pszCommandLine) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastStatus::RunStatusMonitor", u"%s", pszCommandLine ? pszCommandLine : u"");
  const std::u16string wsText = pszCommandLine != nullptr ? pszCommandLine : u"";
  CDovecastSettingsInfo job;
  if (!job.Deserialize(wsText)) ZU_LOG(ZuLogging::kLogError, u"The job text does not read whole");
  // Built before the first publish, so that looking for a monitor and becoming one form a single
  // step for other starters.
  CStartGuard guard(job.m_wsPrinterName);
  Publish published = PublishJob(job);
  if (published == Publish::Closing) {
    WaitForListGone(job.m_wsPrinterName);
    // The wait may have run out with the old list still there; a second Closing is treated like
    // NoMonitor.
    published = PublishJob(job);
  }
  if (published == Publish::Done) return;
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for a thread already initialised, passes this test and still needs the CoUninitialize
  // below.
  if (FAILED(hrCom)) {
    ZU_LOG(ZuLogging::kLogError, u"CoInitializeEx failed 0x%08X", static_cast<DWORD>(hrCom));
    return;
  }
  RunMonitor(wsText, job, guard);
  CoUninitialize();
}

}  // namespace ZuDovecastStatus
