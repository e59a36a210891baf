#pragma once
// Commands that record what happens to them, and a kernel wrapper whose chosen calls fail.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/businesslogic/Command.h"
#include "foundation/winapi/KernelApi.h"

namespace ZuBusinessLogic::testing {

// What a set of commands went through: the order they ran in, the threads they ran on, how many died.
struct CommandRecord {
  std::mutex lock;
  std::vector<int> executed;
  std::vector<DWORD> threads;
  std::atomic<int> destroyed{0};

  std::vector<int> Executed() {
    std::lock_guard<std::mutex> guard(lock);
    return executed;
  }
};

class CRecordingCommand : public CCommand {
 public:
  CRecordingCommand(CCommandReceiver* pReceiver, CCommandInvoker* pInvoker, CommandRecord& record, int nId,
                    std::function<void()> body = {})
      : CCommand(pReceiver, pInvoker), m_Record(record), m_nId(nId), m_Body(std::move(body)) {}
  ~CRecordingCommand() override { ++m_Record.destroyed; }

  void Execute() override {
    {
      std::lock_guard<std::mutex> guard(m_Record.lock);
      m_Record.executed.push_back(m_nId);
      m_Record.threads.push_back(::GetCurrentThreadId());
    }
    if (m_Body) m_Body();
  }

 private:
  CommandRecord& m_Record;
  int m_nId;
  std::function<void()> m_Body;
};

// Replaces the process's kernel wrapper for a scope; the chosen calls fail with the given error.
class CFailingKernelApi : public ZuWinApi::CKernelApi {
 public:
  bool bFailCreateEvent = false;
  bool bFailBeginThread = false;
  DWORD dwError = ERROR_NOT_ENOUGH_MEMORY;

  HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL bManualReset, BOOL bInitialState,
                      LPCWSTR lpName) override {
    if (!bFailCreateEvent) return ZuWinApi::CKernelApi::CreateEventW(attributes, bManualReset, bInitialState, lpName);
    ::SetLastError(dwError);
    return nullptr;
  }
  std::uintptr_t BeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* arg,
                               unsigned flags, unsigned* threadId) override {
    if (!bFailBeginThread) return ZuWinApi::CKernelApi::BeginThreadEx(security, stackSize, start, arg, flags, threadId);
    ::SetLastError(dwError);
    return 0;
  }
};

class CKernelApiScope {
 public:
  explicit CKernelApiScope(ZuWinApi::IKernelApi* pApi) : m_pPrevious(ZuWinApi::g_pKernelApi) {
    ZuWinApi::g_pKernelApi = pApi;
  }
  ~CKernelApiScope() { ZuWinApi::g_pKernelApi = m_pPrevious; }

 private:
  ZuWinApi::IKernelApi* m_pPrevious;
};

}  // namespace ZuBusinessLogic::testing
