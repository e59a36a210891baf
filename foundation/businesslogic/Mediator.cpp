/*
 * Runs an application from start to end: Run creates the queue's handles, executes the derived
 * class's Main() on the calling thread, winds down and turns exceptions into error codes. In
 * threaded mode a second thread serves the command queue while the logic works; otherwise the
 * calling thread gets an apartment, and queued commands run only if the logic calls WaitAndProcess
 * itself. What the logic returns or throws passes through RunLogic, so the command thread is
 * joined and the user interface unloaded before Run reports it.
 */
#include "foundation/businesslogic/Mediator.h"

#include "foundation/businesslogic/Internal.h"
#include "foundation/businesslogic/UIColleague.h"
#include "foundation/logging/Logging.h"
#include "foundation/winapi/ComApi.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/Win32Exception.h"
#include "platform/com/AtlException.h"
#include "platform/com/ComError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuBusinessLogic {

using ZuWinApi::g_pKernelApi;

CMediator::CMediator(CUIColleague* pUIColleague) : m_pUIColleague(pUIColleague) {}

CMediator::~CMediator() = default;

DWORD CMediator::Main(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CMediator::Main");
  const DWORD dwResult = m_pUIColleague ? m_pUIColleague->BeginStartup() : ERROR_INVALID_ADDRESS;
  if (dwResult != 0) {
    // The result of EndStartup is dropped; the caller gets that of BeginStartup. Stop then makes
    // the receiving thread delete the commands still queued.
    if (m_pUIColleague) m_pUIColleague->EndStartup();
    Stop();
    return zuLog.SetResult(static_cast<HRESULT>(dwResult));
  }
  return zuLog.SetResult(static_cast<HRESULT>(GetFeatures(pProgress)));
}

DWORD CMediator::GetFeatures(ZuUtils::IProgress* /*pProgress*/) { return 0; }

bool CMediator::GetFlag() { return m_bFlag; }
void CMediator::SetFlag(bool bFlag) { m_bFlag = bFlag; }
LPCWSTR CMediator::GetCommandLine() { return m_pszCommandLine; }
void CMediator::SetCommandLine(LPCWSTR pszCommandLine) { m_pszCommandLine = pszCommandLine; }

// Exceptions of the logic end the run only after the command thread has been joined and the user interface
// unloaded; those of the framework's own steps end it at once.
DWORD CMediator::Run(bool bThreaded) {
  ZU_LOG_FUNCTION_ARGS(u"ZuBusinessLogic::CMediator::Run", u"threaded = %d", bThreaded);
  ZuUtils::CSehTranslatorScope translator;
  try {
    const DWORD dwInit = Initialize();
    if (dwInit != 0) {
      ZU_LOG(ZuLogging::kLogError, u"%s failed", u"IEXESide::Initialize()");
      return zuLog.SetResult(static_cast<HRESULT>(dwInit));
    }
    std::exception_ptr pThrown;
    const DWORD dwResult = bThreaded ? RunThreaded(pThrown) : RunInApartment(pThrown);
    WindDown();
    if (pThrown) std::rethrow_exception(pThrown);
    return zuLog.SetResult(static_cast<HRESULT>(dwResult));
  } catch (const _com_error& e) {
    ZU_LOG(ZuLogging::kLogException, u"CMediator::Run() threw _com_error %X", static_cast<DWORD>(e.Error()));
    // HRESULT_CODE keeps the low 16 bits: 0x80070005 becomes 5, the plain Windows error for access
    // denied.
    return zuLog.SetResult(static_cast<HRESULT>(HRESULT_CODE(e.Error())));
  } catch (const ZuUtils::CWin32Exception& e) {
    ZU_LOG(ZuLogging::kLogException, u"CMediator::Run() threw CWin32Exception %X", e.GetCode());
    return zuLog.SetResult(static_cast<HRESULT>(e.GetCode()));
  } catch (const std::exception& e) {
    ZU_LOG(ZuLogging::kLogException, u"CMediator::Run() threw std::exception(%S)", e.what());
    return zuLog.SetResult(static_cast<HRESULT>(ERROR_UNHANDLED_EXCEPTION));
  } catch (const ATL::CAtlException& e) {
    ZU_LOG(ZuLogging::kLogException, u"CMediator::Run() threw ATL::CAtlException %X", static_cast<DWORD>(e.m_hr));
    return zuLog.SetResult(static_cast<HRESULT>(HRESULT_CODE(e.m_hr)));
  } catch (...) {
    // Not one of the expected kinds: still a failure of the run, never a crash of the caller.
    ZU_LOG(ZuLogging::kLogException, u"CMediator::Run() threw an unknown exception");
    return zuLog.SetResult(static_cast<HRESULT>(ERROR_UNHANDLED_EXCEPTION));
  }
}

