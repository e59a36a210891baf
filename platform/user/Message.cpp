// Posting, retrieving and dispatching messages.
#include "platform/user/Message.h"

#include "platform/kernel/Thread.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserError.h"
#include "platform/user/WindowTable.h"

namespace {

using zu::user::Fail;
using zu::user::MessageFilter;
using zu::user::MessageQueue;

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
// QS_ALLPOSTMESSAGE lies outside QS_ALLINPUT, so it is added by hand: 0x04FF | 0x0100 = 0x05FF.
// Without it a look at the queue would leave that bit set as new.
constexpr UINT kAllKinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
constexpr UINT kValidStatusFlags = QS_ALLINPUT | QS_ALLPOSTMESSAGE | 0x0800 | 0x1000;

BOOL PostTo(MessageQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = zu::user::TickNow();
  if (const DWORD err = queue.Post(msg)) return Fail(err);
  // Comes after Post has put the message in; waiters woken earlier could look, find nothing and
  // sleep again.
  zu::user::QueueChanged();
  return TRUE;
}

// A window filter must name a live window; null and (HWND)-1 are the two filters that name none.
bool ValidFilterWindow(HWND hwnd) {
  if (!hwnd || hwnd == kThreadMessagesOnly) return true;
  bool exists = false;
  zu::user::WindowThread(hwnd, exists);
  return exists;
}

MessageFilter MakeFilter(HWND hwnd, UINT first, UINT last, UINT kinds) {
  MessageFilter filter;
  filter.hwnd = hwnd;
  filter.first = first;
  filter.last = last;
  filter.kinds = kinds;
  return filter;
}

// One look at the queue: sent messages and callback replies first, then what the filter finds.
bool Peek(MessageQueue& queue, const MessageFilter& filter, bool remove, MSG& out) {
  // Anything that arrives from here on counts as new for the next wait.
  queue.MarkLooked(kAllKinds, zu::user::NowNs());
  // Handlers run here may post messages or set timers, so the queue is searched afterwards and
  // with a freshly read time.
  if (filter.Allows(QS_SENDMESSAGE)) {
    zu::user::HandleSentMessages(queue);
    zu::user::RunCallbackReplies(queue);
  }
  return queue.TakeMessage(filter, remove, zu::user::NowNs(), out);
}

// The character a key-down types without shift state, or 0.
WPARAM CharacterOfKey(WPARAM vk) {
  // 'B' gives 0x42 - 0x41 + 0x61 = 0x62, which is 'b'.
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  switch (vk) {
    case VK_SPACE:
    case VK_RETURN:
    case VK_TAB:
    case VK_BACK:
    case VK_ESCAPE: return vk;
    default: return 0;
  }
}

}  // namespace

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostTo(*zu::user::CurrentQueue(), nullptr, Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    // Each target is posted to on its own, and TRUE comes back even when some of those posts fail.
    for (HWND target : zu::user::BroadcastTargets()) PostMessageW(target, Msg, wParam, lParam);
    return TRUE;
  }
  bool exists = false;
  const DWORD thread = zu::user::WindowThread(hWnd, exists);
  if (!exists) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (thread == 0) return TRUE;  // the desktop window takes posted messages and drops them
  // The shared pointer keeps the queue object alive if its thread ends now; Post then finds it
  // closed and refuses.
  auto queue = zu::user::QueueOfThread(thread);
  if (!queue) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return PostTo(*queue, hWnd, Msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Only the calling thread gets its queue made on demand; another thread must already have one.
  auto queue = idThread == GetCurrentThreadId() ? zu::user::CurrentQueue() : zu::user::QueueOfThread(idThread);
  if (!queue) return Fail(ERROR_INVALID_THREAD_ID);
  if (const DWORD err = queue->Post(MSG{nullptr, Msg, wParam, lParam, zu::user::TickNow(), {}, 0})) {
    return Fail(err == ERROR_INVALID_WINDOW_HANDLE ? ERROR_INVALID_THREAD_ID : err);
  }
  zu::user::QueueChanged();
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  zu::user::CurrentQueue()->PostQuit(nExitCode);
  zu::user::QueueChanged();
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidFilterWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  auto queue = zu::user::CurrentQueue();
  // The high word holds the kinds: PM_QS_POSTMESSAGE arrives as 0x0098, that is QS_POSTMESSAGE |
  // QS_TIMER | QS_HOTKEY.
  const MessageFilter filter = MakeFilter(hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg >> 16);
  return Peek(*queue, filter, (wRemoveMsg & PM_REMOVE) != 0, *lpMsg) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) return Fail(ERROR_INVALID_PARAMETER, -1);
  if (!ValidFilterWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, -1);
  auto queue = zu::user::CurrentQueue();
  const MessageFilter filter = MakeFilter(hWnd, wMsgFilterMin, wMsgFilterMax, 0);
  // Asks what is in the queue, not what is new: Peek has just cleared the change bits, and a
  // message posted between Peek and the wait must still count.
  const std::function<bool(std::int64_t)> ready = [&](std::int64_t now) {
    return queue->HasMessageFor(filter, now);
  };
  const std::function<std::int64_t(std::int64_t)> nextTimer = [&](std::int64_t now) {
    return queue->NextTimerDue(filter, now);
  };
  for (;;) {
    // A wake may be for a sent message, which Peek handles without filling lpMsg, so the loop goes
    // round until a message is found. WM_QUIT gives FALSE whether it comes from PostQuitMessage or
    // was posted as an ordinary message.
    if (Peek(*queue, filter, true, *lpMsg)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    if (zu::user::WaitWithQueue({}, false, ready, nextTimer, INT64_MAX) == WAIT_FAILED) return -1;
  }
}

