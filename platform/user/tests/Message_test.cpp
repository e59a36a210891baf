/*
 * Checks how a thread's message queue stores, filters, hands out and refuses messages, and what
 * translating and dispatching them does. The fixture creates two message-only windows on the test
 * thread, and nearly all posts come from that thread too, so the order of messages is fixed. Tests
 * post, read back with PeekMessageW or GetMessageW, and compare; other threads appear where a wait
 * or a missing queue is the point. The queue outlives a single test, so each one must leave it
 * empty.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/user/User.h"

namespace {

// Stays empty when a refused dispatch reached no procedure, which BadArguments relies on.
std::vector<UINT> g_dispatched;

// Returns wParam + 1 so that a caller of DispatchMessageW can tell the procedure's own result from
// a plain 0.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) {
    g_dispatched.push_back(msg);
    return static_cast<LRESULT>(wParam + 1);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dispatched.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"ZuCounting";
    ASSERT_NE(RegisterClassW(&wc), 0);
    m_a = CreateWindowExW(0, u"ZuCounting", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    m_b = CreateWindowExW(0, u"ZuCounting", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_a && m_b);
  }
  void TearDown() override {
    DestroyWindow(m_a);
    DestroyWindow(m_b);
    UnregisterClassW(u"ZuCounting", nullptr);
    MSG msg;
    // Destroying the windows drops their messages, but thread messages and a pending WM_QUIT
    // belong to no window and would reach the next test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Posts: a to m_a, thread message, b to m_b, WM_USER+3 to m_a.
  void PostMix() {
    // WM_USER + 2 goes out twice, once to the thread and once to m_b, so a filter by window and a
    // filter by number give different results.
    ASSERT_TRUE(PostMessageW(m_a, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostMessageW(m_b, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostMessageW(m_a, WM_USER + 3, 0, 0));
  }

  // Takes matching messages until none is left and gives their numbers in the order they came out.
  // A range of 0 to 0 means no limit on the number.
  std::vector<UINT> Drain(HWND filter, UINT first, UINT last) {
    std::vector<UINT> got;
    MSG msg;
    while (PeekMessageW(&msg, filter, first, last, PM_REMOVE)) got.push_back(msg.message);
    return got;
  }

  HWND m_a = nullptr;
  HWND m_b = nullptr;
};

TEST_F(MessageTest, FiltersPickInPostOrder) {
  // As a filter, -1 picks messages posted to the thread itself, whose hwnd is null; a null filter
  // picks those and the windows' messages alike.
  const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  struct Case {
    const char* name;
    HWND hwnd;  // null: m_a stands in below
    // True makes m_a the filter whatever hwnd holds; false passes hwnd as it is, and null there
    // means no window filter.
    bool useA;
    UINT first, last;
    std::vector<UINT> expected;
  };
  // In the inverted case, first is +3 and last is +1: +1 and +3 pass, and both +2 messages stay
  // behind.
  const Case cases[] = {
      {"everything", nullptr, false, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 2, WM_USER + 3}},
      {"one window", nullptr, true, 0, 0, {WM_USER + 1, WM_USER + 3}},
      {"thread messages only", threadOnly, false, 0, 0, {WM_USER + 2}},
      {"range", nullptr, false, WM_USER + 2, WM_USER + 3, {WM_USER + 2, WM_USER + 2, WM_USER + 3}},
      {"single message", nullptr, false, WM_USER + 3, WM_USER + 3, {WM_USER + 3}},
      {"inverted range matches outside the gap", nullptr, false, WM_USER + 3, WM_USER + 1,
       {WM_USER + 1, WM_USER + 3}},
      {"window and range", nullptr, true, WM_USER + 2, WM_USER + 5, {WM_USER + 3}},
  };
  for (const Case& c : cases) {
    PostMix();
    EXPECT_EQ(Drain(c.useA ? m_a : c.hwnd, c.first, c.last), c.expected) << c.name;
    // Removes what the filter left, so the next case starts with its own four messages only.
    Drain(nullptr, 0, 0);
  }
}

// The second look must return the same message and the third nothing, which shows that PM_NOREMOVE
// neither took it nor doubled it.
TEST_F(MessageTest, NoRemoveLeavesTheMessage) {
  ASSERT_TRUE(PostMessageW(m_a, WM_USER + 4, 41, 42));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, m_a);
  EXPECT_EQ(msg.message, WM_USER + 4);
  EXPECT_EQ(msg.wParam, 41u);
  EXPECT_EQ(msg.lParam, 42);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 4);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesWhateverTheFilter) {
  // Posted first on purpose: the quit must still come out after the window message. Its exit code,
  // 7, arrives in wParam, and the last look shows that it is delivered once.
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageW(m_a, WM_USER + 1, 0, 0));
  MSG msg{};
  // A filter that excludes WM_QUIT still retrieves it, but only once nothing posted matches.
  ASSERT_TRUE(PeekMessageW(&msg, m_a, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageW(&msg, m_a, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, GetMessageEndsOnQuit) {
  ASSERT_TRUE(PostMessageW(m_a, WM_USER + 1, 1, 0));
  PostQuitMessage(3);
  MSG msg{};
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  // The message was posted with wParam 1, so CountingProc answers 2.
  EXPECT_EQ(DispatchMessageW(&msg), 2);
  // WM_QUIT is the message for which GetMessageW gives FALSE, which is what ends a usual message
  // loop; msg is still filled in.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageTest, GetMessageWaitsForAnotherThreadsPost) {
  // Taken here because inside the lambda the call would give the poster's own id.
  const DWORD self = GetCurrentThreadId();
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the other thread posts
  std::thread poster([&] { PostThreadMessageW(self, WM_USER + 9, 99, 0); });
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  poster.join();
  EXPECT_EQ(msg.message, WM_USER + 9);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 99u);
}

TEST_F(MessageTest, BadArguments) {
  MSG msg{};
  // Keeps the dead handle's value for the calls below, while m_b becomes null so that TearDown
  // does not use it again.
  HWND gone = m_b;
  DestroyWindow(m_b);
  m_b = nullptr;

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PeekMessageW(&msg, gone, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  SetLastError(0xdeadbeef);
  // An error is -1, not 0, so that it cannot be taken for WM_QUIT. A loop that tests only for
  // non-zero would go on after it.
  EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DispatchMessageW(nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  msg.hwnd = gone;
  msg.message = WM_USER;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_TRUE(g_dispatched.empty());
}

TEST_F(MessageTest, ThreadWithoutQueueRefusesThreadMessages) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  // A thread gets its queue when it first uses a message function, and this one makes kernel calls
  // only. `ready` ensures that id is written before it is read; `done` keeps the thread alive, so
  // the refusal comes from the missing queue and not from a thread that ended.
  std::thread plain([&] {
    id = GetCurrentThreadId();
    SetEvent(ready);
    WaitForSingleObject(done, INFINITE);
  });
  WaitForSingleObject(ready, INFINITE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  SetEvent(done);
  plain.join();
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  CloseHandle(ready);
  CloseHandle(done);
}

TEST_F(MessageTest, FullQueueRefusesMorePosts) {
  // wParam numbers the posts, so the 0 read back below proves that the oldest message survived the
  // refused post.
  for (size_t i = 0; i < kMaxPostedMessages; ++i) ASSERT_TRUE(PostMessageW(m_a, WM_USER, i, 0)) << i;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(m_a, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  // Nothing already queued was lost.
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  // Taking one message out made room for exactly this one.
  EXPECT_TRUE(PostMessageW(m_a, WM_USER, 0, 0));
}

TEST_F(MessageTest, DestroyedWindowsMessagesAreDropped) {
  // Queued ahead of m_a's message, so it would come out first if destroying m_b did not drop it.
  ASSERT_TRUE(PostMessageW(m_b, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(m_a, WM_USER + 2, 0, 0));
  DestroyWindow(m_b);
  m_b = nullptr;
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, m_a);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The character arrives as a new posted message, so each case reads the queue after translating.
// TRUE means that a key message was given, not that a character came of it: Shift and a key-up
// return TRUE and post nothing. Letters come out in lower case, as no Shift is held.
TEST_F(MessageTest, TranslateTypesCharacters) {
  struct Case {
    UINT message;
    WPARAM key;
    BOOL translated;
    UINT charMessage;  // 0: none posted
    WPARAM ch;
  };
  const Case cases[] = {
      {WM_KEYDOWN, 'A', TRUE, WM_CHAR, 'a'},
      {WM_KEYDOWN, '7', TRUE, WM_CHAR, '7'},
      {WM_SYSKEYDOWN, 'F', TRUE, WM_SYSCHAR, 'f'},
      {WM_KEYDOWN, VK_SHIFT, TRUE, 0, 0},
      {WM_KEYUP, 'A', TRUE, 0, 0},
      {WM_USER, 'A', FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    MSG key{m_a, c.message, c.key, 1, 0, {}, 0};
    EXPECT_EQ(TranslateMessage(&key), c.translated) << "message 0x" << std::hex << c.message << " key " << c.key;
    MSG msg{};
    const BOOL posted = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(posted != FALSE, c.charMessage != 0) << "key " << c.key;
    // A mismatch is already reported above; this guard keeps the fields from being compared when
    // no character message was read or expected.
    if (posted && c.charMessage) {
      EXPECT_EQ(msg.message, c.charMessage);
      EXPECT_EQ(msg.wParam, c.ch);
      EXPECT_EQ(msg.hwnd, m_a);
    }
  }
  EXPECT_FALSE(TranslateMessage(nullptr));
}

void CALLBACK NeverCalled(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a forged WM_TIMER reached a procedure"; }

// A timer message carries its procedure's address in lParam. No timer was set here, so dispatch
// must not call that address, and NeverCalled fails the test if it does.
TEST_F(MessageTest, ForgedTimerMessageCallsNoProcedure) {
  MSG forged{nullptr, WM_TIMER, 1, reinterpret_cast<LPARAM>(&NeverCalled), 0, {}, 0};
  EXPECT_EQ(DispatchMessageW(&forged), 0);
}

TEST_F(MessageTest, QueueStatusReportsPresentAndNew) {
  GetQueueStatus(QS_ALLINPUT);  // forget what earlier calls left as new
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  ASSERT_TRUE(PostMessageW(m_a, WM_USER, 0, 0));
  // The low word holds the kinds that are new since the last call, the high word those still in
  // the queue.
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), MAKELONG(QS_POSTMESSAGE, QS_POSTMESSAGE));
  // Looked at: still present, no longer new.
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), MAKELONG(0, QS_POSTMESSAGE));
  SetLastError(0xdeadbeef);
  // 0 is also the answer for an empty queue, so only the last error tells bad flags apart.
  EXPECT_EQ(GetQueueStatus(0x80000000u), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