DWORD CMediator::RunThreaded(std::exception_ptr& pThrown) {
  const std::uintptr_t thread =
      g_pKernelApi->BeginThreadEx(nullptr, 0, &CMediator::CommandThreadStub, this, 0, nullptr);
  if (!thread) {
    const DWORD dwError = Internal::FailureCode();
    ZU_LOG_MODULE(ZuLogging::kLogError, u"_beginthreadex(..&CMediator::CommandThreadStub...) returned %d", dwError);
    return dwError;
  }
  m_hCommandThread = reinterpret_cast<HANDLE>(thread);
  const DWORD dwResult = RunLogic(pThrown);
  // The command in progress is finished, then the rest of the queue is deleted unexecuted, so the
  // logic must not return before the commands it depends on have run. The join has no time limit:
  // a command that never returns keeps Run from returning.
  Stop();
  g_pKernelApi->WaitForSingleObject(m_hCommandThread, INFINITE);
  g_pKernelApi->CloseHandle(m_hCommandThread);
  m_hCommandThread = nullptr;
  return dwResult;
}

DWORD CMediator::RunInApartment(std::exception_ptr& pThrown) {
  const HRESULT hr = ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for a thread already in such an apartment, counts as success and is balanced by
  // CoUninitialize below. A thread already in the multithreaded apartment gives 0x80010106, which
  // is returned as 0x0106, that is 262.
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CoInitializeEx() failed 0x%08X", static_cast<DWORD>(hr));
    return HRESULT_CODE(hr);
  }
  const DWORD dwResult = RunLogic(pThrown);
  ZuWinApi::g_pComApi->CoUninitialize();
  return dwResult;
}

DWORD CMediator::RunLogic(std::exception_ptr& pThrown) {
  try {
    return Main();
  } catch (...) {
    pThrown = std::current_exception();
    // Not reported as a success: Run rethrows pThrown before it gets to the result.
    return 0;
  }
}

void CMediator::WindDown() {
  // No command thread waits on these handles any more. UnloadUI then joins the colleague's own
  // thread, if it has one.
  CCommandReceiver::UnInitialize();
  if (m_pUIColleague) m_pUIColleague->UnloadUI();
}

// A wait that fails ends the loop too: it would fail again at once and never let Run join this thread.
unsigned WINAPI CMediator::CommandThreadStub(void* pThis) {
  auto* pMediator = static_cast<CMediator*>(pThis);
  ZuUtils::CSehTranslatorScope translator;
  const HRESULT hr = ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DWORD dwResult = 0;
  if (SUCCEEDED(hr)) {
    try {
      do {
        // Results 0, 1 and 574 keep the loop going, so a command that throws does not end the
        // thread.
        dwResult = pMediator->WaitAndProcess();
      } while (dwResult != ERROR_CANCELLED && dwResult != WAIT_FAILED);
    } catch (...) {
      // ProcessFirst already turns exceptions of Execute into 574; this takes those raised
      // elsewhere, such as while messages are dispatched.
      ZU_LOG_MODULE(ZuLogging::kLogException, u"CMediator::CommandThreadStub() caught an exception");
      dwResult = ERROR_UNHANDLED_EXCEPTION;
    }
    ZuWinApi::g_pComApi->CoUninitialize();
  }
  return dwResult;
}

}  // namespace ZuBusinessLogic
