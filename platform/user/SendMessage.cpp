// Messages sent to a window: a direct call on the owning thread, a hand-over with a blocking wait from any other.
#include "platform/kernel/Thread.h"
#include "platform/user/Message.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserError.h"
#include "platform/user/Window.h"
#include "platform/user/WindowTable.h"

namespace zu::user {
namespace {

// A depth rather than a flag: a procedure run for a sent message may itself send, and while it
// waits handle further sent messages inside the first.
thread_local int t_handlingSent = 0;

// Completes a sent message however its procedure ends: an exception or the thread ending inside the procedure
// still releases the sender (with a failure).
class SentCompletion {
 public:
  explicit SentCompletion(std::shared_ptr<SentMessage> sent) : m_sent(std::move(sent)) { ++t_handlingSent; }
  ~SentCompletion() {
    --t_handlingSent;
    if (!m_done) Finish(0, true);
  }
  SentCompletion(const SentCompletion&) = delete;
  SentCompletion& operator=(const SentCompletion&) = delete;

  // The state is stored last because a waiting sender reads the plain fields `result` and `failed`
  // only after it has loaded Done; QueueChanged comes after that, so the woken sender's test sees
  // the new state. A callback send gets a reply only on success and while the sender's queue still
  // exists.
  void Finish(LRESULT result, bool failed) {
    m_done = true;
    if (m_sent->callback) {
      if (auto sender = m_sent->sender.lock(); sender && !failed)
        sender->Reply(CallbackReply{m_sent->callback, m_sent->hwnd, m_sent->message, m_sent->callbackData, result});
    }
    m_sent->result = result;
    m_sent->failed = failed;
    m_sent->state.store(SentMessage::Done);
    QueueChanged();
  }

 private:
  std::shared_ptr<SentMessage> m_sent;
  bool m_done = false;
};

// The exchange from Queued to Running decides the race with a sender that is timing out: just one
// side wins. The window is looked up again because it may have been destroyed while the message
// was queued, which then counts as a failure.
void Handle(const std::shared_ptr<SentMessage>& sent) {
  int queued = SentMessage::Queued;
  if (!sent->state.compare_exchange_strong(queued, SentMessage::Running)) return;  // withdrawn on time-out
  SentCompletion completion(sent);
  bool exists = false;
  const DWORD thread = WindowThread(sent->hwnd, exists);
  LRESULT result = 0;
  if (exists && (thread == GetCurrentThreadId() || thread == 0))
    result = CallWindowOfThread(sent->hwnd, sent->message, sent->wParam, sent->lParam);
  completion.Finish(result, !exists);
}

struct SendResult {
  bool ok = false;
  LRESULT value = 0;
  DWORD error = ERROR_SUCCESS;
};

// The message is shared, so a sender that gives up can return while the receiver still works on
// it.
SendResult SendAcross(MessageQueue& target, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                      DWORD timeout) {
  auto own = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = own;
  if (const DWORD err = target.Send(sent)) return SendResult{false, 0, err};
  QueueChanged();
  const bool block = (flags & SMTO_BLOCK) != 0;
  // Incoming sends also end the wait unless SMTO_BLOCK is set; otherwise the loop below would
  // sleep instead of answering them.
  const std::function<bool(std::int64_t)> ready = [&](std::int64_t) {
    return sent->state.load() == SentMessage::Done || (!block && own->HasSent());
  };
  // Fixed once before the loop, so handling other threads' messages in between doesn't extend the
  // time-out.
  const std::int64_t deadline = DeadlineAfterMs(timeout);
  for (;;) {
    if (sent->state.load() == SentMessage::Done) {
      if (sent->failed) return SendResult{false, 0, ERROR_INVALID_WINDOW_HANDLE};
      return SendResult{true, sent->result, ERROR_SUCCESS};
    }
    // While blocked, the sender answers what other threads send to it, so two threads sending to each other
    // do not deadlock.
    if (!block) HandleSentMessages(*own);
    // No other objects and no timer function: only `ready` or the deadline ends this wait.
    const DWORD waited = WaitWithQueue({}, false, ready, nullptr, deadline);
    if (waited == WAIT_FAILED) return SendResult{false, 0, GetLastError()};
    // Three outcomes at the deadline: still Queued, it is withdrawn and Handle will skip it;
    // Running, the sender gives up while the procedure carries on; Done just in time, the loop
    // goes round once more and returns the result.
    if (waited == WAIT_TIMEOUT) {
      int queued = SentMessage::Queued;
      if (sent->state.compare_exchange_strong(queued, SentMessage::Withdrawn) ||
          sent->state.load() != SentMessage::Done)
        return SendResult{false, 0, ERROR_TIMEOUT};
    }
  }
}

// On the direct path the flags and the time-out have no effect, since the procedure runs inside
// this call.
SendResult Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout) {
  bool exists = false;
  const DWORD thread = WindowThread(hwnd, exists);
  if (!exists) return SendResult{false, 0, ERROR_INVALID_WINDOW_HANDLE};
  if (thread == 0 || thread == GetCurrentThreadId())
    return SendResult{true, CallWindowOfThread(hwnd, message, wParam, lParam), ERROR_SUCCESS};
  auto target = QueueOfThread(thread);
  if (!target) return SendResult{false, 0, ERROR_INVALID_WINDOW_HANDLE};
  return SendAcross(*target, hwnd, message, wParam, lParam, flags, timeout);
}

}  // namespace

