#pragma once
// Helpers the framework's source files share.
#include "foundation/winapi/KernelApi.h"

namespace ZuBusinessLogic::Internal {

// Holds a critical section for a scope, also when the scope is left by an exception.
class CLock {
 public:
  explicit CLock(CRITICAL_SECTION* pSection) : m_pSection(pSection) {
    ZuWinApi::g_pKernelApi->EnterCriticalSection(m_pSection);
  }
  ~CLock() { ZuWinApi::g_pKernelApi->LeaveCriticalSection(m_pSection); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  CRITICAL_SECTION* m_pSection;
};

// The last error of a call that failed; a failure that left no error must not read as success.
inline DWORD FailureCode(DWORD dwFallback = ERROR_NOT_ENOUGH_MEMORY) {
  const DWORD dwError = ::GetLastError();
  return dwError ? dwError : dwFallback;
}

}  // namespace ZuBusinessLogic::Internal
