#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

TEST(Wait, SignalObjectAndWait) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(SignalObjectAndWait(a, b, 0, FALSE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
