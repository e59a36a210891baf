/*
 * Hands work from other threads to one receiving thread: commands go into a locked queue, a
 * semaphore counts them, and the receiving thread takes one per wake-up, executes it and disposes
 * of it. The two handles double as the state: both null is not initialised, both set is running,
 * and a semaphore without a stop event means that a stop has been handled. Initialize must come
 * before the first wait, and the thread must have left its wait before UnInitialize closes the
 * handles.
 */
#include "foundation/businesslogic/CommandReceiver.h"

#include <exception>

#include "foundation/businesslogic/Internal.h"
#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/UserApi.h"
#include "platform/kernel/Sync.h"
#include "platform/user/Message.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuBusinessLogic {

using Internal::CLock;
using ZuWinApi::g_pKernelApi;

namespace {
constexpr LONG kMaxQueued = 0x7FFFFFFF;
}

CCommandReceiver::CCommandReceiver() {
  g_pKernelApi->InitializeCriticalSection(&m_csQueue);
  g_pKernelApi->InitializeCriticalSection(&m_csProcessing);
}

CCommandReceiver::~CCommandReceiver() {
  // Qualified, since the derived parts are gone by now. It locks m_csQueue, so the critical
  // sections are deleted last.
  CCommandReceiver::UnInitialize();
  std::deque<CCommand*> remaining;
  remaining.swap(m_Queue);
  for (CCommand* pCommand : remaining) DisposeCommand(pCommand);
  g_pKernelApi->DeleteCriticalSection(&m_csProcessing);
  g_pKernelApi->DeleteCriticalSection(&m_csQueue);
}

DWORD CCommandReceiver::Queue(CCommand* pCommand) {
  bool bStopped = false;
  {
    CLock lock(&m_csQueue);
    // The stop was handled: nobody will ever take this command off the queue.
    bStopped = !m_hStopEvent && m_hSemaphore;
    if (!bStopped) {
      m_Queue.push_back(pCommand);
      if (m_hSemaphore) ::ReleaseSemaphore(m_hSemaphore, 1, nullptr);
    }
  }
  // Outside the lock, because disposal runs the command's destructor and perhaps its invoker.
  if (bStopped) DisposeCommand(pCommand);
  return 0;
}

DWORD CCommandReceiver::WaitAndProcess() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CCommandReceiver::WaitAndProcess");
  ZU_LOG(ZuLogging::kLogInfo, u"crit=%p, thread id=0x%X", static_cast<void*>(&m_csProcessing),
         g_pKernelApi->GetCurrentThreadId());
  CLock processing(&m_csProcessing);
  if (!m_hStopEvent && m_hSemaphore) return ERROR_CANCELLED;
  for (;;) {
    // The lowest signalled index wins, so a stop goes ahead of commands that are already waiting.
    const HANDLE handles[2] = {m_hStopEvent, m_hSemaphore};
    const DWORD dwWait = ZuWinApi::g_pUserApi->MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
    if (dwWait == WAIT_OBJECT_0) {
      Drain();
      return ERROR_CANCELLED;
    }
    if (dwWait == WAIT_OBJECT_0 + 1) {
      const DWORD dwResult = ProcessFirst();
      if (dwResult == ERROR_UNHANDLED_EXCEPTION) zuLog.SetResult(dwResult);
      return dwResult;
    }
    if (dwWait != WAIT_OBJECT_0 + 2) {
      ZU_LOG(ZuLogging::kLogError, u"MsgWaitForMultipleObjects() returned 0x%X, error %u", dwWait, ::GetLastError());
      return zuLog.SetResult(dwWait);
    }
    DispatchMessages();
  }
}

DWORD CCommandReceiver::ProcessFirst() {
  CCommand* pCommand = nullptr;
  {
    CLock lock(&m_csQueue);
    // Drain leaves the semaphore's count alone: if 3 waiting commands are drained and Initialize
    // then makes a new stop event, the next 3 wake-ups find nothing here unless more was queued.
    if (m_Queue.empty()) return 1;
    pCommand = m_Queue.front();
    m_Queue.pop_front();
  }
  if (!pCommand) return 0;
  DWORD dwResult = 0;
  try {
    // Runs without the queue lock, so that other threads can queue meanwhile.
    pCommand->Execute();
  } catch (const std::exception& e) {
    ZU_LOG_MODULE(ZuLogging::kLogException, u"CCommand::Execute() threw std::exception(%S)", e.what());
    dwResult = ERROR_UNHANDLED_EXCEPTION;
  } catch (...) {
    ZU_LOG_MODULE(ZuLogging::kLogException, u"CCommand::Execute() threw an exception");
    dwResult = ERROR_UNHANDLED_EXCEPTION;
  }
  DisposeCommand(pCommand);
  return dwResult;
}

void CCommandReceiver::Drain() {
  std::deque<CCommand*> drained;
  {
    CLock lock(&m_csQueue);
    drained.swap(m_Queue);
    if (m_hStopEvent) {
      g_pKernelApi->CloseHandle(m_hStopEvent);
      m_hStopEvent = nullptr;
    }
  }
  for (CCommand* pCommand : drained) DisposeCommand(pCommand);
}

void CCommandReceiver::DispatchMessages() {
  MSG msg{};
  // Empties the message queue, since the wait wakes for new input only and would not report
  // messages already seen.
  while (ZuWinApi::g_pUserApi->PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CCommandReceiver::Stop() {
  CLock lock(&m_csQueue);
  // The lock keeps Drain or UnInitialize from closing the event between the test and the call.
  if (m_hStopEvent) g_pKernelApi->SetEvent(m_hStopEvent);
}

DWORD CCommandReceiver::Initialize() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CCommandReceiver::Initialize");
  CLock lock(&m_csQueue);
  if (!m_hSemaphore) {
    m_hSemaphore = ::CreateSemaphoreW(nullptr, 0, kMaxQueued, nullptr);
    if (!m_hSemaphore) {
      const DWORD dwError = Internal::FailureCode();
      ZU_LOG(ZuLogging::kLogError, u"CreateSemaphore();");
      return zuLog.SetResult(dwError);
    }
  }
  if (!m_hStopEvent) {
    // Auto-reset: the wait that sees the stop consumes it.
    m_hStopEvent = g_pKernelApi->CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hStopEvent) {
      const DWORD dwError = Internal::FailureCode();
      ZU_LOG(ZuLogging::kLogError, u"CreateEvent()");
      // A semaphore left without a stop event would look like a handled stop to Queue and
      // WaitAndProcess.
      g_pKernelApi->CloseHandle(m_hSemaphore);
      m_hSemaphore = nullptr;
      return zuLog.SetResult(dwError);
    }
  }
  return 0;
}

DWORD CCommandReceiver::UnInitialize() {
  CLock lock(&m_csQueue);
  if (m_hStopEvent) {
    g_pKernelApi->CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
  }
  if (m_hSemaphore) {
    g_pKernelApi->CloseHandle(m_hSemaphore);
    m_hSemaphore = nullptr;
  }
  return 0;
}

}  // namespace ZuBusinessLogic
