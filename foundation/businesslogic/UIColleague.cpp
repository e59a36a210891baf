/*
 * Connects the application to a user-interface library loaded at run time: LoadUI resolves the
 * library's create and destroy functions, passes itself as the IEXESide and keeps the IUISide it
 * gets back, to which calls, notifications and progress are then forwarded. The receiver thread is
 * started after the UI side has been created, because its OnIdle may call EndStartup on it;
 * UnloadUI takes things down in the reverse order. While a start-up is pending, no progress
 * display is begun.
 */
#include "foundation/businesslogic/UIColleague.h"

#include "foundation/businesslogic/Internal.h"
#include "foundation/businesslogic/Mediator.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/CommandLine.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/module/Library.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuBusinessLogic {

using ZuWinApi::g_pKernelApi;

CUIColleague::CUIColleague(CMediator* pMediator) : m_pMediator(pMediator) {}

// Joins the receiver thread while OnIdle can still be called on this class.
CUIColleague::~CUIColleague() { CUIColleague::UnloadUI(); }

bool CUIColleague::OnIdle() {
  // The exchange reads and clears the flag in one step. If BeginStartup on another thread sets it
  // again before the return, the result is true and the next pass, 50 ms later, ends that
  // start-up.
  if (m_bStartupPending.exchange(false)) EndStartup();
  return m_bStartupPending;
}

void CUIColleague::ReadAppName() {
  const ZuUtils::CCommandLine commandLine(m_pMediator ? m_pMediator->GetCommandLine() : nullptr);
  std::u16string wsApp;
  if (!commandLine.GetValue(u"app", wsApp)) wsApp.clear();
  m_wsAppName = wsApp;
}

DWORD CUIColleague::LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) {
  ZU_LOG_FUNCTION_ARGS(u"ZuBusinessLogic::CUIColleague::LoadUI", u"name = %s, dll = %s, threaded = %d",
                       wsName.c_str(), wsDllPath.c_str(), bThreaded);
  if (m_hModule || m_pUISide) UnloadUI();
  m_wsName = wsName;
  // The mediator's command line is read once here, so SetCommandLine must come before LoadUI. Both
  // names are set before CreateUIInstance, as the library can ask for them from there.
  ReadAppName();
  const HMODULE hModule = g_pKernelApi->LoadLibraryW(wsDllPath.c_str());
  if (!hModule) return zuLog.SetResult(static_cast<HRESULT>(Internal::FailureCode(ERROR_MOD_NOT_FOUND)));
  FARPROC pfnCreate = g_pKernelApi->GetProcAddress(hModule, "CreateUIInstance");
  // Looked up only when the first was found, so the last error belongs to the export that is
  // missing.
  FARPROC pfnDestroy = pfnCreate ? g_pKernelApi->GetProcAddress(hModule, "DestroyUIInstance") : nullptr;
  if (!pfnCreate || !pfnDestroy) {
    // Taken before FreeLibrary, which may change it.
    const DWORD dwError = Internal::FailureCode(ERROR_PROC_NOT_FOUND);
    ZU_LOG(ZuLogging::kLogError, u"%s not found", pfnCreate ? u"DestroyUIInstance" : u"CreateUIInstance");
    g_pKernelApi->FreeLibrary(hModule);
    return zuLog.SetResult(static_cast<HRESULT>(dwError));
  }
  m_hModule = hModule;
  m_pfnCreate = zu::ProcAs<PFN_CreateUIInstance>(pfnCreate);
  m_pfnDestroy = zu::ProcAs<PFN_DestroyUIInstance>(pfnDestroy);
  m_pUISide = m_pfnCreate(static_cast<IEXESide*>(this));
  // Not a failure of the load: the result can still be 0, and BeginStartup later reports 487.
  if (!m_pUISide) ZU_LOG(ZuLogging::kLogWarning, u"CreateUIInstance returned no UI side");
  const DWORD dwResult = Initialize(bThreaded);
  if (dwResult != 0) {
    ZU_LOG(ZuLogging::kLogError, u"%s failed", u"CUIColleague::Initialize ();");
    return zuLog.SetResult(static_cast<HRESULT>(dwResult));
  }
  return 0;
}

