#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"

namespace {

TEST(Wait, WaitAllReturnsOnlyWhenEveryObjectIsSignalled) {
  HANDLE e1 = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE e2 = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {e1, e2};
  DWORD result = 0;
  HANDLE firstSet = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
  SetEvent(e1);
  // With only one of two set the wait must still be blocked.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), WAIT_TIMEOUT);
  SetEvent(e2);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  CloseHandle(firstSet);
  CloseHandle(e1);
  CloseHandle(e2);
}

TEST(Wait, WaitAllTakesNothingUnlessItTakesEverything) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {s, e};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0) << "the semaphore was not taken by the failed wait-all";
  ReleaseSemaphore(s, 1, nullptr);
  SetEvent(e);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT) << "both were taken";
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "both were taken";
  CloseHandle(s);
  CloseHandle(e);
}

TEST(Wait, WaitAnyGivesTheLowestSignalledIndex) {
  std::vector<HANDLE> events;
  for (int i = 0; i < 4; ++i) events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  SetEvent(events[3]);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(4, events.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
  for (HANDLE h : events) CloseHandle(h);
}

TEST(Wait, BadArgumentsFail) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e);
  HANDLE twice[] = {e, e};
  HANDLE withNull[] = {e, nullptr};
  HANDLE withMapping[] = {e, mapping};
  struct Case {
    const char* what;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {"more than 64", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
      {"one object twice in wait-all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
      {"a null handle", 2, withNull, FALSE, ERROR_INVALID_HANDLE},
      {"a mapping is not waitable", 2, withMapping, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetEvent(e);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "twice is fine in a wait-any";
  CloseHandle(mapping);
  CloseHandle(e);
}

TEST(Wait, ThreadHandleIsSignalledAtItsExit) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) + 7; }, go, 0,
      nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(go);
}

// A waitable from outside the handle table (as the user family adds a message queue) joins a wait.
struct Flag : zu::kernel::Waitable {
  std::atomic<bool> up{false};
  zu::kernel::WaitState Test() override {
    return up ? zu::kernel::WaitState::Signalled : zu::kernel::WaitState::NotSignalled;
  }
};

TEST(Wait, ExtraWaitablesJoinAWaitAndWakeItThroughNotifyWaiters) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto obj = zu::kernel::LookupHandle(e);
  Flag flag;
  std::thread raiser([&] {
    Sleep(20);
    flag.up = true;
    zu::kernel::NotifyWaiters();
  });
  EXPECT_EQ(zu::kernel::WaitForWaitables({obj->AsWaitable(), &flag}, false, INFINITE), WAIT_OBJECT_0 + 1);
  raiser.join();
  EXPECT_EQ(zu::kernel::WaitForWaitables({}, false, 1), WAIT_TIMEOUT) << "no objects: a plain sleep";
  CloseHandle(e);
}

// One direction of a hand-off between two threads.
struct Channel {
  static constexpr DWORD kTimeOutMs = 5000;
  virtual ~Channel() = default;
  virtual void Post() = 0;
  virtual DWORD Wait() = 0;
  // A wait ended by its time-out tests the object once more and may still take it: a signal that woke nobody
  // shows as a wait that lasted the whole time-out.
  bool Take() {
    const ULONGLONG start = GetTickCount64();
    return Wait() == WAIT_OBJECT_0 && GetTickCount64() - start < kTimeOutMs;
  }
};

struct HandleChannel : Channel {
  HandleChannel(HANDLE handle, BOOL (*post)(HANDLE)) : h(handle), post(post) {}
  ~HandleChannel() override { CloseHandle(h); }
  void Post() override { post(h); }
  DWORD Wait() override { return WaitForSingleObject(h, kTimeOutMs); }
  HANDLE h;
  BOOL (*post)(HANDLE);
};

// The event as the second object of a wait-any, or beside a signalled manual-reset event in a wait-all: a signal
// must find the wait counted on every object it waits on.
struct PairChannel : HandleChannel {
  explicit PairChannel(bool all)
      : HandleChannel(CreateEventW(nullptr, FALSE, FALSE, nullptr), &SetEvent),
        other(CreateEventW(nullptr, TRUE, all, nullptr)),
        waitAll(all) {}
  ~PairChannel() override { CloseHandle(other); }
  DWORD Wait() override {
    const HANDLE both[] = {other, h};
    const DWORD r = WaitForMultipleObjects(2, both, waitAll, kTimeOutMs);
    return r == (waitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1) ? WAIT_OBJECT_0 : WAIT_FAILED;
  }
  HANDLE other;
  BOOL waitAll;
};

