/*
 * Runs Win32 threads on detached pthreads. CreateThread hands a StartInfo to Trampoline, and both
 * work on one ThreadObject, which the handle and the thread's own t_thread keep alive. Returning,
 * ExitThread and the end of a thread started elsewhere all arrive at FinishThread, which releases
 * what the thread owned before it signals the handle. Thread and process ids are cached apart from
 * this and dropped in a forked child.
 */
#include "platform/kernel/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

#include "platform/base/ErrnoMap.h"
#include "platform/base/NotBuilt.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/KernelInternal.h"

namespace zu::kernel::detail {
namespace {

// Once set, exited is not cleared, so an ended thread's handle stays signalled for later waits.
class ThreadObject : public KernelObject, public Waitable {
 public:
  ThreadObject() : KernelObject(ObjectKind::Thread) {}
  Waitable* AsWaitable() override { return this; }
  WaitState Test() override { return exited.load() ? WaitState::Signalled : WaitState::NotSignalled; }

  std::atomic<bool> exited{false};
  // Stored before exited, so a waiter that sees the thread ended reads its final code.
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  // Zero means the new thread has not started running yet; CreateThread waits for another value.
  std::atomic<DWORD> tid{0};
  // Start-up hand-shake and the suspension of CREATE_SUSPENDED.
  std::mutex lock;
  std::condition_variable changed;
  DWORD suspendCount = 0;
};

struct ThreadState {
  std::shared_ptr<ThreadObject> self;
  DWORD exitCode = 0;
  bool finished = false;
  ~ThreadState();
};
thread_local ThreadState t_thread;

std::atomic<ThreadExitHook> g_exitHook{nullptr};

// Takes effect once per thread: the guard in Trampoline and the destructor of t_thread both call
// it, and the flag stops the second. The hook and the mutexes come before exited, so a waiter that
// wakes finds them dealt with.
void FinishThread(DWORD code) {
  if (t_thread.finished) return;
  t_thread.finished = true;
  if (ThreadExitHook hook = g_exitHook.load()) hook();
  AbandonOwnedMutexes();
  if (auto self = t_thread.self) {
    self->exitCode.store(code);
    self->exited.store(true);
    NotifyWaiters();
  }
  VirtualClock::UnregisterThread();
}

// Threads the layer did not start end here (exit code 0, as their handles can only come from GetCurrentThread).
ThreadState::~ThreadState() { FinishThread(exitCode); }

// Owned by the new thread once pthread_create succeeds, and by CreateThread if it fails.
struct StartInfo {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
  std::shared_ptr<ThreadObject> object;
  std::shared_ptr<void> clock;
};

struct FinishGuard {
  ~FinishGuard() { FinishThread(t_thread.exitCode); }
};

void* Trampoline(void* p) {
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(p));
  ThreadObject& obj = *info->object;
  t_thread.self = info->object;
  AdoptThreadRegistration(std::move(info->clock));
  {
    // Holding the lock over the store and notify keeps CreateThread from missing the wake-up
    // between its test and its wait. The wait then gives the lock up, so CreateThread and
    // ResumeThread can take it.
    std::unique_lock<std::mutex> g(obj.lock);
    obj.tid.store(static_cast<DWORD>(::gettid()));
    obj.changed.notify_all();
    obj.changed.wait(g, [&] { return obj.suspendCount == 0; });
  }
  // Also runs when ExitThread unwinds the stack.
  FinishGuard guard;
  LPTHREAD_START_ROUTINE routine = info->routine;
  LPVOID parameter = info->parameter;
  // Freed before the routine, which may run for a long time; t_thread.self still keeps the
  // ThreadObject alive.
  info.reset();
  t_thread.exitCode = routine(parameter);
  return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE h) {
  auto obj = std::dynamic_pointer_cast<ThreadObject>(LookupHandle(h, ObjectKind::Thread));
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace

// Makes the object on first request for a thread not started here. It needs no lock, since
// t_thread belongs to the calling thread.
std::shared_ptr<KernelObject> CurrentThreadObject() {
  if (!t_thread.self) {
    auto obj = std::make_shared<ThreadObject>();
    obj->tid.store(static_cast<DWORD>(::gettid()));
    t_thread.self = obj;
  }
  return t_thread.self;
}

}  // namespace zu::kernel::detail

void zu::kernel::SetThreadExitHook(ThreadExitHook hook) { detail::g_exitHook.store(hook); }

using namespace zu::kernel;
using namespace zu::kernel::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  obj->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  auto* info = new StartInfo{lpStartAddress, lpParameter, obj, PrepareThreadRegistration()};
  auto clock = info->clock;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize > 0) {
    SIZE_T page = static_cast<SIZE_T>(::sysconf(_SC_PAGESIZE));
    SIZE_T size = std::max<SIZE_T>(dwStackSize, PTHREAD_STACK_MIN);
    // Rounds up to whole pages: with 4096-byte pages, 100000 becomes (100000 + 4095) / 4096 = 25
    // pages, or 102400 bytes. A size of 0 keeps the pthread default.
    pthread_attr_setstacksize(&attr, (size + page - 1) / page * page);
  }
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, info);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete info;
    ReleaseThreadRegistration(clock);
    SetLastError(zu::Win32FromErrno(rc));
    return nullptr;
  }
  {
    // A suspended thread publishes its id before it waits, so this ends for it too, and
    // GetThreadId on the returned handle is not 0.
    std::unique_lock<std::mutex> g(obj->lock);
    obj->changed.wait(g, [&] { return obj->tid.load() != 0; });
  }
  HANDLE h = InsertHandle(obj, lpThreadAttributes && lpThreadAttributes->bInheritHandle);
  if (h && lpThreadId) *lpThreadId = obj->tid.load();
  return h;
}

