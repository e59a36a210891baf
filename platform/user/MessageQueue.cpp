/*
 * Holds each thread's input and decides what the next look at it finds. Threads add through Post,
 * Send and Reply, the owner takes through TakeSent, TakeReply and TakeMessage, and m_lock guards
 * the contents on both sides. m_changeBits and m_lastLookNs record what is new since the last
 * look, apart from what is present. CurrentQueue makes and registers a thread's queue on first
 * use; when the thread ends, TearDown unregisters it, closes it and releases blocked senders. The
 * adding methods wake nobody, so QueueChanged has to follow them.
 */
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowTable.h"

namespace zu::user {
namespace {

// Both bits are raised together but can be cleared apart: GetQueueStatus(QS_POSTMESSAGE) leaves
// QS_ALLPOSTMESSAGE new.
constexpr UINT kPostedBits = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

std::mutex g_queuesLock;
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> g_queues;

void TearDown(const std::shared_ptr<MessageQueue>& queue) {
  {
    std::lock_guard<std::mutex> guard(g_queuesLock);
    auto it = g_queues.find(queue->ThreadId());
    // Only this queue's own entry goes; another queue registered under the same id stays.
    if (it != g_queues.end() && it->second == queue) g_queues.erase(it);
  }
  // A sender blocked on this thread gets 0, as when the target's thread ends on Windows.
  for (auto& sent : queue->Close()) {
    int queued = SentMessage::Queued;
    // The step from Queued to Running claims the message, so one that has already left Queued is
    // passed over. The failure is noted before Done is stored, because Done announces that the
    // result is ready.
    if (!sent->state.compare_exchange_strong(queued, SentMessage::Running)) continue;
    sent->failed = true;
    sent->state.store(SentMessage::Done);
  }
  DropThreadWindows(queue->ThreadId());
  QueueChanged();
}

// Owns the queue for its thread and tears it down with the thread's other thread-locals, unless
// EndThreadQueue has done so before.
struct QueueSlot {
  std::shared_ptr<MessageQueue> queue;
  ~QueueSlot();
};
// Trivially destructible, so readable after the slot is gone.
thread_local bool t_queueEnded = false;
// Lets a thread that never had a queue be answered without touching t_slot.
thread_local bool t_queueMade = false;
thread_local QueueSlot t_slot;

QueueSlot::~QueueSlot() {
  // Set before the teardown, so that a CurrentQueue call made during it does not register a new
  // queue.
  t_queueEnded = true;
  if (queue) TearDown(std::exchange(queue, nullptr));
}

// The kernel calls this as a thread ends, before its handle is signalled: a waiter that sees the thread end sees
// its windows gone, as on Windows. The slot may already be destroyed; then the queue went with it.
void EndThreadQueue() {
  if (t_queueEnded) return;
  t_queueEnded = true;
  if (t_queueMade && t_slot.queue) TearDown(std::exchange(t_slot.queue, nullptr));
}

[[maybe_unused]] const bool g_exitHooked = (zu::kernel::SetThreadExitHook(&EndThreadQueue), true);

}  // namespace

bool MessageFilter::Matches(HWND target, UINT message) const {
  if (hwnd == kThreadMessagesOnly) {
    if (target) return false;
  } else if (hwnd && hwnd != target) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  if (first <= last) return message >= first && message <= last;
  // A reversed range matches outside the gap: with first 0x200 and last 0x100, 0x250 and 0x50 pass
  // and 0x150 does not.
  return message >= first || message <= last;
}

DWORD MessageQueue::Post(const MSG& msg) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_closed) return ERROR_INVALID_THREAD_ID;
  if (m_posted.size() >= kMaxPostedMessages) return ERROR_NOT_ENOUGH_QUOTA;
  m_posted.push_back(msg);
  m_changeBits |= kPostedBits;
  return ERROR_SUCCESS;
}

// Kept as a flag, not as an entry in m_posted: it gets in even when the queue is full, and a
// second call before it is taken only replaces the exit code.
void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_quit = true;
  m_quitCode = exitCode;
  m_changeBits |= kPostedBits;
}

DWORD MessageQueue::Send(std::shared_ptr<SentMessage> sent) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Close sets m_closed under the same lock, so a message is either refused here or handed back by
  // Close, and none is lost in between.
  if (m_closed) return ERROR_INVALID_WINDOW_HANDLE;
  m_sent.push_back(std::move(sent));
  m_changeBits |= QS_SENDMESSAGE;
  return ERROR_SUCCESS;
}