// A waitable from outside the handle table, announced through NotifyWaiters.
struct QueueChannel : Channel, zu::kernel::Waitable {
  zu::kernel::WaitState Test() override {
    return posted > 0 ? zu::kernel::WaitState::Signalled : zu::kernel::WaitState::NotSignalled;
  }
  void Acquire() override { --posted; }
  void Post() override {
    ++posted;
    zu::kernel::NotifyWaiters();
  }
  DWORD Wait() override { return zu::kernel::WaitForWaitables({this}, false, kTimeOutMs); }
  std::atomic<int> posted{0};
};

// Every round signals an object just as the other thread may be on its way to sleep on it: a signal that misses
// a waiter in that window leaves the round waiting for its time-out.
TEST(Wait, HandOffsBetweenTwoThreadsAreNeverLost) {
  using Make = std::unique_ptr<Channel> (*)(int);
  struct Case {
    const char* name;
    Make make;
  };
  const Case cases[] = {
      {"auto-reset event",
       [](int) -> std::unique_ptr<Channel> {
         return std::make_unique<HandleChannel>(CreateEventW(nullptr, FALSE, FALSE, nullptr), &SetEvent);
       }},
      {"named auto-reset event",
       [](int i) -> std::unique_ptr<Channel> {
         return std::make_unique<HandleChannel>(
             CreateEventW(nullptr, FALSE, FALSE, i == 0 ? u"zu-handoff-ping" : u"zu-handoff-pong"), &SetEvent);
       }},
      {"semaphore",
       [](int) -> std::unique_ptr<Channel> {
         return std::make_unique<HandleChannel>(CreateSemaphoreW(nullptr, 0, 1, nullptr),
                                                [](HANDLE h) { return ReleaseSemaphore(h, 1, nullptr); });
       }},
      {"second object of a wait-any",
       [](int) -> std::unique_ptr<Channel> { return std::make_unique<PairChannel>(false); }},
      {"object of a wait-all", [](int) -> std::unique_ptr<Channel> { return std::make_unique<PairChannel>(true); }},
      {"outside waitable", [](int) -> std::unique_ptr<Channel> { return std::make_unique<QueueChannel>(); }},
  };
  constexpr int kRounds = 2000;
  for (const Case& c : cases) {
    // On the virtual clock a lost signal leaves both threads blocked, which moves time to the time-out at once,
    // while a round slowed down by a loaded machine moves nothing.
    zu::VirtualClock clock;
    std::unique_ptr<Channel> ping = c.make(0), pong = c.make(1);
    std::atomic<int> partnerLost{-1};
    std::atomic<bool> registered{false};
    std::thread partner([&] {
      zu::VirtualClock::RegisterThread();
      registered = true;
      for (int i = 0; i < kRounds; ++i) {
        if (!ping->Take()) {
          partnerLost = i;
          break;
        }
        pong->Post();
      }
      zu::VirtualClock::UnregisterThread();
    });
    // A wait of this thread before the partner counts would move time on its own.
    while (!registered) std::this_thread::yield();
    int lost = -1;
    for (int i = 0; i < kRounds && lost < 0; ++i) {
      ping->Post();
      if (!pong->Take()) lost = i;
    }
    if (lost >= 0) ping->Post();  // lets a partner still waiting end
    // Joining is no layer wait: unregistered, this thread no longer holds time back for a partner still waiting.
    zu::VirtualClock::UnregisterThread();
    partner.join();
    EXPECT_EQ(lost, -1) << c.name << ": round trip lost";
    EXPECT_EQ(partnerLost.load(), -1) << c.name << ": signal to the partner lost";
  }
}

// Two threads take turns on a mutex, each release waking the other's wait.
TEST(Wait, MutexReleasesAreNeverLost) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  constexpr int kRounds = 2000;
  auto run = [m] {
    for (int i = 0; i < kRounds; ++i) {
      const ULONGLONG start = GetTickCount64();
      if (WaitForSingleObject(m, Channel::kTimeOutMs) != WAIT_OBJECT_0) return i;
      const bool inTime = GetTickCount64() - start < Channel::kTimeOutMs;
      std::this_thread::yield();  // while holding it, so that the other thread comes to wait
      ReleaseMutex(m);
      if (!inTime) return i;
    }
    return -1;
  };
  zu::VirtualClock clock;
  int otherLost = -1;
  std::atomic<bool> registered{false};
  std::thread other([&] {
    zu::VirtualClock::RegisterThread();
    registered = true;
    otherLost = run();
    zu::VirtualClock::UnregisterThread();
  });
  while (!registered) std::this_thread::yield();
  const int lost = run();
  zu::VirtualClock::UnregisterThread();
  other.join();
  EXPECT_EQ(lost, -1) << "a release that woke nobody";
  EXPECT_EQ(otherLost, -1) << "a release that woke nobody";
  CloseHandle(m);
}

TEST(Wait, SignalObjectAndWait) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(SignalObjectAndWait(a, b, 0, FALSE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
