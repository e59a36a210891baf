/*
 * Checks that a window belongs to the caller, then leaves the timer itself to the calling thread's
 * message queue, which both functions look up on each call.
 */
#include "platform/user/Timer.h"

#include "platform/kernel/Thread.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserError.h"
#include "platform/user/WindowTable.h"

using zu::user::Fail;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd) {
    bool exists = false;
    const DWORD thread = zu::user::WindowThread(hWnd, exists);
    if (!exists) return Fail<UINT_PTR>(ERROR_INVALID_WINDOW_HANDLE);
    // Timers live in the caller's own queue, so another thread's window cannot get one here.
    if (thread != GetCurrentThreadId()) return Fail<UINT_PTR>(ERROR_WINDOW_OF_OTHER_THREAD);
  }
  auto queue = zu::user::CurrentQueue();
  const UINT_PTR id = queue->SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc, zu::user::NowNs());
  if (!id) return Fail<UINT_PTR>(ERROR_INVALID_THREAD_ID);  // the thread is ending
  zu::user::QueueChanged();  // a waiting thread of this queue recomputes its next deadline
  return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  // A thread without a queue has no timers, so the call simply fails.
  auto queue = zu::user::CurrentQueueIfAny();
  if (!queue || !queue->KillTimer(hWnd, uIDEvent)) return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}
