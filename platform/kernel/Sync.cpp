/*
 * Implements events, mutexes and semaphores with one object class whose state sits in the object
 * itself or in a shared named entry. Creating and opening resolve the name, reuse or register this
 * process's proxy and end in a handle. Setting and releasing start from the handle, change the
 * state under the kernel lock and notify waiters once the lock is dropped. The waiting side sees
 * the same state through Test, Acquire and NeedsPolling. Each thread also lists the mutexes it has
 * taken, so that its exit can mark them abandoned.
 */
#include "platform/kernel/Sync.h"

#include <algorithm>
#include <functional>
#include <unistd.h>
#include <vector>

#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/NamedObject.h"

namespace zu::kernel::detail {
namespace {

std::uint32_t SelfThread() {
  thread_local const std::uint32_t tid = static_cast<std::uint32_t>(::gettid());
  return tid;
}

bool OwnedByCaller(const SyncState& s) {
  return s.ownerProcess.pid == SelfProcess().pid && s.ownerProcess.startTime == SelfProcess().startTime &&
         s.ownerThread == SelfThread();
}

// The wait methods take no lock themselves. The caller must hold the kernel lock from Test through
// the Acquire that follows, or another thread could take the object in between.
class SyncObject : public KernelObject, public Waitable, public std::enable_shared_from_this<SyncObject> {
 public:
  explicit SyncObject(ObjectKind kind) : KernelObject(kind) {}
  Waitable* AsWaitable() override { return this; }
  WaitState Test() override;
  void Acquire() override;
  bool NeedsPolling() override;
  bool CountWaiter(int delta) override {
    // A delta of -1 converts to 4294967295, and unsigned wraparound makes the addition a
    // subtraction: 3 waiters become 2.
    State().waiters += static_cast<std::uint32_t>(delta);
    return true;
  }
  // Under the kernel lock: whether a change of the state needs NotifyWaiters.
  bool Watched() { return State().waiters != 0; }
  SyncState& State() { return m_holder.State(); }
  StateHolder& Holder() { return m_holder; }

