/*
 * Checks the Win32 thread calls: creation, exit codes, ids, suspended start, refused operations
 * and threads started outside CreateThread. Thread bodies are lambdas without captures, as they
 * must convert to plain function pointers, so data reaches them through the parameter or through
 * static variables. The tests wait on the thread handle before they read a result, since the
 * thread is signalled when it has ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel/Kernel.h"

namespace {

TEST(Thread, ExitCodeIsStillActiveUntilTheThreadEnds) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD {
        // Blocks until the creator sets the event, so the first query below is sure to find the
        // thread running.
        WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
        return 42;
      },
      go, 0, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  SetEvent(go);
  WaitForSingleObject(t, INFINITE);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(t);
  CloseHandle(go);
}

TEST(Thread, ExitThreadAndEndThreadexSetTheCodeAndUnwind) {
  static std::atomic<bool> unwound;
  // A static keeps its value when the test is repeated in one process, so it is reset here.
  unwound = false;
  struct Guard {
    ~Guard() { unwound = true; }
  };
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD {
        // Its destructor runs only if ExitThread unwinds the stack instead of ending the thread on
        // the spot.
        Guard g;
        ExitThread(5);
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(unwound.load()) << "the thread's stack was unwound";
  CloseHandle(t);

  unsigned id = 0;
  // _beginthreadex returns the handle as an integer, hence the cast.
  auto h = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, 0, [](void*) -> unsigned { _endthreadex(9); }, nullptr, 0, &id));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  WaitForSingleObject(h, INFINITE);
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 9u);
  CloseHandle(h);
}

TEST(Thread, IdsAgreeBetweenCreatorAndThread) {
  static DWORD inside = 0;
  DWORD id = 0;
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD {
        inside = GetCurrentThreadId();
        return 0;
      },
      nullptr, 0, &id);
  WaitForSingleObject(t, INFINITE);
  EXPECT_EQ(id, inside);
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  CloseHandle(t);
}

// The ids are kept once asked: a forked child, another process with another thread, must not see the parent's.
TEST(Thread, ForkedChildGetsItsOwnIds) {
  // Asked before the fork on purpose, so that any remembered ids are already filled in when the
  // child is made.
  const DWORD parentThread = GetCurrentThreadId();
  const DWORD parentProcess = GetCurrentProcessId();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool own = GetCurrentThreadId() == static_cast<DWORD>(gettid()) &&
                     GetCurrentProcessId() == static_cast<DWORD>(getpid()) && GetCurrentThreadId() != parentThread &&
                     GetCurrentProcessId() != parentProcess;
    // Ends the child without the exit handlers and stream flushing it inherited from the test
    // process; the exit status carries the verdict to the parent.
    _exit(own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw the parent's ids";
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
  static std::atomic<bool> ran;
  ran = false;
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD {
        ran = true;
        return 0;
      },
      nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  // Returns the suspend count from before the call: 1 for a thread created suspended, and 0
  // further down, when it is no longer suspended.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

TEST(Thread, UnsupportedAndBadCalls) {
  HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  SetLastError(0xdeadbeef);
  // The refused call leaves the thread alone, so it ends by itself and the wait below returns.
  EXPECT_FALSE(TerminateThread(t, 1));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SuspendThread(t), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);

  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD code;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetExitCodeThread(e, &code)) << "an event is no thread";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // _beginthreadex reports failure through errno and a result of 0, unlike CreateThread, which
  // uses the last error.
  errno = 0;
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
  CloseHandle(e);
}

TEST(Thread, ForeignThreadsGetAThreadObjectSignalledAtTheirExit) {
  HANDLE dup = nullptr;
  std::thread([&] {
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Duplicating it
    // yields a real handle, which can still be waited on after the thread has ended.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dup, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }).join();
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
  CloseHandle(dup);
}

TEST(Thread, RequestedStackSizeIsHonoured) {
  HANDLE t = CreateThread(
      nullptr, 1 << 20, [](LPVOID) -> DWORD {
        // Half of the requested 1 MiB. Writing both ends touches the full span, volatile keeps the
        // accesses from being optimised away, and the exit code is 1 + 2 = 3.
        volatile char big[512 * 1024];
        big[0] = 1;
        big[sizeof big - 1] = 2;
        return big[0] + big[sizeof big - 1];
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(t);
}

}  // namespace
