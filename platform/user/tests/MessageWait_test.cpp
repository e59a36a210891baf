/*
 * Checks when a wait on handles together with the thread's message queue ends, and with which
 * result. The fixture gives the test thread a message-only window and an unsignalled manual-reset
 * event; tests post to the window or set the event, then wait on that same thread. Input reports
 * as WAIT_OBJECT_0 plus the number of handles, so the expected value shifts with the handle count.
 * Time-outs that must expire run under a virtual clock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/user/User.h"

namespace {

// Filled by DispatchMessageW on the test thread, which owns the window, so it needs no lock.
std::vector<std::pair<HWND, UINT>> g_reached;

// Leaves out messages below WM_USER, so creating the window records nothing. The rest must still
// go to DefWindowProcW: without its TRUE for WM_NCCREATE the window would not be created.
LRESULT CALLBACK ReachedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) g_reached.emplace_back(hwnd, msg);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MessageWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reached.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ReachedProc;
    wc.lpszClassName = u"ZuWaiter";
    ASSERT_NE(RegisterClassW(&wc), 0);
    m_hwnd = CreateWindowExW(0, u"ZuWaiter", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hwnd, nullptr);
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(m_event, nullptr);
  }
  void TearDown() override {
    CloseHandle(m_event);
    // The window goes before its class, because UnregisterClassW fails while a window of the class
    // exists.
    DestroyWindow(m_hwnd);
    UnregisterClassW(u"ZuWaiter", nullptr);
  }
  HWND m_hwnd = nullptr;
  HANDLE m_event = nullptr;
};

// The pump that the system's waiting threads run: drain, then wait for the handle or input.
TEST_F(MessageWaitTest, PostFromAnotherThreadWakesTheWaitAndReachesTheProcedure) {
  HWND hwnd = m_hwnd;
  std::thread poster([hwnd] { PostMessageW(hwnd, WM_USER + 5, 0, 0); });
  // The post may land before or during the wait; MWMO_INPUTAVAILABLE makes both orders end it. The
  // event stays unsignalled, so only the message can.
  const DWORD woke = MsgWaitForMultipleObjectsEx(1, &m_event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  poster.join();
  EXPECT_EQ(woke, WAIT_OBJECT_0 + 1);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ASSERT_EQ(g_reached.size(), 1u);
  EXPECT_EQ(g_reached[0].first, m_hwnd);
  EXPECT_EQ(g_reached[0].second, WM_USER + 5u);
}

TEST_F(MessageWaitTest, SignalledHandleWinsOverNoInput) {
  SetEvent(m_event);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &m_event, INFINITE, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread setter([ended] { SetEvent(ended); });
  HANDLE both[2] = {m_event, ended};
  // The manual-reset event is still signalled from the first wait; left so, it would win as index
  // 0. Now `ended` gives 0 + 1, while input would give 0 + 2.
  ResetEvent(m_event);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  setter.join();
  CloseHandle(ended);
}

TEST_F(MessageWaitTest, InputSeenBeforeCountsOnlyWithInputAvailable) {
  zu::VirtualClock clock;  // the time-outs below pass at once
  ASSERT_TRUE(PostMessageW(m_hwnd, WM_USER, 0, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));  // looked at, left in the queue
  // Windows' rule: without MWMO_INPUTAVAILABLE only input that arrived since the last look wakes the wait.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  // With no handles, input itself is index 0.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  // New input wakes both forms.
  ASSERT_TRUE(PostMessageW(m_hwnd, WM_USER + 1, 0, 0));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// One unsignalled handle puts input at index 1. The same message serves all the cases, as waiting
// does not remove it, and MWMO_INPUTAVAILABLE lets it count though it is no longer new.
TEST_F(MessageWaitTest, WakeMaskSelectsTheKindsOfInput) {
  zu::VirtualClock clock;
  ASSERT_TRUE(PostMessageW(m_hwnd, WM_USER, 0, 0));
  struct Case {
    const char* name;
    DWORD mask;
    DWORD expected;
  };
  const Case cases[] = {
      {"posted message in QS_POSTMESSAGE", QS_POSTMESSAGE, WAIT_OBJECT_0 + 1},
      {"posted message in QS_ALLPOSTMESSAGE", QS_ALLPOSTMESSAGE, WAIT_OBJECT_0 + 1},
      {"only sent messages asked for", QS_SENDMESSAGE, WAIT_TIMEOUT},
      {"only timers asked for", QS_TIMER, WAIT_TIMEOUT},
      {"no input asked for", 0, WAIT_TIMEOUT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &m_event, 500, c.mask, MWMO_INPUTAVAILABLE), c.expected) << c.name;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// The set event alone must time out; once a message is queued as well, the same wait succeeds with
// WAIT_OBJECT_0.
TEST_F(MessageWaitTest, WaitAllNeedsHandlesAndInput) {
  zu::VirtualClock clock;
  SetEvent(m_event);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &m_event, 1000, QS_ALLINPUT, MWMO_WAITALL | MWMO_INPUTAVAILABLE),
            WAIT_TIMEOUT);
  ASSERT_TRUE(PostMessageW(m_hwnd, WM_USER, 0, 0));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &m_event, 1000, QS_ALLINPUT, MWMO_WAITALL | MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(MessageWaitTest, BadArguments) {
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(closed);
  // The queue takes one of the 64 places, so 63 handles are the limit and a full array must be
  // refused.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS, m_event);
  struct Case {
    const char* name;
    DWORD count;
    const HANDLE* handles;
    DWORD mask;
    DWORD flags;
    DWORD error;
  };
  const Case cases[] = {
      {"64 handles leave no room for the queue", MAXIMUM_WAIT_OBJECTS, many.data(), QS_ALLINPUT, 0,
       ERROR_INVALID_PARAMETER},
      {"unknown wake bits", 1, &m_event, 0x80000000u, 0, ERROR_INVALID_PARAMETER},
      {"unknown flags", 1, &m_event, QS_ALLINPUT, 0x100, ERROR_INVALID_PARAMETER},
      {"handles missing", 2, nullptr, QS_ALLINPUT, 0, ERROR_INVALID_PARAMETER},
      {"closed handle", 1, &closed, QS_ALLINPUT, 0, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    // A time-out of 0 keeps a wrongly accepted case from blocking: it would give WAIT_TIMEOUT
    // instead.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(c.count, c.handles, 0, c.mask, c.flags), WAIT_FAILED) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

// The event is a live handle of the wrong kind; it must fail just as null does.
TEST_F(MessageWaitTest, WaitForInputIdleNeedsAProcessHandle) {
  for (HANDLE h : {m_event, static_cast<HANDLE>(nullptr)}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WaitForInputIdle(h, 1000), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

}  // namespace
