#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/user/User.h"

namespace {

constexpr UINT kDouble = WM_USER + 1;       // answers wParam * 2
constexpr UINT kAskBack = WM_USER + 2;      // sends kDouble to the window in lParam, answers that + 1
constexpr UINT kInSend = WM_USER + 3;       // answers InSendMessage()
constexpr UINT kNoteDelivery = WM_USER + 4; // counts deliveries

std::atomic<int> g_deliveries{0};

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kDouble: return static_cast<LRESULT>(wParam * 2);
    case kAskBack: return SendMessageW(reinterpret_cast<HWND>(lParam), kDouble, wParam, 0) + 1;
    case kInSend: return InSendMessage();
    case kNoteDelivery: ++g_deliveries; return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

HWND NewTarget() {
  return CreateWindowExW(0, u"ZuSendTarget", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// A thread that owns a window and pumps until it gets WM_QUIT (or runs a custom body instead).
class WindowThread {
 public:
  template <class Body>
  explicit WindowThread(Body body) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this, ready, body] {
      m_id = GetCurrentThreadId();
      m_hwnd = NewTarget();
      SetEvent(ready);
      body(m_hwnd);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  WindowThread() : WindowThread(Pump) {}
  ~WindowThread() {
    PostThreadMessageW(m_id, WM_QUIT, 0, 0);
    m_thread.join();
  }
  static void Pump(HWND) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  HWND hwnd() const { return m_hwnd; }
  void Join() { m_thread.join(); }

 private:
  std::thread m_thread;
  DWORD m_id = 0;
  HWND m_hwnd = nullptr;
};

class SendMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_deliveries = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = TargetProc;
    wc.lpszClassName = u"ZuSendTarget";
    ASSERT_NE(RegisterClassW(&wc), 0);
    m_own = NewTarget();
    ASSERT_NE(m_own, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_own);
    UnregisterClassW(u"ZuSendTarget", nullptr);
  }
  HWND m_own = nullptr;
};

TEST_F(SendMessageTest, AcrossThreadsReturnsTheProceduresResult) {
  WindowThread target;
  EXPECT_EQ(SendMessageW(target.hwnd(), kDouble, 21, 0), 42);
  EXPECT_EQ(SendMessageW(target.hwnd(), kInSend, 0, 0), TRUE);
  // On the own thread the call is direct: not inside a sent message.
  EXPECT_EQ(SendMessageW(m_own, kInSend, 0, 0), FALSE);
  EXPECT_EQ(SendMessageW(m_own, kDouble, 4, 0), 8);
}

TEST_F(SendMessageTest, BlockedSenderAnswersMessagesSentToIt) {
  WindowThread target;
  // The target's procedure sends back to this thread's window while this thread waits for it.
  EXPECT_EQ(SendMessageW(target.hwnd(), kAskBack, 10, reinterpret_cast<LPARAM>(m_own)), 21);
}

TEST_F(SendMessageTest, BadWindow) {
  HWND gone = NewTarget();
  DestroyWindow(gone);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SendMessageW(gone, kDouble, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DWORD_PTR result = 5;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SendMessageTimeoutW(gone, kDouble, 1, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(result, 0u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SendMessageCallbackW(gone, kDouble, 1, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(SendMessageTest, TimeoutWithdrawsAnUnhandledMessage) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowThread busy([go](HWND) {
    WaitForSingleObject(go, INFINITE);  // not pumping
    WindowThread::Pump(nullptr);
  });
  {
    zu::VirtualClock clock;  // the time-out passes without real waiting
    DWORD_PTR result = 5;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SendMessageTimeoutW(busy.hwnd(), kNoteDelivery, 0, 0, SMTO_NORMAL, 5000, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
  }
  SetEvent(go);
  // Once the target pumps, a later message gets through and the withdrawn one never does.
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(busy.hwnd(), kDouble, 3, 0, SMTO_NORMAL, INFINITE, &result));
  EXPECT_EQ(result, 6u);
  EXPECT_EQ(g_deliveries.load(), 0);
  CloseHandle(go);
}

TEST_F(SendMessageTest, TargetThreadEndingReleasesTheSender) {
  WindowThread leaving([](HWND) {
    // Wait until the message has arrived, then end without handling it.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE, 0);
  });
  DWORD_PTR result = 5;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SendMessageTimeoutW(leaving.hwnd(), kDouble, 1, 0, SMTO_NORMAL, INFINITE, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(IsWindow(leaving.hwnd()));
}

struct SleepyTarget {
  HANDLE ready;
  HWND hwnd;
};

DWORD WINAPI SleepThenPump(LPVOID param) {
  auto* target = static_cast<SleepyTarget*>(param);
  target->hwnd = NewTarget();
  SetEvent(target->ready);
  Sleep(10000);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

TEST_F(SendMessageTest, BlockedSenderLetsTheVirtualClockRun) {
  // Both threads are on the virtual clock: the sender's wait counts as blocked, so the target's 10 s sleep ends
  // at once and the answer comes.
  zu::VirtualClock clock;
  SleepyTarget target{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, SleepThenPump, &target, 0, &id);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(target.ready, INFINITE), WAIT_OBJECT_0);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(SendMessageW(target.hwnd, kDouble, 8, 0), 16);
  EXPECT_GE(GetTickCount64() - start, 10000u);
  PostThreadMessageW(id, WM_QUIT, 0, 0);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(target.ready);
}

struct CallbackRecord {
  int calls = 0;
  HWND hwnd = nullptr;
  UINT message = 0;
  ULONG_PTR data = 0;
  LRESULT result = 0;
};
CallbackRecord g_callback;

void CALLBACK RecordCallback(HWND hwnd, UINT msg, ULONG_PTR data, LRESULT result) {
  ++g_callback.calls;
  g_callback.hwnd = hwnd;
  g_callback.message = msg;
  g_callback.data = data;
  g_callback.result = result;
}

TEST_F(SendMessageTest, CallbackRunsWhenTheSenderPumps) {
  g_callback = {};
  WindowThread target;
  ASSERT_TRUE(SendMessageCallbackW(target.hwnd(), kDouble, 50, 0, RecordCallback, 0xABC));
  // The reply arrives as input of this thread; it runs only inside PeekMessageW.
  ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  EXPECT_EQ(g_callback.calls, 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_callback.calls, 1);
  EXPECT_EQ(g_callback.hwnd, target.hwnd());
  EXPECT_EQ(g_callback.message, kDouble);
  EXPECT_EQ(g_callback.data, 0xABCu);
  EXPECT_EQ(g_callback.result, 100);
}

TEST_F(SendMessageTest, CallbackOnOwnWindowRunsAtOnce) {
  g_callback = {};
  ASSERT_TRUE(SendMessageCallbackW(m_own, kDouble, 2, 0, RecordCallback, 1));
  EXPECT_EQ(g_callback.calls, 1);
  EXPECT_EQ(g_callback.result, 4);
}

}  // namespace