// Goes by new input only: a message that PeekMessageW has seen and left in the queue does not end
// the wait, so a caller empties the queue before it calls this.
BOOL WaitMessage() {
  auto queue = zu::user::CurrentQueue();
  // Sent messages are handled here and do not end the wait; new posted input or a timer falling due does.
  const std::function<bool(std::int64_t)> ready = [&](std::int64_t now) {
    return (queue->ChangeBits(now) & (kAllKinds & ~QS_SENDMESSAGE)) != 0 || queue->HasSent();
  };
  const std::function<std::int64_t(std::int64_t)> nextTimer = [&](std::int64_t now) {
    return queue->NextTimerDue(MessageFilter{}, now);
  };
  for (;;) {
    zu::user::HandleSentMessages(*queue);
    zu::user::RunCallbackReplies(*queue);
    // Tested after the handlers, since they may post to this very queue.
    if (queue->ChangeBits(zu::user::NowNs()) & (kAllKinds & ~QS_SENDMESSAGE)) return TRUE;
    if (zu::user::WaitWithQueue({}, false, ready, nextTimer, INT64_MAX) == WAIT_FAILED) return FALSE;
  }
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (const WPARAM ch = CharacterOfKey(lpMsg->wParam)) {
        const UINT charMessage = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // The character goes behind the messages already posted and is retrieved by a later call.
        PostMessageW(lpMsg->hwnd, charMessage, ch, lpMsg->lParam);
      }
      return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYUP: return TRUE;
    default: return FALSE;
  }
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return Fail<LRESULT>(ERROR_INVALID_PARAMETER);
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    // Only a procedure that one of this thread's timers names is called: a posted WM_TIMER cannot make the
    // thread jump to an arbitrary address.
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    // A WM_TIMER whose procedure is not confirmed falls through and goes to its window like other
    // messages.
    if (zu::user::CurrentQueue()->IsTimerProc(lpMsg->hwnd, lpMsg->wParam, proc)) {
      proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, zu::user::TickNow());
      return 0;
    }
  }
  if (!lpMsg->hwnd) return 0;
  bool exists = false;
  const DWORD thread = zu::user::WindowThread(lpMsg->hwnd, exists);
  if (!exists) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE);
  // A window procedure runs only on the thread that owns the window; thread 0, the desktop window,
  // is let through.
  if (thread != 0 && thread != GetCurrentThreadId()) return Fail<LRESULT>(ERROR_WINDOW_OF_OTHER_THREAD);
  return zu::user::CallWindowOfThread(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// With one posted message and QS_POSTMESSAGE asked for, a first call gives 0x00080008 and the next
// 0x00080000: still there, no longer new. Kinds that were not asked about stay new.
DWORD GetQueueStatus(UINT flags) {
  if (flags & ~kValidStatusFlags) return Fail<DWORD>(ERROR_INVALID_FLAGS);
  auto queue = zu::user::CurrentQueue();
  const std::int64_t now = zu::user::NowNs();
  const UINT present = queue->WakeBits(now) & flags;
  const UINT added = queue->ChangeBits(now) & flags;
  queue->MarkLooked(flags, now);
  return MAKELONG(static_cast<WORD>(added), static_cast<WORD>(present));
}