// Takes one message at a time, so procedures run without the queue's lock and messages arriving
// meanwhile are handled by the same loop.
bool HandleSentMessages(MessageQueue& queue) {
  bool any = false;
  std::shared_ptr<SentMessage> sent;
  while (queue.TakeSent(sent)) {
    Handle(sent);
    any = true;
  }
  return any;
}

// The callback needs no null test, as SentCompletion queues a reply only when there is one.
void RunCallbackReplies(MessageQueue& queue) {
  CallbackReply reply{};
  while (queue.TakeReply(reply)) reply.callback(reply.hwnd, reply.message, reply.data, reply.result);
}

}  // namespace zu::user

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    // Windows are served one after another, each waited for without limit; their results and
    // errors are dropped.
    for (HWND target : zu::user::BroadcastTargets()) SendMessageW(target, Msg, wParam, lParam);
    return 0;
  }
  const auto sent = zu::user::Send(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE);
  if (!sent.ok) return zu::user::Fail<LRESULT>(sent.error);
  return sent.value;
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult) {
  if (lpdwResult) *lpdwResult = 0;
  if (hWnd == HWND_BROADCAST) {
    // The time-out applies to each window separately: three that don't answer within 1000 ms can
    // hold the caller for about 3000 ms.
    for (HWND target : zu::user::BroadcastTargets())
      SendMessageTimeoutW(target, Msg, wParam, lParam, fuFlags, uTimeout, nullptr);
    return TRUE;
  }
  const auto sent = zu::user::Send(hWnd, Msg, wParam, lParam, fuFlags, uTimeout);
  if (!sent.ok) return zu::user::Fail<LRESULT>(sent.error);
  if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(sent.value);
  return TRUE;
}

BOOL SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                          ULONG_PTR dwData) {
  if (hWnd == HWND_BROADCAST) {
    for (HWND target : zu::user::BroadcastTargets())
      SendMessageCallbackW(target, Msg, wParam, lParam, lpResultCallBack, dwData);
    return TRUE;
  }
  bool exists = false;
  const DWORD thread = zu::user::WindowThread(hWnd, exists);
  if (!exists) return zu::user::Fail(ERROR_INVALID_WINDOW_HANDLE);
  // For a window of the calling thread the callback runs before this function returns, not through
  // the reply queue.
  if (thread == 0 || thread == GetCurrentThreadId()) {
    const LRESULT result = zu::user::CallWindowOfThread(hWnd, Msg, wParam, lParam);
    if (lpResultCallBack) lpResultCallBack(hWnd, Msg, dwData, result);
    return TRUE;
  }
  auto target = zu::user::QueueOfThread(thread);
  if (!target) return zu::user::Fail(ERROR_INVALID_WINDOW_HANDLE);
  auto sent = std::make_shared<zu::user::SentMessage>();
  sent->hwnd = hWnd;
  sent->message = Msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = zu::user::CurrentQueue();
  sent->callback = lpResultCallBack;
  sent->callbackData = dwData;
  // Every field must be set before this, since the receiver may start on the message as soon as it
  // is queued. TRUE then means only that it was queued; the result arrives when this thread runs
  // its replies.
  if (const DWORD err = target->Send(std::move(sent))) return zu::user::Fail(err);
  zu::user::QueueChanged();
  return TRUE;
}

BOOL InSendMessage() { return zu::user::t_handlingSent > 0 ? TRUE : FALSE; }
