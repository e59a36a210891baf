// Waits that include the calling thread's input: MsgWaitForMultipleObjects(Ex), and the blocking of GetMessageW,
// WaitMessage and cross-thread sends, all through the kernel's wait engine so that the virtual clock sees them.
#include <algorithm>

#include "platform/kernel/Wait.h"
#include "platform/user/Message.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserError.h"

namespace zu::user {
namespace {

// The thread's queue as one more object of a wait: signalled while the caller's condition holds.
class QueueWaitable final : public zu::kernel::Waitable {
 public:
  explicit QueueWaitable(const std::function<bool(std::int64_t)>& ready) : m_ready(ready) {}
  zu::kernel::WaitState Test() override {
    return m_ready(NowNs()) ? zu::kernel::WaitState::Signalled : zu::kernel::WaitState::NotSignalled;
  }

 private:
  const std::function<bool(std::int64_t)>& m_ready;
};

DWORD MillisecondsUntil(std::int64_t limitNs, std::int64_t nowNs) {
  if (limitNs == INT64_MAX) return INFINITE;
  if (limitNs <= nowNs) return 0;
  const std::int64_t ms = (limitNs - nowNs + 999999) / 1000000;  // round up: never wake before the limit
  return static_cast<DWORD>(std::min<std::int64_t>(ms, INFINITE - 1));
}

}  // namespace

std::int64_t DeadlineAfterMs(DWORD milliseconds) {
  if (milliseconds == INFINITE) return INT64_MAX;
  return NowNs() + static_cast<std::int64_t>(milliseconds) * 1000000;
}

DWORD WaitWithQueue(std::vector<zu::kernel::Waitable*> objects, bool waitAll,
                    const std::function<bool(std::int64_t)>& ready,
                    const std::function<std::int64_t(std::int64_t)>& nextTimer, std::int64_t deadlineNs) {
  QueueWaitable queue(ready);
  objects.push_back(&queue);
  for (;;) {
    const std::int64_t now = NowNs();
    const std::int64_t limit = std::min(deadlineNs, nextTimer ? nextTimer(now) : INT64_MAX);
    const DWORD ms = MillisecondsUntil(limit, now);
    const DWORD result = zu::kernel::WaitForWaitables(objects, waitAll, ms);
    if (result != WAIT_TIMEOUT) return result;
    if (deadlineNs != INT64_MAX && NowNs() >= deadlineNs) return WAIT_TIMEOUT;
    // A timer fell due (or the clock rounded short): test again.
  }
}

}  // namespace zu::user

namespace {

// The wake-mask bits Windows accepts (QS_ALLINPUT, QS_ALLPOSTMESSAGE, and the touch and pointer kinds).
constexpr DWORD kValidWakeMask = QS_ALLINPUT | QS_ALLPOSTMESSAGE | 0x0800 | 0x1000;
constexpr DWORD kValidWaitFlags = MWMO_WAITALL | MWMO_ALERTABLE | MWMO_INPUTAVAILABLE;

}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags) {
  using zu::user::Fail;
  if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount && !pHandles) || (dwWakeMask & ~kValidWakeMask) ||
      (dwFlags & ~kValidWaitFlags))
    return Fail<DWORD>(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  std::vector<std::shared_ptr<zu::kernel::KernelObject>> keep;
  std::vector<zu::kernel::Waitable*> objects;
  if (nCount && !zu::kernel::ResolveWaitables(pHandles, nCount, keep, objects)) return WAIT_FAILED;
  auto queue = zu::user::CurrentQueue();
  const bool anyInput = (dwFlags & MWMO_INPUTAVAILABLE) != 0;
  const std::function<bool(std::int64_t)> ready = [&](std::int64_t now) {
    return ((anyInput ? queue->WakeBits(now) : queue->ChangeBits(now)) & dwWakeMask) != 0;
  };
  std::function<std::int64_t(std::int64_t)> nextTimer;
  if (dwWakeMask & QS_TIMER)
    nextTimer = [&](std::int64_t now) { return queue->NextTimerDue(zu::user::MessageFilter{}, now); };
  const DWORD result = zu::user::WaitWithQueue(objects, (dwFlags & MWMO_WAITALL) != 0, ready, nextTimer,
                                               zu::user::DeadlineAfterMs(dwMilliseconds));
  return result;
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

DWORD WaitForInputIdle(HANDLE hProcess, DWORD) {
  if (!zu::kernel::LookupHandle(hProcess, zu::kernel::ObjectKind::Process))
    return zu::user::Fail<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
  return 0;
}
