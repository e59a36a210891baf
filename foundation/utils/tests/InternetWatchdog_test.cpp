/*
 * Runs InternetRequestWatchdog on its own thread with a registered handle that counts how often it
 * is closed. The thread's exit code tells the outcome: WAIT_TIMEOUT after it closed the request, 0
 * when the stop event came first. The thread works on the caller's parameter object, so each test
 * joins it through ExitCode before that object and the event go away.
 */
#include "foundation/utils/InternetWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

namespace {

// The callback captures this, so the object must not move while the handle is registered. The
// counter is atomic because the watchdog closes the handle from another thread.
struct Request {
  std::atomic<int> closed{0};
  HINTERNET handle = zu::wininet::RegisterHandle([this] { ++closed; });
};

std::uintptr_t RunWatchdog(ZuUtils::InternetWatchdogParams& params) {
  std::uintptr_t thread = _beginthreadex(nullptr, 0, &ZuUtils::InternetRequestWatchdog, &params, 0, nullptr);
  EXPECT_NE(thread, 0u);
  return thread;
}

DWORD ExitCode(HANDLE thread) {
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  CloseHandle(thread);
  return code;
}

TEST(InternetWatchdog, ClosesAHangingRequestAtItsTimeOut) {
  zu::VirtualClock clock;
  Request request;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ZuUtils::InternetWatchdogParams params{request.handle, 30000, stop};
  const DWORD start = GetTickCount();
  HANDLE thread = reinterpret_cast<HANDLE>(RunWatchdog(params));
  EXPECT_EQ(ExitCode(thread), WAIT_TIMEOUT);
  EXPECT_EQ(request.closed, 1);
  EXPECT_GE(GetTickCount() - start, 30000u);
  CloseHandle(stop);
}

TEST(InternetWatchdog, AStopInTimeLeavesTheRequestOpen) {
  Request request;
  // The event starts out signaled, so the stop wins over the time-out however the threads are
  // scheduled.
  HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ZuUtils::InternetWatchdogParams params{request.handle, 30000, stop};
  HANDLE thread = reinterpret_cast<HANDLE>(RunWatchdog(params));
  EXPECT_EQ(ExitCode(thread), 0u);
  EXPECT_EQ(request.closed, 0);
  // Closing succeeds only because the watchdog left the handle open.
  EXPECT_TRUE(InternetCloseHandle(request.handle));
  CloseHandle(stop);
}

TEST(InternetWatchdog, NullParametersGive87) {
  EXPECT_EQ(ZuUtils::InternetRequestWatchdog(nullptr), static_cast<unsigned>(ERROR_INVALID_PARAMETER));
}

}  // namespace
