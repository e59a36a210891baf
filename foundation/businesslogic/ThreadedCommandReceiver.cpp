/*
 * Gives a command receiver its own thread, which alternates between the derived class's OnIdle and
 * waiting for one command until a stop arrives. Initialize creates the base's handles before the
 * thread that waits on them; UnInitialize signals the stop, joins the thread and only then closes
 * those handles. It must therefore not be called on the receiver thread, which would wait for
 * itself.
 */
#include "foundation/businesslogic/ThreadedCommandReceiver.h"

#include "foundation/businesslogic/Internal.h"
#include "foundation/logging/Logging.h"
#include "foundation/winapi/ComApi.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/Win32Exception.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuBusinessLogic {

using ZuWinApi::g_pKernelApi;

namespace {
constexpr DWORD kIdleSleepMs = 50;
}

// A derived receiver must stop the thread in its own destructor (the thread calls its OnIdle); this is the last
// chance for one that did not.
CThreadedCommandReceiver::~CThreadedCommandReceiver() {
  if (m_hThread) CThreadedCommandReceiver::UnInitialize();
}

DWORD CThreadedCommandReceiver::Initialize() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CThreadedCommandReceiver::Initialize");
  const DWORD dwResult = CCommandReceiver::Initialize();
  if (dwResult != 0) {
    ZU_LOG(ZuLogging::kLogError, u"%s failed", u"CCommandReceiver::Initialize()");
    return zuLog.SetResult(dwResult);
  }
  if (m_hThread) return 0;
  const std::uintptr_t thread =
      g_pKernelApi->BeginThreadEx(nullptr, 0, &CThreadedCommandReceiver::TargetReceiverThreadStub, this, 0, nullptr);
  if (!thread) {
    const DWORD dwError = Internal::FailureCode();
    ZU_LOG(ZuLogging::kLogError, u"_beginthreadex(...TargetReceiverThreadStub...);");
    // The base's handles stay open after this failure; another call finds them and retries only
    // the thread.
    return zuLog.SetResult(dwError);
  }
  m_hThread = reinterpret_cast<HANDLE>(thread);
  return 0;
}

DWORD CThreadedCommandReceiver::UnInitialize() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CThreadedCommandReceiver::UnInitialize");
  Stop();
  DWORD dwWait = WAIT_OBJECT_0;
  if (m_hThread) {
    dwWait = g_pKernelApi->WaitForSingleObject(m_hThread, INFINITE);
    g_pKernelApi->CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  CCommandReceiver::UnInitialize();
  return dwWait;
}

unsigned WINAPI CThreadedCommandReceiver::TargetReceiverThreadStub(void* pThis) {
  auto* pReceiver = static_cast<CThreadedCommandReceiver*>(pThis);
  ZuUtils::CSehTranslatorScope translator;
  const HRESULT hr = ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DWORD dwResult = 0;
  // An exception must not end the process from a thread nobody joins in a catch.
  try {
    dwResult = pReceiver->TargetReceiverThread();
  } catch (const std::exception& e) {
    ZU_LOG_MODULE(ZuLogging::kLogException, u"TargetReceiverThread() threw std::exception(%S)", e.what());
    dwResult = ERROR_UNHANDLED_EXCEPTION;
  } catch (...) {
    ZU_LOG_MODULE(ZuLogging::kLogException, u"TargetReceiverThread() threw an exception");
    dwResult = ERROR_UNHANDLED_EXCEPTION;
  }
  if (SUCCEEDED(hr)) ZuWinApi::g_pComApi->CoUninitialize();
  return dwResult;
}

DWORD CThreadedCommandReceiver::TargetReceiverThread() {
  DWORD dwResult = 0;
  for (;;) {
    // While OnIdle gives true, this loop runs no command and pumps no messages; a stop is noticed
    // after the sleep.
    if (OnIdle()) {
      g_pKernelApi->Sleep(kIdleSleepMs);
    } else {
      dwResult = WaitAndProcess();
      // Drain has closed the stop event by now, so the poll below must not be reached.
      if (dwResult == ERROR_CANCELLED) return 0;
    }
    // A zero timeout only polls. The event is auto-reset, so a stop seen here is used up and the
    // thread has to leave at once; commands not yet run stay in the queue. A failed wait ends the
    // thread too.
    if (g_pKernelApi->WaitForSingleObject(StopEvent(), 0) != WAIT_TIMEOUT) return dwResult;
  }
}

}  // namespace ZuBusinessLogic