void MessageQueue::Reply(const CallbackReply& reply) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_closed) return;
  m_replies.push_back(reply);
  m_changeBits |= QS_SENDMESSAGE;
}

bool MessageQueue::TakeSent(std::shared_ptr<SentMessage>& out) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_sent.empty()) return false;
  out = std::move(m_sent.front());
  m_sent.pop_front();
  ForgetHandledSends();
  return true;
}

bool MessageQueue::TakeReply(CallbackReply& out) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_replies.empty()) return false;
  out = m_replies.front();
  m_replies.pop_front();
  ForgetHandledSends();
  return true;
}

// Expects the caller to hold m_lock.
void MessageQueue::ForgetHandledSends() {
  // Sent messages are input only until they are handled: once none waits, none is new either.
  if (m_sent.empty() && m_replies.empty()) m_changeBits &= ~QS_SENDMESSAGE;
}

bool MessageQueue::HasSent() {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_sent.empty();
}

bool MessageQueue::TimerMatches(const Timer& timer, const MessageFilter& filter) const {
  return filter.Allows(QS_TIMER) && filter.Matches(timer.hwnd, WM_TIMER);
}

// The longest overdue timer wins, and on a tie the first in the list. The pointer leads into
// m_timers, so it is good only while m_lock is held.
MessageQueue::Timer* MessageQueue::DueTimer(const MessageFilter& filter, std::int64_t nowNs) {
  Timer* best = nullptr;
  for (Timer& timer : m_timers)
    if (timer.dueNs <= nowNs && TimerMatches(timer, filter) && (!best || timer.dueNs < best->dueNs)) best = &timer;
  return best;
}

// Looks for the oldest matching posted message, then quit, then a due timer. Messages that do not
// match keep their place.
bool MessageQueue::TakeMessage(const MessageFilter& filter, bool remove, std::int64_t nowNs, MSG& out) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (filter.Allows(QS_POSTMESSAGE)) {
    auto it = std::find_if(m_posted.begin(), m_posted.end(),
                           [&](const MSG& m) { return filter.Matches(m.hwnd, m.message); });
    if (it != m_posted.end()) {
      out = *it;
      if (remove) m_posted.erase(it);
      return true;
    }
    // Reached only when no posted message matches; the filter's window and range are not asked.
    if (m_quit) {
      out = MSG{};
      out.message = WM_QUIT;
      out.wParam = static_cast<WPARAM>(static_cast<LONG_PTR>(m_quitCode));
      out.time = static_cast<DWORD>(nowNs / 1000000);
      if (remove) m_quit = false;
      return true;
    }
  }
  if (Timer* timer = DueTimer(filter, nowNs)) {
    out = MSG{};
    out.hwnd = timer->hwnd;
    out.message = WM_TIMER;
    out.wParam = timer->id;
    out.lParam = reinterpret_cast<LPARAM>(timer->proc);
    out.time = static_cast<DWORD>(nowNs / 1000000);
    // Counts from now, not from the old due time, so missed periods shrink to one message: a 100
    // ms timer due at 500 ms and taken at 750 ms is next due at 850 ms.
    if (remove) timer->dueNs = nowNs + static_cast<std::int64_t>(timer->elapse) * 1000000;
    return true;
  }
  return false;
}

// Takes nothing; GetMessageW sleeps on its answer. A kind of message added to TakeMessage alone
// would leave that wait asleep.
bool MessageQueue::HasMessageFor(const MessageFilter& filter, std::int64_t nowNs) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_replies.empty()) return true;
  if (!m_sent.empty() && filter.Allows(QS_SENDMESSAGE)) return true;
  if (filter.Allows(QS_POSTMESSAGE)) {
    if (m_quit) return true;
    for (const MSG& m : m_posted)
      if (filter.Matches(m.hwnd, m.message)) return true;
  }
  return DueTimer(filter, nowNs) != nullptr;
}

void MessageQueue::RemoveWindowMessages(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 m_posted.end());
}

UINT MessageQueue::WakeBits(std::int64_t nowNs) {
  std::lock_guard<std::mutex> guard(m_lock);
  UINT bits = 0;
  if (!m_posted.empty() || m_quit) bits |= kPostedBits;
  if (!m_sent.empty() || !m_replies.empty()) bits |= QS_SENDMESSAGE;
  for (const Timer& timer : m_timers)
    if (timer.dueNs <= nowNs) bits |= QS_TIMER;
  return bits;
}

