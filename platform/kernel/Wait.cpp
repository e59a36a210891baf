#include "platform/kernel/Wait.h"

#include <algorithm>

#include "platform/kernel/Clock.h"
#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/RootSegment.h"
#include "platform/kernel/Sync.h"

namespace zu::kernel {
namespace {

constexpr DWORD kNotYet = 0xFFFFFFFEu;

DWORD ResultFor(WaitState s, size_t index) {
  return static_cast<DWORD>(index) + (s == WaitState::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
}

// One test of the objects under the kernel lock: the result when the wait is satisfied (objects taken), else
// kNotYet; `poll` tells whether any object needs polling.
DWORD TestOnce(const std::vector<Waitable*>& objects, bool waitAll, bool& poll) {
  KernelLock lock;
  poll = false;
  if (!waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      WaitState s = objects[i]->Test();
      if (s != WaitState::NotSignalled) {
        objects[i]->Acquire();
        return ResultFor(s, i);
      }
    }
  } else {
    DWORD result = WAIT_OBJECT_0;
    bool all = true;
    for (size_t i = 0; i < objects.size() && all; ++i) {
      WaitState s = objects[i]->Test();
      all = s != WaitState::NotSignalled;
      if (s == WaitState::Abandoned && result == WAIT_OBJECT_0) result = ResultFor(s, i);
    }
    if (all) {
      for (Waitable* w : objects) w->Acquire();
      return result;
    }
  }
  for (Waitable* w : objects) poll = poll || w->NeedsPolling();
  return kNotYet;
}

// The wait's place in the counts of waiters (the root's and each object's), held from before its first sleep to
// its end.
class WaiterCount {
 public:
  explicit WaiterCount(const std::vector<Waitable*>& objects) : m_objects(objects) {}
  ~WaiterCount() {
    if (!m_counted) return;
    {
      KernelLock lock;
      for (Waitable* w : m_objects) w->CountWaiter(-1);
    }
    detail::RemoveWaiter();
  }
  WaiterCount(const WaiterCount&) = delete;
  WaiterCount& operator=(const WaiterCount&) = delete;
  // True the first time (the wait is counted now), false once it is.
  bool Add() {
    if (m_counted) return false;
    detail::AddWaiter();
    {
      KernelLock lock;
      for (Waitable* w : m_objects) w->CountWaiter(+1);
    }
    m_counted = true;
    return true;
  }

 private:
  const std::vector<Waitable*>& m_objects;
  bool m_counted = false;
};

}  // namespace

DWORD WaitForWaitables(const std::vector<Waitable*>& objects, bool waitAll, DWORD milliseconds) {
  if (objects.size() > MAXIMUM_WAIT_OBJECTS + 1 ||
      std::find(objects.begin(), objects.end(), nullptr) != objects.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (waitAll) {
    // One object twice in a wait-all cannot be taken twice in one step: Windows refuses the mix.
    std::vector<Waitable*> sorted(objects);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
  }
  std::int64_t deadline = detail::DeadlineAfter(milliseconds);
  WaiterCount counted(objects);
  for (;;) {
    std::uint32_t seen = detail::Generation();
    bool poll = false;
    if (!objects.empty()) {
      DWORD r = TestOnce(objects, waitAll, poll);
      if (r != kNotYet) return r;
    }
    if (milliseconds == 0 || MonotonicNs() >= deadline) return WAIT_TIMEOUT;
    // Signals look for counted waiters only: count in, then test once more before the first sleep.
    if (!objects.empty() && counted.Add()) continue;
    detail::BlockUntil(seen, deadline, poll);
  }
}

bool ResolveWaitables(const HANDLE* handles, DWORD count, std::vector<std::shared_ptr<KernelObject>>& keep,
                      std::vector<Waitable*>& out) {
  if (count > 0 && !handles) {
    SetLastError(ERROR_NOACCESS);
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    auto obj = LookupHandle(handles[i]);
    Waitable* w = obj ? obj->AsWaitable() : nullptr;
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    keep.push_back(std::move(obj));
    out.push_back(w);
  }
  return true;
}

}  // namespace zu::kernel

using namespace zu::kernel;

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForSingleObjectEx(hHandle, dwMilliseconds, FALSE);
}

DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable) {
  return WaitForMultipleObjectsEx(1, &hHandle, FALSE, dwMilliseconds, bAlertable);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return WaitForMultipleObjectsEx(nCount, lpHandles, bWaitAll, dwMilliseconds, FALSE);
}

DWORD WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                               BOOL /*bAlertable*/) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> keep;
  std::vector<Waitable*> objects;
  if (!ResolveWaitables(lpHandles, nCount, keep, objects)) return WAIT_FAILED;
  return WaitForWaitables(objects, bWaitAll != FALSE, dwMilliseconds);
}

DWORD SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds, BOOL bAlertable) {
  auto obj = LookupHandle(hObjectToSignal);
  BOOL ok = FALSE;
  if (obj && obj->Kind() == ObjectKind::Event) ok = SetEvent(hObjectToSignal);
  else if (obj && obj->Kind() == ObjectKind::Mutex) ok = ReleaseMutex(hObjectToSignal);
  else if (obj && obj->Kind() == ObjectKind::Semaphore) ok = ReleaseSemaphore(hObjectToSignal, 1, nullptr);
  else SetLastError(ERROR_INVALID_HANDLE);
  if (!ok) return WAIT_FAILED;
  return WaitForSingleObjectEx(hObjectToWaitOn, dwMilliseconds, bAlertable);
}
