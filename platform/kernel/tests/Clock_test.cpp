/*
 * Checks that tick counts, wall time, the performance counter, sleeps and waits all read one
 * clock, and that a virtual clock moves it without real waiting. A test installs the virtual clock
 * as a local object, so it goes away at the end of the scope, and the tests that expect no virtual
 * clock depend on that. With it, time stands still while a thread runs and jumps to the earliest
 * deadline once the threads are blocked, so elapsed times are compared exactly. Under the real
 * clock, or during a socket transfer, lower bounds are used instead.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

namespace {

TEST(VirtualClock, LongSleepReturnsAtOnceAndMovesTheTickCount) {
  zu::VirtualClock clock;
  DWORD before = GetTickCount();
  ULONGLONG before64 = GetTickCount64();
  FILETIME wallBefore, wallAfter;
  GetSystemTimeAsFileTime(&wallBefore);
  Sleep(300000);
  EXPECT_EQ(GetTickCount() - before, 300000u);
  EXPECT_EQ(GetTickCount64() - before64, 300000u);
  GetSystemTimeAsFileTime(&wallAfter);
  // The halves are joined before subtracting, since the low one may carry. A FILETIME counts 100
  // ns units, 10000 to a millisecond.
  auto ticks = [](const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  EXPECT_EQ(ticks(wallAfter) - ticks(wallBefore), 300000ull * 10000) << "wall time moves with the virtual clock";
}

TEST(VirtualClock, TimeStandsStillWhileAThreadRuns) {
  zu::VirtualClock clock;
  DWORD before = GetTickCount();
  // Volatile keeps the compiler from dropping the loop, so the thread really runs between the two
  // readings.
  volatile unsigned spin = 0;
  for (int i = 0; i < 1000000; ++i) spin = spin + 1;
  EXPECT_EQ(GetTickCount(), before);
}

// Lives on the test's stack and is filled in by the waiter thread, so the test must join that
// thread before it reads the results or returns.
struct Meeting {
  HANDLE event;
  DWORD result = 0;
  DWORD waited = 0;
};

TEST(VirtualClock, WaiterSeesAnEventSetAfterATwoSecondSleepNotItsTimeOut) {
  zu::VirtualClock clock;
  Meeting m{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  DWORD start = GetTickCount();
  HANDLE waiter = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* m = static_cast<Meeting*>(p);
        DWORD t0 = GetTickCount();
        m->result = WaitForSingleObject(m->event, 10000);
        m->waited = GetTickCount() - t0;
        return 0;
      },
      &m, 0, nullptr);
  ASSERT_NE(waiter, nullptr);
  // Both threads are now blocked, with deadlines at 2000 and 10000 ms; the clock goes to the
  // nearer one, and SetEvent then ends the wait at 2000.
  Sleep(2000);
  SetEvent(m.event);
  ASSERT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(m.result, WAIT_OBJECT_0);
  EXPECT_EQ(m.waited, 2000u);
  EXPECT_EQ(GetTickCount() - start, 2000u) << "nobody waited longer than the sleep";
  CloseHandle(waiter);
  CloseHandle(m.event);
}

TEST(VirtualClock, TimedOutWaitEndsExactlyAtItsDeadline) {
  zu::VirtualClock clock;
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 60000), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount() - start, 60000u);
  CloseHandle(e);
}

TEST(VirtualClock, TimeJumpsToTheEarliestDeadlineAmongThreads) {
  zu::VirtualClock clock;
  DWORD start = GetTickCount();
  // Static because a lambda passed as a thread function cannot capture a local.
  static DWORD woke;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        Sleep(5000);
        woke = GetTickCount();
        return 0;
      },
      nullptr, 0, nullptr);
  Sleep(8000);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "the 5 s sleeper ended before the 8 s one";
  EXPECT_EQ(woke - start, 5000u);
  EXPECT_EQ(GetTickCount() - start, 8000u);
  CloseHandle(t);
}

TEST(VirtualClock, TickCountWrapsAfter49Days) {
  zu::VirtualClock clock;
  ULONGLONG now = GetTickCount64();
  // With a low word of 1000 this advances 4294967296 - 1000 - 10 ms, which leaves the 32-bit count
  // ten short of its wrap; sleeping 20 then gives 10.
  clock.Advance(0x100000000ull - (now & 0xFFFFFFFFull) - 10);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF6u);
  Sleep(20);
  EXPECT_EQ(GetTickCount(), 10u) << "the 32-bit count wrapped";
  EXPECT_EQ(GetTickCount64() % 0x100000000ull, 10u);
  EXPECT_GT(GetTickCount64(), 0xFFFFFFFFull);
}

TEST(VirtualClock, PerformanceCounterRunsAtTenMegahertzOnTheSameClock) {
  zu::VirtualClock clock;
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10000000);
  QueryPerformanceCounter(&a);
  Sleep(1500);
  QueryPerformanceCounter(&b);
  EXPECT_EQ(b.QuadPart - a.QuadPart, 15000000);
}

TEST(VirtualClock, OnlyOneAtATime) {
  zu::VirtualClock clock;
  EXPECT_TRUE(zu::VirtualClock::Installed());
  EXPECT_THROW(zu::VirtualClock second, std::logic_error);
}

TEST(RealClock, ShortSleepsAndTimeOutsTakeRealTime) {
  EXPECT_FALSE(zu::VirtualClock::Installed());
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
  Sleep(20);
  // The two delays add up to 50 ms; the bound leaves one millisecond of slack.
  EXPECT_GE(GetTickCount64() - start, 49u);
  CloseHandle(e);
}

}  // namespace

TEST(VirtualClock, TheWallTimeASetIsReadAndMovesOnWithVirtualTime) {
  zu::VirtualClock clock;
  const DWORD dwTicks = GetTickCount();
  clock.SetWallTime(1798376709LL * 1000000000LL);  // 2026-12-27 13:05:09 UTC
  EXPECT_EQ(GetTickCount(), dwTicks) << "the tick count is not moved";
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2026);
  EXPECT_EQ(st.wMonth, 12);
  EXPECT_EQ(st.wDay, 27);
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wSecond, 9);
  Sleep(61000);
  GetSystemTime(&st);
  EXPECT_EQ(st.wMinute, 6);
  EXPECT_EQ(st.wSecond, 10);
}

namespace {

// Reads the system's monotonic clock directly, so jumps of the virtual clock do not show in it.
std::int64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// While a socket transfer is in flight a wait passes in real time, never skipped; once it ends time jumps again.
TEST(VirtualClock, ASocketTransferInFlightMakesWaitsReal) {
  zu::VirtualClock clock;
  std::shared_ptr<void> hold = zu::HoldClockForSocketIo();
  ASSERT_NE(hold, nullptr);
  DWORD before = GetTickCount();
  const std::int64_t realBefore = RealMs();
  Sleep(80);
  EXPECT_GE(RealMs() - realBefore, 75) << "the sleep took its real time";
  // A real sleep may overrun, so this is a lower bound, unlike the exact check after the hold is
  // dropped.
  EXPECT_GE(GetTickCount() - before, 80u);
  hold.reset();
  before = GetTickCount();
  const std::int64_t realAfter = RealMs();
  Sleep(600000);
  EXPECT_EQ(GetTickCount() - before, 600000u);
  EXPECT_LT(RealMs() - realAfter, 60000) << "the jump is back";
}

TEST(VirtualClock, NoHoldWithoutAVirtualClock) { EXPECT_EQ(zu::HoldClockForSocketIo(), nullptr); }

}  // namespace
