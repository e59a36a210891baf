#pragma once
// A module's last filter answer for lines that cannot pass, kept so that a trace call with tracing off needs
// neither the RegValues block's mutex nor the module's critical section. It is stored under the block's mutex and
// read without any lock (a sequence count guards against a torn read); it holds only while no module of the
// image has read the registry since (the block's read count) and the poll interval has not run out.
#include <atomic>

#include "platform/base/WinTypes.h"

namespace ZuLogging {

class CLogQuickFilter {
 public:
  // True when a line of these kinds surely does not pass: the stored answer is the one the filter would give
  // now, for every source file.
  bool Refuses(DWORD dwKinds, DWORD dwReads, DWORD dwNow) const {
    const DWORD dwSeq = m_dwSeq.load(std::memory_order_acquire);
    if (dwSeq & 1) return false;
    const DWORD dwOpen = m_dwOpenKinds.load(std::memory_order_relaxed);
    const DWORD dwStoredReads = m_dwReads.load(std::memory_order_relaxed);
    const DWORD dwLastRead = m_dwLastRead.load(std::memory_order_relaxed);
    const DWORD dwInterval = m_dwInterval.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (m_dwSeq.load(std::memory_order_relaxed) != dwSeq) return false;
    return (dwOpen & dwKinds) == 0 && dwStoredReads == dwReads && dwNow - dwLastRead <= dwInterval;
  }

  // Under the block's mutex. dwOpenKinds: every kind that some settings of the module (its own or a source
  // file's) let through; all bits set stores nothing that could refuse.
  void Store(DWORD dwOpenKinds, DWORD dwReads, DWORD dwLastRead, DWORD dwInterval) {
    const DWORD dwSeq = m_dwSeq.load(std::memory_order_relaxed);
    m_dwSeq.store(dwSeq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_dwOpenKinds.store(dwOpenKinds, std::memory_order_relaxed);
    m_dwReads.store(dwReads, std::memory_order_relaxed);
    m_dwLastRead.store(dwLastRead, std::memory_order_relaxed);
    m_dwInterval.store(dwInterval, std::memory_order_relaxed);
    m_dwSeq.store(dwSeq + 2, std::memory_order_release);
  }

 private:
  std::atomic<DWORD> m_dwSeq{0};
  std::atomic<DWORD> m_dwOpenKinds{0xFFFFFFFFu};
  std::atomic<DWORD> m_dwReads{0};
  std::atomic<DWORD> m_dwLastRead{0};
  std::atomic<DWORD> m_dwInterval{0};
};

}  // namespace ZuLogging
