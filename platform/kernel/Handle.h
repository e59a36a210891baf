#pragma once
// The handle table every kernel handle of the process lives in (events, mutexes, semaphores, mappings, threads,
// processes, files, pipes …), and the waitable interface that lets one wait cover objects of every kind.
//
// How other families build on it:
//  - Derive the object from zu::kernel::KernelObject, give it its kind, keep its state in it; InsertHandle gives
//    the HANDLE, LookupHandle/LookupHandleAs give the object back, CloseHandle drops one reference (the object
//    dies with its last handle and its last shared_ptr held by a call in flight).
//  - A waitable kind also derives from zu::kernel::Waitable and returns itself from AsWaitable(). The wait functions
//    (platform/kernel/Wait.h) call Test() and Acquire() with the kernel lock held; a signalling change must be
//    visible before it calls zu::kernel::NotifyWaiters(), which wakes every waiter of this root to re-test (and
//    costs nothing while no thread of the root waits).
//  - A state that changes without the layer's notice (a child process that exits, a mutex owner in another process
//    that dies) answers NeedsPolling() true: its waiters then re-test every few milliseconds.
#include <memory>

#include "platform/base/Export.h"
#include "platform/base/WinError.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x00000001;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;
constexpr DWORD HANDLE_FLAG_INHERIT = 0x00000001;
constexpr DWORD HANDLE_FLAG_PROTECT_FROM_CLOSE = 0x00000002;

// Standard access rights (accepted and ignored: every handle has full access to its object).
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD WRITE_DAC = 0x00040000;
constexpr DWORD WRITE_OWNER = 0x00080000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000;

// Closing removes the handle; the object goes with its last handle. Pseudo handles close as a no-op (TRUE).
// A null, unknown or already closed handle fails with ERROR_INVALID_HANDLE.
ZU_WINAPI BOOL CloseHandle(HANDLE hObject);

// Within the calling process only (both process handles must be GetCurrentProcess() or a handle naming it):
// a new handle to the same object; GetCurrentThread() duplicates to a real handle of the calling thread.
ZU_WINAPI BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                               LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
ZU_WINAPI BOOL GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags);
ZU_WINAPI BOOL SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags);

// Pseudo handles, as on Windows: (HANDLE)-1 for the process (equal to INVALID_HANDLE_VALUE), (HANDLE)-2 for the
// calling thread. They are not in the table; LookupHandle resolves them (see below).
ZU_WINAPI HANDLE GetCurrentProcess();
ZU_WINAPI HANDLE GetCurrentThread();

namespace zu::kernel {

enum class ObjectKind {
  Event,
  Mutex,
  Semaphore,
  Mapping,
  Thread,
  Process,
  File,
  Pipe,
  FindFile,
  ChangeNotification,
  Token,
  Other,
};
// Text of a kind for traces ("Event", "Mutex" …).
const char* ObjectKindName(ObjectKind kind);

// What a wait sees when it tests an object.
enum class WaitState {
  NotSignalled,
  Signalled,
  // A mutex whose owner ended without releasing it: the waiter takes it and reports WAIT_ABANDONED_0 + index.
  Abandoned,
};

class Waitable {
 public:
  virtual ~Waitable() = default;

  // Called by the waiting thread with the kernel lock held (KernelLock below), so a wait on several objects sees
  // and takes them atomically. Neither may block, wait or take the kernel lock again; an object may use a lock
  // of its own inside (lock order: kernel lock, then the object's).
  // Test: the state for the calling thread (a mutex it owns tests Signalled). No side effect that a wait would
  // notice, so wait-all can test every object before taking any.
  virtual WaitState Test() = 0;
  // Take the object for the calling thread after Test answered Signalled or Abandoned: an auto-reset event
  // resets, a semaphore counts down, a mutex becomes the caller's. Objects that a wait does not consume (a
  // manual-reset event, an exited thread or process, a message queue) keep the default.
  virtual void Acquire() {}
  // True while the state can change without anyone calling NotifyWaiters (asked with the kernel lock held).
  virtual bool NeedsPolling() { return false; }
  // With the kernel lock held: a wait that is about to sleep counts itself on each of its objects (+1) and
  // uncounts itself when it ends (-1). An object that keeps the count answers true; it may then leave out
  // NotifyWaiters after a change made under the kernel lock while its count is 0, as no wait that could see the
  // change is asleep.
  virtual bool CountWaiter(int delta) {
    (void)delta;
    return false;
  }
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind Kind() const { return m_kind; }
  // Non-null for the kinds a wait function accepts; a wait on any other kind fails with ERROR_INVALID_HANDLE.
  virtual Waitable* AsWaitable() { return nullptr; }
  // The POSIX descriptor behind a file-like object (files, pipes), for CreateFileMappingW and child-process
  // standard handles; -1 when there is none. The descriptor stays owned by the object.
  virtual int FileDescriptor() { return -1; }

 private:
  ObjectKind m_kind;
};

// Adds a handle for the object: never null, never INVALID_HANDLE_VALUE, a multiple of 4 as on Windows. Null (last
// error ERROR_NOT_ENOUGH_MEMORY) only for a null object or a full table.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object, bool inheritable = false);

// The object behind a handle, or null for an unknown/closed handle. Does not touch the last error: the caller
// sets ERROR_INVALID_HANDLE. GetCurrentThread() resolves to the calling thread's object; GetCurrentProcess()
// to the object registered with SetCurrentProcessObject (null until the process family registers one).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// As above, but null also when the object is of another kind.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Removes a handle from the table and gives its object back (null when the handle was unknown or protected from
// close). For functions other than CloseHandle that end a handle (FindClose …) after checking its kind.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

// Whether the handle was made inheritable (for child processes).
bool IsHandleInheritable(HANDLE handle);

// The object that GetCurrentProcess() stands for (registered once by the process family).
void SetCurrentProcessObject(std::shared_ptr<KernelObject> object);

// The one lock of this root that guards the state of every waitable object (in this process and, for named
// objects, in every process of the root). Robust: a process that dies holding it does not block the others.
// Not recursive; never held across a blocking call.
class KernelLock {
 public:
  KernelLock();
  ~KernelLock();
  KernelLock(const KernelLock&) = delete;
  KernelLock& operator=(const KernelLock&) = delete;
};

// Wakes every waiter of this root (all processes) to re-test its objects; no system call while none waits. Call
// after a state change that may satisfy a wait (SetEvent, ReleaseMutex, a thread's or process's exit, a message
// posted to a queue), once the change is visible.
void NotifyWaiters();

}  // namespace zu::kernel
