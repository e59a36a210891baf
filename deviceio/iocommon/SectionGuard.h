#pragma once
// Holds a critical section for the life of a scope.
#include "platform/kernel/CriticalSection.h"

namespace ZuIOStack {

class CSectionGuard {
 public:
  explicit CSectionGuard(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~CSectionGuard() { LeaveCriticalSection(&m_cs); }
  CSectionGuard(const CSectionGuard&) = delete;
  CSectionGuard& operator=(const CSectionGuard&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};

}  // namespace ZuIOStack