 private:
  StateHolder m_holder;
};

// The mutexes the thread owns, abandoned at its exit. The flag outlives the list among the thread's exit
// handlers, whose order between files is not fixed.
thread_local bool t_ownedGone = false;
struct OwnedMutexes {
  // These references keep an owned mutex alive after its last handle is closed, until it is
  // released or the thread ends.
  std::vector<std::shared_ptr<SyncObject>> list;
  ~OwnedMutexes() {
    // Must come before the flag is set, because the call returns at once when it finds the flag.
    AbandonOwnedMutexes();
    t_ownedGone = true;
  }
};
thread_local OwnedMutexes t_owned;

WaitState SyncObject::Test() {
  const SyncState& s = State();
  switch (Kind()) {
    case ObjectKind::Event:
      return s.signalled ? WaitState::Signalled : WaitState::NotSignalled;
    case ObjectKind::Semaphore:
      return s.count > 0 ? WaitState::Signalled : WaitState::NotSignalled;
    case ObjectKind::Mutex:
      // The abandoned mark stays on a free mutex until the next Acquire clears it, so one new
      // owner learns of it.
      if (s.ownerProcess.pid == 0) return s.abandoned ? WaitState::Abandoned : WaitState::Signalled;
      if (OwnedByCaller(s)) return WaitState::Signalled;
      if (s.ownerProcess.pid == SelfProcess().pid) return WaitState::NotSignalled;
      // A process that died could not set the mark, so abandonment is inferred here. Test changes
      // nothing; Acquire later overwrites the dead owner's fields.
      return ProcessAlive(s.ownerProcess) ? WaitState::NotSignalled : WaitState::Abandoned;
    default:
      return WaitState::NotSignalled;
  }
}

// Relies on Test having just reported the object as available: the semaphore count is lowered
// unchecked, and a mutex's owner is overwritten.
void SyncObject::Acquire() {
  SyncState& s = State();
  switch (Kind()) {
    case ObjectKind::Event:
      // An auto-reset event is used up by the wait it satisfies; a manual-reset one stays
      // signalled until it is reset.
      if (!s.manualReset) s.signalled = 0;
      break;
    case ObjectKind::Semaphore:
      --s.count;
      break;
    case ObjectKind::Mutex:
      // Taking it again only deepens the recursion: after two acquisitions it is 2, the list still
      // has one entry, and two releases are needed.
      if (OwnedByCaller(s)) {
        ++s.recursion;
        break;
      }
      s.ownerProcess = SelfProcess();
      s.ownerThread = SelfThread();
      s.recursion = 1;
      s.abandoned = 0;
      t_owned.list.push_back(shared_from_this());
      break;
    default:
      break;
  }
}

bool SyncObject::NeedsPolling() {
  // Only the death of an owner in another process goes unannounced.
  const SyncState& s = State();
  return Kind() == ObjectKind::Mutex && s.ownerProcess.pid != 0 && s.ownerProcess.pid != SelfProcess().pid;
}

HANDLE Finish(const std::shared_ptr<SyncObject>& obj, bool inherit, bool existed) {
  HANDLE h = InsertHandle(obj, inherit);
  if (!h) return nullptr;
  // Success sets the last error too, so a caller of a create function can tell a new object from a
  // joined one.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Makes (or, for an existing name, joins) an object; `init` sets the state of a new one under the kernel lock.
HANDLE CreateSync(ObjectKind kind, LPSECURITY_ATTRIBUTES sa, LPCWSTR name, const std::function<void(SyncObject&)>& init) {
  std::u16string key;
  if (DWORD err = NameKey(name, key)) {
    SetLastError(err);
    return nullptr;
  }
  bool inherit = sa && sa->bInheritHandle;
  std::shared_ptr<SyncObject> obj;  // outlives the lock: a proxy's destructor takes it
  bool existed = false;
  {
    KernelLock lock;
    // An unnamed object is never bound, so its state stays in its private block.
    if (key.empty()) {
      obj = std::make_shared<SyncObject>(kind);
      init(*obj);
    } else {
      NamedLookup r = FindNamed(key, kind, true);
      if (r.error) {
        SetLastError(r.error);
        return nullptr;
      }
      existed = r.existed;
      if (r.proxy) {
        // FindNamed reports an entry of another kind as an error, which the cast relies on. The
        // existing state is kept, and the caller's initial values are ignored.
        obj = std::static_pointer_cast<SyncObject>(r.proxy);
      } else {
        obj = std::make_shared<SyncObject>(kind);
        if (!RegisterProxy(r.entry, obj)) {
          // Only an entry made by this call is given up; an existing one may have other holders.
          if (!existed) DiscardEntry(r.entry);
          SetLastError(ERROR_NOT_ENOUGH_MEMORY);
          return nullptr;
        }
        // Binding must come before `init`: until then State() is the private block, and the
        // initial values would never reach the shared entry.
        obj->Holder().Bind(r.entry);
        if (!existed) init(*obj);
      }
    }
  }
  return Finish(obj, inherit, existed);
}

HANDLE OpenSync(ObjectKind kind, BOOL inherit, LPCWSTR name) {
  std::u16string key;
  DWORD err = NameKey(name, key);
  // Creation takes an empty name as unnamed, but there is nothing to open without one.
  if (!err && key.empty()) err = ERROR_INVALID_PARAMETER;
  if (err) {
    SetLastError(err);
    return nullptr;
  }
  std::shared_ptr<SyncObject> obj;
  {
    KernelLock lock;
    NamedLookup r = FindNamed(key, kind, false);
    if (r.error) {
      SetLastError(r.error);
      return nullptr;
    }
    if (r.proxy) {
      obj = std::static_pointer_cast<SyncObject>(r.proxy);
    } else {
      obj = std::make_shared<SyncObject>(kind);
      if (!RegisterProxy(r.entry, obj)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      obj->Holder().Bind(r.entry);
    }
  }
  // Joining an existing object is the normal result here, so false is passed and the last error
  // becomes ERROR_SUCCESS.
  return Finish(obj, inherit != FALSE, false);
}

std::shared_ptr<SyncObject> Lookup(HANDLE h, ObjectKind kind) {
  // The returned reference keeps the object alive for the whole operation, even if another thread
  // closes the handle meanwhile.
  auto obj = std::dynamic_pointer_cast<SyncObject>(LookupHandle(h, kind));
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

BOOL SetEventState(HANDLE h, bool signalled) {
  auto obj = Lookup(h, ObjectKind::Event);
  if (!obj) return FALSE;
  bool notify = false;
  {
    KernelLock lock;
    obj->State().signalled = signalled ? 1 : 0;
    // Clearing an event cannot satisfy a wait, so only setting it notifies.
    notify = signalled && obj->Watched();
  }
  if (notify) NotifyWaiters();
  return TRUE;
}

}  // namespace

void AbandonOwnedMutexes() {
  if (t_ownedGone) return;
  std::vector<std::shared_ptr<SyncObject>> list;
  // The list moves to a local declared outside the lock scope, so its references are dropped after
  // unlocking; a proxy's destructor takes the kernel lock itself.
  list.swap(t_owned.list);
  if (list.empty()) return;
  {
    KernelLock lock;
    for (auto& m : list) {
      SyncState& s = m->State();
      if (!OwnedByCaller(s)) continue;
      s.ownerProcess = ProcessId{0, 0};
      s.ownerThread = 0;
      // Ownership ends at whatever depth the thread had reached.
      s.recursion = 0;
      s.abandoned = 1;
    }
  }
  NotifyWaiters();
}

}  // namespace zu::kernel::detail

using namespace zu::kernel;
using namespace zu::kernel::detail;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  return CreateSync(ObjectKind::Event, lpEventAttributes, lpName, [&](SyncObject& o) {
    o.State().manualReset = bManualReset ? 1 : 0;
    o.State().signalled = bInitialState ? 1 : 0;
  });
}

HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCWSTR lpName, DWORD dwFlags, DWORD) {
  return CreateEventW(lpEventAttributes, (dwFlags & CREATE_EVENT_MANUAL_RESET) != 0,
                      (dwFlags & CREATE_EVENT_INITIAL_SET) != 0, lpName);
}

HANDLE OpenEventW(DWORD, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenSync(ObjectKind::Event, bInheritHandle, lpName);
}

BOOL SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }
BOOL ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  return CreateSync(ObjectKind::Mutex, lpMutexAttributes, lpName, [&](SyncObject& o) {
    // Runs only for a new mutex. When the name already existed, the caller gets a handle but not
    // ownership, and has to wait for it.
    if (bInitialOwner) o.Acquire();
  });
}

HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags, DWORD) {
  return CreateMutexW(lpMutexAttributes, (dwFlags & CREATE_MUTEX_INITIAL_OWNER) != 0, lpName);
}

HANDLE OpenMutexW(DWORD, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenSync(ObjectKind::Mutex, bInheritHandle, lpName);
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto obj = Lookup(hMutex, ObjectKind::Mutex);
  if (!obj) return FALSE;
  bool freed = false;
  bool notify = false;
  {
    KernelLock lock;
    SyncState& s = obj->State();
    if (!OwnedByCaller(s)) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // An inner release, such as 2 to 1, leaves the owner in place and wakes nobody.
    if (--s.recursion == 0) {
      s.ownerProcess = ProcessId{0, 0};
      s.ownerThread = 0;
      freed = true;
      notify = obj->Watched();
    }
  }
  if (freed) {
    // The list belongs to this thread, so it needs no lock. `obj` still holds a reference, so
    // erasing the entry does not destroy the mutex here.
    auto& list = t_owned.list;
    auto it = std::find(list.begin(), list.end(), obj);
    if (it != list.end()) list.erase(it);
    if (notify) NotifyWaiters();
  }
  return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCWSTR lpName) {
  // Checked before the name is looked up, so bad counts fail even when the semaphore already
  // exists.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateSync(ObjectKind::Semaphore, lpSemaphoreAttributes, lpName, [&](SyncObject& o) {
    o.State().count = lInitialCount;
    o.State().maximum = lMaximumCount;
  });
}

HANDLE OpenSemaphoreW(DWORD, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenSync(ObjectKind::Semaphore, bInheritHandle, lpName);
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto obj = Lookup(hSemaphore, ObjectKind::Semaphore);
  if (!obj) return FALSE;
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool notify = false;
  {
    KernelLock lock;
    SyncState& s = obj->State();
    // Subtracting avoids overflow, as the count stays between 0 and the maximum. With maximum
    // 2147483647 and count 1, releasing 2147483647 exceeds the remaining 2147483646 and is refused
    // whole.
    if (lReleaseCount > s.maximum - s.count) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    // Written only when the release succeeds, and before the count is raised.
    if (lpPreviousCount) *lpPreviousCount = s.count;
    s.count += lReleaseCount;
    notify = obj->Watched();
  }
  if (notify) NotifyWaiters();
  return TRUE;
}