void ExitThread(DWORD dwExitCode) {
  // The thread finishes with this code while its stack unwinds (the trampoline's guard) or, for a thread the
  // layer did not start, in its thread-exit handler.
  t_thread.exitCode = dwExitCode;
  pthread_exit(nullptr);
}

// A thread that ended with code 259 looks the same here as one still running; a wait on the handle
// tells them apart.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto obj = LookupThread(hThread);
  if (!obj) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpExitCode = obj->exitCode.load();
  return TRUE;
}

DWORD ResumeThread(HANDLE hThread) {
  auto obj = LookupThread(hThread);
  if (!obj) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> g(obj->lock);
  DWORD previous = obj->suspendCount;
  // The count is 1 for a thread held by CREATE_SUSPENDED, so the first call returns 1 and frees
  // it; later calls return 0 and change nothing.
  if (obj->suspendCount > 0 && --obj->suspendCount == 0) obj->changed.notify_all();
  return previous;
}

DWORD SuspendThread(HANDLE hThread) {
  if (!LookupThread(hThread)) return static_cast<DWORD>(-1);
  return zu::NotBuilt(zu::trace::Channel::Kernel, __func__, static_cast<DWORD>(-1));
}

BOOL TerminateThread(HANDLE hThread, DWORD) {
  if (!LookupThread(hThread)) return FALSE;
  return zu::NotBuilt(zu::trace::Channel::Kernel, __func__, FALSE);
}

DWORD GetThreadId(HANDLE Thread) {
  auto obj = LookupThread(Thread);
  return obj ? obj->tid.load() : 0;
}

namespace {

// Both ids are asked on hot paths (every critical section), and each ask is a system call: they are kept once
// known. A forked child is another process whose one thread has another id, so the kept values go at a fork.
thread_local DWORD t_threadId = 0;
std::atomic<DWORD> g_processId{0};

// Runs in the child, on the thread that called fork, so clearing that thread's own t_threadId is
// enough.
void ForgetIds() {
  t_threadId = 0;
  g_processId.store(0, std::memory_order_relaxed);
}

void WatchForks() {
  // The static registers the handler once, and both callers come here before they first cache an
  // id, so a kept id does not outlive a fork.
  static const int s_registered = pthread_atfork(nullptr, nullptr, &ForgetIds);
  (void)s_registered;
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) {
    WatchForks();
    t_threadId = static_cast<DWORD>(::gettid());
  }
  return t_threadId;
}

DWORD GetCurrentProcessId() {
  DWORD id = g_processId.load(std::memory_order_relaxed);
  if (id == 0) {
    WatchForks();
    id = static_cast<DWORD>(::getpid());
    g_processId.store(id, std::memory_order_relaxed);
  }
  return id;
}

std::uintptr_t _beginthreadex(void* security, unsigned stack_size, _beginthreadex_proc_type start_address,
                              void* arglist, unsigned initflag, unsigned* thrdaddr) {
  if (!start_address) {
    errno = EINVAL;
    return 0;
  }
  DWORD id = 0;
  HANDLE h = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size, start_address, arglist,
                          initflag, &id);
  if (!h) {
    errno = EAGAIN;
    return 0;
  }
  if (thrdaddr) *thrdaddr = id;
  return reinterpret_cast<std::uintptr_t>(h);
}

void _endthreadex(unsigned retval) { ExitThread(retval); }
