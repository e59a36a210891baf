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

// The wait's place in the counts of waiters: the root's, and each object's that keeps one. A signal looks at
// these counts only, so a wait is counted before the last test ahead of its first sleep. Counting and uncounting
// happen under the kernel lock, inside a test where one is made anyway.
class WaiterCount {
 public:
  explicit WaiterCount(const std::vector<Waitable*>& objects) : m_objects(objects) {}
  ~WaiterCount() {
    if (!m_counted) return;
    KernelLock lock;
    Remove();
  }
  WaiterCount(const WaiterCount&) = delete;
  WaiterCount& operator=(const WaiterCount&) = delete;

  bool Counted() const { return m_counted; }
  // Under the kernel lock, after a test that failed. True when every object keeps its own count: their signals
  // are made under the kernel lock, so they were either seen by that test or will see this count. Any other
  // object may have changed between that test and the count; the caller tests again before it sleeps.
  bool Add() {
    detail::AddWaiter();
    bool own = true;
    for (Waitable* w : m_objects) own = w->CountWaiter(+1) && own;
    m_counted = true;
    return own;
  }
  // Under the kernel lock.
  void Remove() {
    for (Waitable* w : m_objects) w->CountWaiter(-1);
    detail::RemoveWaiter();
    m_counted = false;
  }

 private:
  const std::vector<Waitable*>& m_objects;
  bool m_counted = false;
};

// Takes the objects when the wait is satisfied: the result, else kNotYet. Under the kernel lock.
DWORD TakeIfSatisfied(const std::vector<Waitable*>& objects, bool waitAll) {
  if (!waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      WaitState s = objects[i]->Test();
      if (s != WaitState::NotSignalled) {
        objects[i]->Acquire();
        return ResultFor(s, i);
      }
    }
    return kNotYet;
  }
  DWORD result = WAIT_OBJECT_0;
  for (size_t i = 0; i < objects.size(); ++i) {
    WaitState s = objects[i]->Test();
    if (s == WaitState::NotSignalled) return kNotYet;
    if (s == WaitState::Abandoned && result == WAIT_OBJECT_0) result = ResultFor(s, i);
  }
  for (Waitable* w : objects) w->Acquire();
  return result;
}

struct TestOutcome {
  DWORD result = kNotYet;
  bool poll = false;       // an object needs polling
  bool testAgain = false;  // counted just now: test once more before sleeping
};

// One test of the objects under the kernel lock. A satisfied wait leaves the counts; with `count`, a wait that is
// not satisfied joins them.
TestOutcome TestOnce(const std::vector<Waitable*>& objects, bool waitAll, WaiterCount& counted, bool count) {
  KernelLock lock;
  TestOutcome out;
  out.result = TakeIfSatisfied(objects, waitAll);
  if (out.result != kNotYet) {
    if (counted.Counted()) counted.Remove();
    return out;
  }
  for (Waitable* w : objects) out.poll = out.poll || w->NeedsPolling();
  if (count && !counted.Counted()) out.testAgain = !counted.Add();
  return out;
}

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
    TestOutcome t;
    if (!objects.empty()) {
      t = TestOnce(objects, waitAll, counted, milliseconds != 0);
      if (t.result != kNotYet) return t.result;
    }
    if (milliseconds == 0 || MonotonicNs() >= deadline) return WAIT_TIMEOUT;
    if (t.testAgain) continue;
    detail::BlockUntil(seen, deadline, t.poll);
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