// A timer due at 500 is new at 600 if the last look was at 400. After a look at 600 it is not new
// again until it is re-armed and falls due.
UINT MessageQueue::ChangeBits(std::int64_t nowNs) {
  std::lock_guard<std::mutex> guard(m_lock);
  UINT bits = m_changeBits;
  // A timer is new input when it fell due after the thread last looked.
  for (const Timer& timer : m_timers)
    if (timer.dueNs <= nowNs && timer.dueNs > m_lastLookNs) bits |= QS_TIMER;
  return bits;
}

void MessageQueue::MarkLooked(UINT bits, std::int64_t nowNs) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_changeBits &= ~bits;
  // Stays put when timers were not among the kinds looked at, or a due timer would stop being new
  // unseen.
  if (bits & QS_TIMER) m_lastLookNs = nowNs;
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc, std::int64_t nowNs) {
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // Widened before multiplying, because 5000 ms is already 5000000000 ns, more than 32 bits hold.
  const std::int64_t due = nowNs + static_cast<std::int64_t>(elapse) * 1000000;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_closed) return 0;
  for (Timer& timer : m_timers) {
    // The same window and id replace the timer and restart its period. A thread timer with id 0
    // names no existing one, so it gets a new entry.
    if (timer.hwnd == hwnd && timer.id == id && (hwnd || id)) {
      timer = Timer{hwnd, id, elapse, proc, due};
      return hwnd ? (id ? id : 1) : id;
    }
  }
  if (!hwnd) {
    // Thread timers get an id of their own that no live thread timer has.
    auto taken = [&](UINT_PTR candidate) {
      return std::any_of(m_timers.begin(), m_timers.end(),
                         [&](const Timer& t) { return !t.hwnd && t.id == candidate; });
    };
    while (m_nextTimerId == 0 || taken(m_nextTimerId)) ++m_nextTimerId;
    id = m_nextTimerId++;
  }
  m_timers.push_back(Timer{hwnd, id, elapse, proc, due});
  return hwnd ? (id ? id : 1) : id;
}

// WM_TIMER is made when it is taken and not stored, so TakeMessage yields no late one once the
// entry is gone.
bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == m_timers.end()) return false;
  m_timers.erase(it);
  return true;
}

void MessageQueue::KillWindowTimers(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 m_timers.end());
}

// A killed timer no longer matches, so a WM_TIMER retrieved before the kill does not reach its
// procedure.
bool MessageQueue::IsTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  std::lock_guard<std::mutex> guard(m_lock);
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

// Timers already due are left out, as DueTimer finds those; INT64_MAX means that none is to come.
std::int64_t MessageQueue::NextTimerDue(const MessageFilter& filter, std::int64_t nowNs) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::int64_t next = INT64_MAX;
  for (const Timer& timer : m_timers)
    if (timer.dueNs > nowNs && TimerMatches(timer, filter)) next = std::min(next, timer.dueNs);
  return next;
}

std::deque<std::shared_ptr<SentMessage>> MessageQueue::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_closed = true;
  m_posted.clear();
  m_replies.clear();
  m_timers.clear();
  // Handed out so that TearDown can answer the senders after m_lock is released.
  return std::move(m_sent);
}

std::shared_ptr<MessageQueue> CurrentQueue() {
  // Late calls, as from other thread-local destructors, get an unregistered queue that no other
  // thread can find. Each call makes a new one, so nothing put in it is there at the next.
  if (t_queueEnded) return std::make_shared<MessageQueue>(GetCurrentThreadId());
  if (!t_slot.queue) {
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    std::lock_guard<std::mutex> guard(g_queuesLock);
    g_queues[queue->ThreadId()] = queue;
    t_slot.queue = std::move(queue);
    t_queueMade = true;
  }
  return t_slot.queue;
}

std::shared_ptr<MessageQueue> CurrentQueueIfAny() {
  if (t_queueEnded || !t_queueMade) return nullptr;
  return t_slot.queue;
}

// The pointer is copied under the lock, so the queue outlives its thread for as long as the caller
// holds it. Null when the thread has no registered queue.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> guard(g_queuesLock);
  auto it = g_queues.find(threadId);
  return it == g_queues.end() ? nullptr : it->second;
}

void QueueChanged() { zu::kernel::NotifyWaiters(); }

std::int64_t NowNs() { return zu::MonotonicNs(); }

DWORD TickNow() { return GetTickCount(); }

}  // namespace zu::user