DWORD CUIColleague::Initialize(bool bThreaded) {
  ZU_LOG_FUNCTION_ARGS(u"ZuBusinessLogic::CUIColleague::Initialize", u"threaded = %d", bThreaded);
  // Set before the start, so that UnloadUI also closes the handles of a start that failed halfway.
  m_bThreaded = bThreaded;
  if (bThreaded) {
    const DWORD dwResult = CThreadedCommandReceiver::Initialize();
    if (dwResult != 0) {
      ZU_LOG(ZuLogging::kLogError, u"%s failed", u"CThreadedCommandReceiver::Initialize ()");
      return zuLog.SetResult(static_cast<HRESULT>(dwResult));
    }
  }
  m_bInitialized = true;
  return 0;
}

void CUIColleague::UnloadUI() {
  // The order matters: the thread uses the UI side, and the function that destroys the UI side
  // lies in the library.
  if (m_bThreaded) CThreadedCommandReceiver::UnInitialize();
  if (m_pfnDestroy && m_pUISide) m_pfnDestroy(m_pUISide);
  if (m_hModule) g_pKernelApi->FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_pUISide = nullptr;
  m_pfnCreate = nullptr;
  m_pfnDestroy = nullptr;
  m_bInitialized = false;
}

IUISide* CUIColleague::GetUISide() { return m_pUISide; }
CMediator* CUIColleague::GetMediator() { return m_pMediator; }

DWORD CUIColleague::BeginStartup() {
  if (!m_pUISide) return ERROR_INVALID_ADDRESS;
  const DWORD dwResult = m_pUISide->BeginStartup();
  // A failed start-up is not pending, so OnIdle will not end it; CMediator::Main does.
  m_bStartupPending = dwResult == 0;
  return dwResult;
}

DWORD CUIColleague::EndStartup() {
  m_bStartupPending = false;
  if (!m_pUISide) return ERROR_INVALID_ADDRESS;
  return m_pUISide->EndStartup();
}

DWORD CUIColleague::CallUI(const IUIFeatures* pFeatures, DWORD dwId, ...) {
  va_list args;
  va_start(args, dwId);
  const DWORD dwResult = CallUIV(pFeatures, dwId, args);
  va_end(args);
  return dwResult;
}

DWORD CUIColleague::CallUIV(const IUIFeatures* pFeatures, DWORD dwId, va_list args) {
  if (!m_pUISide) return ERROR_INVALID_ADDRESS;
  return m_pUISide->Call(pFeatures, dwId, args);
}

DWORD CUIColleague::NotifyUI(DWORD dwAction, ...) {
  if (!m_pUISide) return ERROR_INVALID_ADDRESS;
  va_list args;
  va_start(args, dwAction);
  const DWORD dwResult = m_pUISide->Notify(dwAction, args);
  va_end(args);
  return dwResult;
}

const std::u16string& CUIColleague::GetName() { return m_wsName; }
const std::u16string& CUIColleague::GetAppName() { return m_wsAppName; }

bool CUIColleague::OnProgress(double dPercent, DWORD dwMessageId, va_list args) {
  if (!m_pUISide) return true;
  return m_pUISide->OnProgress(dPercent, dwMessageId, args);
}

void CUIColleague::BeginProgress(ULONG_PTR owner, DWORD dwValue) {
  if (!m_pUISide || m_bStartupPending) return;
  ULONG_PTR none = 0;
  // 0 marks the display as free, so an owner must not be 0. After owner 16 has begun, owner 32 is
  // turned away here and its EndProgress fails the same kind of comparison; only 16 can end the
  // display.
  if (!m_ProgressOwner.compare_exchange_strong(none, owner)) return;
  m_pUISide->BeginProgress(dwValue);
}

void CUIColleague::EndProgress(ULONG_PTR owner) {
  if (!m_pUISide || owner == 0) return;
  // A copy, because a failed exchange overwrites its first argument.
  ULONG_PTR expected = owner;
  if (!m_ProgressOwner.compare_exchange_strong(expected, 0)) return;
  m_pUISide->EndProgress();
}

}  // namespace ZuBusinessLogic
