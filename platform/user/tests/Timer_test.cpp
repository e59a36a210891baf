/*
 * Runs window timers and thread timers against a virtual clock, so that periods of minutes pass
 * without real waiting. Due timers surface as WM_TIMER from GetMessageW or PeekMessageW, and
 * DispatchMessageW then hands them to the window procedure or to the timer procedure, each of
 * which records the id in its own list. Each test that waits for a timer creates its clock before
 * setting the timer, so both use the same time.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/user/User.h"

namespace {

// Two lists keep the routes apart: an id in the wrong one shows that a timer was dispatched to the
// wrong procedure. SetUp clears both, since they outlive a single test.
std::vector<UINT_PTR> g_windowTimers;
std::vector<UINT_PTR> g_procTimers;

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    g_windowTimers.push_back(wParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CALLBACK TimerProc(HWND, UINT msg, UINT_PTR id, DWORD) {
  if (msg == WM_TIMER) g_procTimers.push_back(id);
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_windowTimers.clear();
    g_procTimers.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = u"ZuTimed";
    ASSERT_NE(RegisterClassW(&wc), 0);
    m_hwnd = CreateWindowExW(0, u"ZuTimed", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hwnd, nullptr);
  }
  // The window goes before its class, because a class that still has windows cannot be
  // unregistered.
  void TearDown() override {
    DestroyWindow(m_hwnd);
    UnregisterClassW(u"ZuTimed", nullptr);
  }
  // One GetMessageW and its dispatch; the message got.
  MSG PumpOne() {
    // Blocks until a message comes, so a timer must be running; on the virtual clock that wait
    // moves the time forward to its expiry.
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    DispatchMessageW(&msg);
    return msg;
  }
  HWND m_hwnd = nullptr;
};

TEST_F(TimerTest, FiresOnTheVirtualClockWithoutRealWaiting) {
  zu::VirtualClock clock;
  const ULONGLONG start = GetTickCount64();
  ASSERT_EQ(SetTimer(m_hwnd, 7, 300000, nullptr), 7u);
  const MSG msg = PumpOne();
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, m_hwnd);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_GE(GetTickCount64() - start, 300000u);
  EXPECT_EQ(g_windowTimers, std::vector<UINT_PTR>{7});
  // Periodic: the next one comes a period later.
  PumpOne();
  EXPECT_GE(GetTickCount64() - start, 600000u);
  EXPECT_TRUE(KillTimer(m_hwnd, 7));
}

TEST_F(TimerTest, TimerProcedureOfAThreadTimer) {
  zu::VirtualClock clock;
  // With no window the id passed in is not used as the timer's identity: both calls pass 0 and get
  // different nonzero ids.
  const UINT_PTR first = SetTimer(nullptr, 0, 1000, TimerProc);
  const UINT_PTR second = SetTimer(nullptr, 0, 2500, TimerProc);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(PumpOne().wParam, first);   // t = 1000
  EXPECT_EQ(PumpOne().wParam, first);   // t = 2000
  // After firing at 1000 and 2000 the first timer is next due at 3000, so the second one, due at
  // 2500, comes in between.
  EXPECT_EQ(PumpOne().wParam, second);  // t = 2500
  EXPECT_EQ(g_procTimers, (std::vector<UINT_PTR>{first, first, second}));
  EXPECT_TRUE(KillTimer(nullptr, first));
  EXPECT_TRUE(KillTimer(nullptr, second));
  EXPECT_TRUE(g_windowTimers.empty());
}

TEST_F(TimerTest, PostedMessagesComeBeforeADueTimer) {
  zu::VirtualClock clock;
  ASSERT_NE(SetTimer(m_hwnd, 1, 100, nullptr), 0u);
  // Makes the timer overdue before the message is posted, so the order below comes from priority
  // and not from arrival time.
  clock.Advance(500);
  ASSERT_TRUE(PostMessageW(m_hwnd, WM_USER, 0, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  // Five periods passed, yet a timer is one message, not five.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  KillTimer(m_hwnd, 1);
}

TEST_F(TimerTest, SameIdReplacesAndKillStops) {
  zu::VirtualClock clock;
  ASSERT_NE(SetTimer(m_hwnd, 3, 10000, nullptr), 0u);
  ASSERT_NE(SetTimer(m_hwnd, 3, 200, nullptr), 0u);  // replaces: due after 200 ms, not 10 s
  const ULONGLONG start = GetTickCount64();
  PumpOne();
  EXPECT_LT(GetTickCount64() - start, 10000u);
  EXPECT_TRUE(KillTimer(m_hwnd, 3));
  // Five periods of the killed timer pass, so a timer still alive would show up in the
  // PeekMessageW below.
  clock.Advance(1000);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(KillTimer(m_hwnd, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TimerTest, DestroyingTheWindowEndsItsTimers) {
  zu::VirtualClock clock;
  ASSERT_NE(SetTimer(m_hwnd, 4, 100, nullptr), 0u);
  DestroyWindow(m_hwnd);
  // Keeps TearDown from passing the handle of the destroyed window to DestroyWindow again.
  m_hwnd = nullptr;
  clock.Advance(1000);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, MsgWaitWakesForATimer) {
  zu::VirtualClock clock;
  ASSERT_NE(SetTimer(m_hwnd, 5, 60000, nullptr), 0u);
  // Without QS_TIMER in the mask the timer does not end the wait.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 120000, QS_POSTMESSAGE, 0), WAIT_TIMEOUT);
  MSG msg;
  // Takes the pending WM_TIMER out first; otherwise the next wait could end on it at once instead
  // of after a new period.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // long due by now
  ASSERT_EQ(msg.message, WM_TIMER);
  const ULONGLONG start = GetTickCount64();
  // QS_ALLINPUT includes timers, so this otherwise endless wait ends when the next period of 60000
  // ms is over.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  EXPECT_GE(GetTickCount64() - start, 60000u);
  KillTimer(m_hwnd, 5);
}

TEST_F(TimerTest, BadWindows) {
  HWND gone = CreateWindowExW(0, u"ZuTimed", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SetTimer(gone, 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  UINT_PTR id = 1;
  DWORD error = 0;
  HWND mine = m_hwnd;
  // A timer on a window can be set only by the thread that owns the window. The results are
  // carried out through captured variables because the last error belongs to the calling thread.
  std::thread other([&] {
    SetLastError(0xdeadbeef);
    id = SetTimer(mine, 1, 100, nullptr);
    error = GetLastError();
  });
  other.join();
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(error, ERROR_WINDOW_OF_OTHER_THREAD);
}

}  // namespace
