/*
 * Keeps the process-wide table that turns HANDLE values into shared references to kernel objects,
 * and builds the Win32 handle calls on it. A handle value encodes a slot index, so a lookup is a
 * range check and an array access under the table lock. InsertHandle fills a slot, LookupHandle
 * copies its reference out, and RemoveHandle empties it and queues the index for reuse. The table
 * lock is not recursive, so code holding it uses FindSlot and must not call those three.
 */
#include "platform/kernel/Handle.h"

#include <deque>
#include <mutex>
#include <vector>

#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/RootSegment.h"

namespace zu::kernel {
namespace {

constexpr size_t kMaxHandles = 1u << 20;
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// An empty object marks a free slot. The flags belong to the handle, so two handles to one object
// can differ in them.
struct Slot {
  std::shared_ptr<KernelObject> object;
  bool inheritable = false;
  bool protectFromClose = false;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  // Freed slots are reused oldest first, so a stale handle does not at once name a new object.
  std::deque<size_t> freeSlots;
  std::shared_ptr<KernelObject> currentProcess;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may be closed during static destruction
  return *table;
}

// Index 0 becomes 4 and index 1 becomes 8; the added 1 keeps null from being a valid handle.
HANDLE ToHandle(size_t index) { return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>((index + 1) * 4)); }

// The slot index of a handle value, or -1 when it cannot be one.
long long ToIndex(HANDLE handle) {
  auto v = reinterpret_cast<UINT_PTR>(handle);
  // The pseudo handles -1 and -2 have low bits set and fail here, so they never match a slot; 12
  // passes and gives index 2.
  if (v == 0 || (v & 3) != 0 || v / 4 > kMaxHandles) return -1;
  return static_cast<long long>(v / 4 - 1);
}

// The caller must hold t.lock for as long as it uses the pointer: an insert can reallocate the
// vector and a close can empty the slot.
Slot* FindSlot(Table& t, HANDLE handle) {
  long long i = ToIndex(handle);
  if (i < 0 || static_cast<size_t>(i) >= t.slots.size() || !t.slots[i].object) return nullptr;
  return &t.slots[i];
}

bool IsPseudo(HANDLE h) { return h == kCurrentProcess || h == kCurrentThread; }

bool NamesCurrentProcess(HANDLE h) {
  if (h == kCurrentProcess) return true;
  // LookupHandle locks the table itself, so it has to finish before the guard below is taken.
  auto obj = LookupHandle(h, ObjectKind::Process);
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  return obj && obj == t.currentProcess;
}

}  // namespace

const char* ObjectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Event: return "Event";
    case ObjectKind::Mutex: return "Mutex";
    case ObjectKind::Semaphore: return "Semaphore";
    case ObjectKind::Mapping: return "Mapping";
    case ObjectKind::Thread: return "Thread";
    case ObjectKind::Process: return "Process";
    case ObjectKind::File: return "File";
    case ObjectKind::Pipe: return "Pipe";
    case ObjectKind::FindFile: return "FindFile";
    case ObjectKind::ChangeNotification: return "ChangeNotification";
    case ObjectKind::Token: return "Token";
    case ObjectKind::Other: return "Other";
  }
  return "?";
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object, bool inheritable) {
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  size_t index;
  // Below 256 slots, a freed one is reused only once more than 64 are waiting: with 10 slots and 1
  // free, an eleventh is appended. From 256 slots on, the oldest free slot is taken first.
  if (!t.freeSlots.empty() && (t.slots.size() >= 256 || t.freeSlots.size() > 64)) {
    index = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else if (t.slots.size() < kMaxHandles) {
    index = t.slots.size();
    t.slots.emplace_back();
  } else if (!t.freeSlots.empty()) {
    index = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t.slots[index] = Slot{std::move(object), inheritable, false};
  return ToHandle(index);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  if (handle == kCurrentThread) return detail::CurrentThreadObject();
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  if (handle == kCurrentProcess) return t.currentProcess;
  Slot* s = FindSlot(t, handle);
  // The reference is copied under the lock, so the object outlives a CloseHandle on another
  // thread.
  return s ? s->object : nullptr;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind) {
  auto obj = LookupHandle(handle);
  return obj && obj->Kind() == kind ? obj : nullptr;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> obj;
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> g(t.lock);
    Slot* s = FindSlot(t, handle);
    if (!s || s->protectFromClose) return nullptr;
    obj = std::move(s->object);
    *s = Slot{};
    // FindSlot succeeded, so the index is valid. The emptied slot makes a second removal fail,
    // which keeps an index from being queued twice.
    t.freeSlots.push_back(static_cast<size_t>(ToIndex(handle)));
  }
  // The object may die here, outside the table lock: its destructor may close further handles.
  return obj;
}

bool IsHandleInheritable(HANDLE handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  Slot* s = FindSlot(t, handle);
  return s && s->inheritable;
}

void SetCurrentProcessObject(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  t.currentProcess = std::move(object);
}

KernelLock::KernelLock() { detail::LockKernel(); }
KernelLock::~KernelLock() { detail::UnlockKernel(); }

void NotifyWaiters() { detail::SignalWaiters(); }

}  // namespace zu::kernel

using namespace zu::kernel;

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

BOOL CloseHandle(HANDLE hObject) {
  if (IsPseudo(hObject)) return TRUE;
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> g(t.lock);
    Slot* s = FindSlot(t, hObject);
    if (s && s->protectFromClose) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // The block above has released the lock, which RemoveHandle takes again. It also repeats the
  // protection test, so a flag set in between still stops the close.
  if (!RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD /*dwDesiredAccess*/, BOOL bInheritHandle, DWORD dwOptions) {
  if (!NamesCurrentProcess(hSourceProcessHandle) || !NamesCurrentProcess(hTargetProcessHandle)) {
    // ERROR_NOT_SUPPORTED means both handles name processes but at least one names another
    // process.
    SetLastError(LookupHandle(hSourceProcessHandle, ObjectKind::Process) &&
                         LookupHandle(hTargetProcessHandle, ObjectKind::Process)
                     ? ERROR_NOT_SUPPORTED
                     : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto obj = LookupHandle(hSourceHandle);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null lpTargetHandle skips the new handle. A failed insert returns before the source is
  // closed, so the caller keeps it.
  if (lpTargetHandle) {
    HANDLE h = InsertHandle(obj, bInheritHandle != FALSE);
    if (!h) return FALSE;
    *lpTargetHandle = h;
  }
  if ((dwOptions & DUPLICATE_CLOSE_SOURCE) && !IsPseudo(hSourceHandle)) RemoveHandle(hSourceHandle);
  return TRUE;
}

BOOL GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  Slot* s = FindSlot(t, hObject);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpdwFlags) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpdwFlags = (s->inheritable ? HANDLE_FLAG_INHERIT : 0) | (s->protectFromClose ? HANDLE_FLAG_PROTECT_FROM_CLOSE : 0);
  return TRUE;
}

BOOL SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  Slot* s = FindSlot(t, hObject);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The mask picks which flags change: mask 3 with flags 1 sets inheritance and clears protection,
  // while mask 1 with flags 0 clears inheritance and leaves protection alone.
  if (dwMask & HANDLE_FLAG_INHERIT) s->inheritable = (dwFlags & HANDLE_FLAG_INHERIT) != 0;
  if (dwMask & HANDLE_FLAG_PROTECT_FROM_CLOSE) s->protectFromClose = (dwFlags & HANDLE_FLAG_PROTECT_FROM_CLOSE) != 0;
  return TRUE;
}
