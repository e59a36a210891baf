#pragma once
// Internal: the message queue of one thread. Every member locks the queue itself; the lock is the innermost of
// the layer (taken inside the kernel lock by waits, inside the window table's lock, never the other way round),
// so no member calls out of the queue while holding it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/user/Message.h"

namespace zu::kernel {
class Waitable;
}

namespace zu::user {

class MessageQueue;

// A message sent by another thread, shared by sender and receiver until both are done with it.
struct SentMessage {
  enum State : int { Queued, Running, Done, Withdrawn };

  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::weak_ptr<MessageQueue> sender;
  // SendMessageCallbackW: the reply goes back to the sender's queue instead of to a waiting sender.
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  LRESULT result = 0;  // written before the state becomes Done
  bool failed = false;  // the receiver's thread ended before it answered (written before Done)
  std::atomic<int> state{Queued};
};

// The answer to a SendMessageCallbackW, waiting for the sender to pump.
struct CallbackReply {
  SENDASYNCPROC callback;
  HWND hwnd;
  UINT message;
  ULONG_PTR data;
  LRESULT result;
};

// Which messages a PeekMessageW/GetMessageW call looks for.
struct MessageFilter {
  HWND hwnd = nullptr;  // null: all; (HWND)-1: thread messages only; else that window
  UINT first = 0;
  UINT last = 0;
  UINT kinds = 0;  // 0: every kind; else the QS_* kinds the call may take (from PM_QS_*)

  bool Matches(HWND target, UINT message) const;
  bool Allows(UINT kind) const { return kinds == 0 || (kinds & kind) != 0; }
};

class MessageQueue {
 public:
  explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}
  DWORD ThreadId() const { return m_threadId; }

  // 0 or the Win32 error (the queue is full, or its thread has gone).
  DWORD Post(const MSG& msg);
  void PostQuit(int exitCode);
  DWORD Send(std::shared_ptr<SentMessage> sent);
  void Reply(const CallbackReply& reply);

  bool TakeSent(std::shared_ptr<SentMessage>& out);
  bool TakeReply(CallbackReply& out);
  bool HasSent();
  // A posted message, then WM_QUIT, then a due timer, as the filter allows; `remove` takes it (a timer then starts
  // its next period).
  bool TakeMessage(const MessageFilter& filter, bool remove, std::int64_t nowNs, MSG& out);
  // Whether a GetMessageW with this filter would find something now (sent messages and replies included).
  bool HasMessageFor(const MessageFilter& filter, std::int64_t nowNs);
  void RemoveWindowMessages(HWND hwnd);

  // QS_* kinds present, and added since the thread last looked.
  UINT WakeBits(std::int64_t nowNs);
  UINT ChangeBits(std::int64_t nowNs);
  // The thread looked at its queue: the kinds of `bits` stop counting as new.
  void MarkLooked(UINT bits, std::int64_t nowNs);

  // Timers of the thread (hwnd null: thread timers, the id chosen here).
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc, std::int64_t nowNs);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillWindowTimers(HWND hwnd);
  bool IsTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);
  // The earliest due time after nowNs among the timers the filter allows; INT64_MAX when none.
  std::int64_t NextTimerDue(const MessageFilter& filter, std::int64_t nowNs);

  // The thread ends: no more posts or sends; the messages sent to it are handed back to be failed.
  std::deque<std::shared_ptr<SentMessage>> Close();

 private:
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::int64_t dueNs;
  };
  bool TimerMatches(const Timer& timer, const MessageFilter& filter) const;
  Timer* DueTimer(const MessageFilter& filter, std::int64_t nowNs);
  void ForgetHandledSends();  // with m_lock held

  const DWORD m_threadId;
  std::mutex m_lock;
  bool m_closed = false;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<SentMessage>> m_sent;
  std::deque<CallbackReply> m_replies;
  bool m_quit = false;
  int m_quitCode = 0;
  std::vector<Timer> m_timers;
  UINT_PTR m_nextTimerId = 1;
  UINT m_changeBits = 0;
  std::int64_t m_lastLookNs = INT64_MIN;
};

// The calling thread's queue, made on first use; it lives until the thread ends.
std::shared_ptr<MessageQueue> CurrentQueue();
// The calling thread's queue if it has one.
std::shared_ptr<MessageQueue> CurrentQueueIfAny();
// The queue of a thread of this process, or null when it has none.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);

// Wakes waiters after a queue changed (never call with a queue lock held).
void QueueChanged();

// Handles every message other threads sent to the calling thread; true when it handled one.
bool HandleSentMessages(MessageQueue& queue);
// Runs the SendMessageCallbackW replies waiting for the calling thread.
void RunCallbackReplies(MessageQueue& queue);

// Waits for the objects and for `ready` (asked under the kernel lock with the current time), until the deadline
// (INT64_MAX: none). `nextTimer` gives the earliest timer due after a time (INT64_MAX: none): the inner wait ends
// then, so that `ready` sees the timer. Results as zu::kernel::WaitForWaitables; the queue is the last object.
DWORD WaitWithQueue(std::vector<zu::kernel::Waitable*> objects, bool waitAll,
                    const std::function<bool(std::int64_t)>& ready,
                    const std::function<std::int64_t(std::int64_t)>& nextTimer, std::int64_t deadlineNs);
// A deadline this many milliseconds from now (INT64_MAX for INFINITE).
std::int64_t DeadlineAfterMs(DWORD milliseconds);

// The layer's clock in nanoseconds, and GetTickCount's value, for message times and timers.
std::int64_t NowNs();
DWORD TickNow();

}  // namespace zu::user
