/*
 * Follows windows from class registration through creation, messages and destruction, including
 * what happens when their thread ends. The fixture registers one class whose procedure logs
 * selected messages into a shared list and answers the creation messages from two globals, so a
 * test can make creation fail. Tests empty the list with TakeSeen just before the step they
 * examine and take it again afterwards to compare the messages and their order. Windows belong to
 * the thread that created them, which is why several tests start a second thread.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/user/User.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT message;
};

// Windows are also created on other threads, and their procedure then runs there, so g_seen is
// touched only under this lock.
std::mutex g_seenLock;
std::vector<Seen> g_seen;
// The answers to WM_CREATE and WM_NCCREATE. SetUp resets them to 0 and TRUE, which let creation go
// on; a test changes them before it calls Create.
LRESULT g_createResult = 0;
BOOL g_ncCreateResult = TRUE;

// Hands over the log and leaves it empty in one step under the lock. Calling it and ignoring the
// result is how tests discard earlier messages.
std::vector<Seen> TakeSeen() {
  std::lock_guard<std::mutex> guard(g_seenLock);
  return std::exchange(g_seen, {});
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the lifecycle messages and those from WM_USER up are logged, so other messages that reach
  // the procedure do not disturb exact comparisons.
  if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY || msg >= WM_USER) {
    std::lock_guard<std::mutex> guard(g_seenLock);
    g_seen.push_back({hwnd, msg});
  }
  if (msg == WM_NCCREATE) return g_ncCreateResult;
  if (msg == WM_CREATE) return g_createResult;
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Answers with a sum where RecordingProc doubles, so the result shows which procedure ran: for 5
// it is 1005 against 10.
LRESULT CALLBACK SubclassProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  return msg == WM_USER + 1 ? static_cast<LRESULT>(wParam + 1000) : 0;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_createResult = 0;
    g_ncCreateResult = TRUE;
    TakeSeen();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    // Room for exactly two LONG_PTR values of 8 bytes, which the offsets in the WindowLongs test
    // rely on.
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"ZuRecording";
    m_atom = RegisterClassExW(&wc);
    ASSERT_NE(m_atom, 0) << "error " << GetLastError();
  }
  // The result is not checked, because some tests have already unregistered the class themselves.
  void TearDown() override { UnregisterClassW(u"ZuRecording", nullptr); }

  // The default parent makes a message-only window; nullptr makes a top-level one, and a window
  // together with WS_CHILD makes a child.
  HWND Create(HWND parent = HWND_MESSAGE, DWORD style = 0) {
    return CreateWindowExW(0, u"ZuRecording", u"title", style, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  }

  ATOM m_atom = 0;
};

TEST_F(WindowTest, ClassRegistrationErrors) {
  WNDCLASSEXW good{};
  good.cbSize = sizeof good;
  good.lpfnWndProc = RecordingProc;
  good.lpszClassName = u"ZuOther";
  struct Case {
    const char* name;
    WNDCLASSEXW wc;
    DWORD error;
  };
  // Each variant copies the valid class and spoils one field, so the expected error can have only
  // that cause.
  WNDCLASSEXW badSize = good;
  badSize.cbSize = sizeof good - 8;
  WNDCLASSEXW noProc = good;
  noProc.lpfnWndProc = nullptr;
  WNDCLASSEXW noName = good;
  noName.lpszClassName = nullptr;
  WNDCLASSEXW emptyName = good;
  emptyName.lpszClassName = u"";
  WNDCLASSEXW negativeExtra = good;
  negativeExtra.cbWndExtra = -1;
  WNDCLASSEXW hugeExtra = good;
  hugeExtra.cbWndExtra = 0x7FFFFFFF;
  WNDCLASSEXW duplicate = good;
  duplicate.lpszClassName = u"zurecording";  // names are case-insensitive
  const Case cases[] = {
      {"wrong cbSize", badSize, ERROR_INVALID_PARAMETER},
      {"no procedure", noProc, ERROR_INVALID_PARAMETER},
      {"no name", noName, ERROR_INVALID_PARAMETER},
      {"empty name", emptyName, ERROR_INVALID_PARAMETER},
      {"negative extra bytes", negativeExtra, ERROR_INVALID_PARAMETER},
      {"huge extra bytes", hugeExtra, ERROR_INVALID_PARAMETER},
      {"name taken in another case", duplicate, ERROR_CLASS_ALREADY_EXISTS},
  };
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(RegisterClassExW(&c.wc), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(RegisterClassExW(nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WindowTest, ClassFoundByNameInAnyCaseOrByAtom) {
  WNDCLASSEXW info{};
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"ZURECORDING", &info));
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  EXPECT_EQ(info.cbWndExtra, 16);
  EXPECT_GE(m_atom, 0xC000);
  // The atom takes the place of the name here; MAKEINTATOM packs it into the pointer argument.
  HWND hwnd = CreateWindowExW(0, MAKEINTATOM(m_atom), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  DestroyWindow(hwnd);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateWindowExW(0, u"ZuNoSuchClass", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowTest, UnregisterRefusedWhileWindowsLive) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnregisterClassW(u"ZuRecording", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  // The refused attempt must leave the class registered, so that the same call succeeds once its
  // last window is gone.
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(u"ZuRecording", nullptr));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnregisterClassW(u"ZuRecording", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowTest, LifecycleMessagesInWindowsOrder) {
  HWND parent = Create(nullptr);
  ASSERT_NE(parent, nullptr);
  HWND child = Create(parent, WS_CHILD);
  ASSERT_NE(child, nullptr);
  // Drops the creation messages of both windows, so only those of the destruction are compared.
  TakeSeen();
  // Destroying the parent takes the child along: WM_DESTROY goes from the parent down, while the
  // child gets its WM_NCDESTROY before the parent does.
  ASSERT_TRUE(DestroyWindow(parent));
  const std::vector<Seen> seen = TakeSeen();
  const std::vector<Seen> expected = {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  // Stops the test on a different count, since the loop below indexes both lists up to the
  // expected size.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].hwnd, expected[i].hwnd) << "message " << i;
    EXPECT_EQ(seen[i].message, expected[i].message) << "message " << i;
  }
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, ProcedureRefusingCreationGivesNoWindow) {
  struct Case {
    const char* name;
    BOOL ncCreate;
    LRESULT create;
    std::vector<UINT> messages;
  };
  // Refusal at WM_NCCREATE skips WM_CREATE and WM_DESTROY, but WM_NCDESTROY still comes, so a
  // procedure can free what it set up. Refusal at WM_CREATE runs the full destruction.
  const Case cases[] = {
      {"WM_NCCREATE answers FALSE", FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
      {"WM_CREATE answers -1", TRUE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    g_ncCreateResult = c.ncCreate;
    g_createResult = c.create;
    TakeSeen();
    EXPECT_EQ(Create(), nullptr) << c.name;
    std::vector<UINT> got;
    HWND first = nullptr;
    for (const Seen& s : TakeSeen()) {
      got.push_back(s.message);
      // Create returns no handle on failure, so the one seen by the procedure is kept to check
      // that the window is really gone.
      if (!first) first = s.hwnd;
    }
    EXPECT_EQ(got, c.messages) << c.name;
    EXPECT_FALSE(IsWindow(first)) << c.name;
  }
}

TEST_F(WindowTest, WindowLongs) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0x1234);

  // Extra bytes: 16 of them, so offsets 0 and 8 hold a LONG_PTR and 9 does not.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), -5);
  // Offset 9 would need bytes 9 to 16 of an area that ends at 15, 16 starts behind it, and -100 is
  // no known negative index.
  for (int bad : {9, 16, -100}) {
    // A stored value may itself be 0, so only the last error tells a failed read from a real zero.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, bad), 0) << "index " << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << "index " << bad;
  }

  // Subclassing: the new procedure answers, the old one can still be called through.
  const auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  EXPECT_EQ(old, &RecordingProc);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 5, 0), 1005);
  // Calling the old procedure directly bypasses the subclass: 5 is doubled to 10.
  EXPECT_EQ(CallWindowProcW(old, hwnd, WM_USER + 1, 5, 0), 10);
  DestroyWindow(hwnd);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, DefaultProcedureKeepsTheText) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  // The length of "title" leaves out the terminator.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 5);
  WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
  // A short buffer gets as much as fits and the terminator.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::u16string(buffer), u"tit");
  EXPECT_TRUE(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new text")));
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 8);
  // A buffer size of 0 has no room even for the terminator, so nothing is copied.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  // WM_CLOSE through the default procedure destroys the window.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroys) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  BOOL destroyed = TRUE;
  DWORD error = 0;
  // The last error is kept per thread, so it has to be read inside the lambda and carried out.
  std::thread other([&] {
    SetLastError(0xdeadbeef);
    destroyed = DestroyWindow(hwnd);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(hwnd));
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, WindowsOfAnEndedThreadAreGone) {
  HWND hwnd = nullptr;
  // The window is created and its thread ends without destroying it; ending the thread must do
  // that.
  std::thread other([&] { hwnd = Create(); });
  other.join();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Leaves its window alive on purpose and passes the handle out through the parameter, which must
// stay valid until the thread has ended.
DWORD WINAPI CreateAndEnd(LPVOID param) {
  *static_cast<HWND*>(param) =
      CreateWindowExW(0, u"ZuRecording", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return 0;
}

TEST_F(WindowTest, WindowsAreGoneWhenTheThreadHandleIsSignalled) {
  HWND hwnd = nullptr;
  HANDLE thread = CreateThread(nullptr, 0, CreateAndEnd, &hwnd, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // There is no join here: once the handle is signalled, the cleanup of the thread's windows must
  // already be complete.
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(u"ZuRecording", nullptr));  // no window of the class is left
}

TEST_F(WindowTest, BroadcastReachesTopLevelWindowsOnly) {
  HWND top = Create(nullptr);
  HWND messageOnly = Create(HWND_MESSAGE);
  HWND child = Create(top, WS_CHILD);
  // All three kinds must exist, or a missing window could pass for one that the broadcast rightly
  // skipped.
  ASSERT_TRUE(top && messageOnly && child);
  TakeSeen();
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_USER + 7, 0, 0));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  const std::vector<Seen> seen = TakeSeen();
  // One entry means that neither the message-only window nor the child got the message.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].hwnd, top);
  // Takes the child along, so only the message-only window is left to destroy.
  DestroyWindow(top);
  DestroyWindow(messageOnly);
}

TEST_F(WindowTest, VisibilityAndForeground) {
  HWND hwnd = Create(nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // The return value tells whether the window was visible before, not whether the call worked.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));  // it was hidden
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetLastActivePopup(hwnd), hwnd);
  EXPECT_TRUE(SetForegroundWindow(hwnd));
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  DestroyWindow(hwnd);
  // Destroying the foreground window leaves no window in front rather than a stale handle.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetLastActivePopup(hwnd), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, HandleOfAnotherProcessIsNoWindow) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  // The same handle as another process would give it (its id in the high half).
  const auto value = reinterpret_cast<UINT_PTR>(hwnd);
  // Keeps the low 32 bits and replaces the high half with this process id plus one: for process
  // 100 the high half becomes 101. The low half still matches a live window, so only the process
  // id can make IsWindow refuse it.
  const auto foreign = reinterpret_cast<HWND>((value & 0xFFFFFFFFu) | (static_cast<UINT_PTR>(GetCurrentProcessId() + 1) << 32));
  EXPECT_FALSE(IsWindow(foreign));
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, DesktopWindow) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(GetDesktopWindow(), desktop);
  EXPECT_TRUE(IsWindow(desktop));
  EXPECT_TRUE(PostMessageW(desktop, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(desktop, WM_USER, 0, 0), 0);
  SetLastError(0xdeadbeef);
  // The desktop window is shared, so a test thread may send and post to it but not destroy it.
  EXPECT_FALSE(DestroyWindow(desktop));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A window whose parent is the desktop is a top-level window.
  HWND top = Create(desktop);
  ASSERT_NE(top, nullptr);
  // The desktop is not reported as a parent, so the result equals that of a window created with no
  // parent.
  EXPECT_EQ(GetParent(top), nullptr);
  DestroyWindow(top);
}

}  // namespace
