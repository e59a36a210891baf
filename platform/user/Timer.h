#pragma once
// Timers of a thread's queue, on the layer's clock: a due timer appears as one WM_TIMER (never more than one
// pending per timer) when the thread looks at its queue and nothing posted is waiting.
#include "platform/base/Export.h"
#include "platform/user/UserTypes.h"

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Elapse is clamped to [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM]. hWnd null: a thread timer whose id is chosen
// here (an existing thread timer is replaced when nIDEvent names it). hWnd: a timer of that window, which must
// belong to the calling thread (1400 for a bad window, 1408 for another thread's); the same id replaces it.
ZU_WINAPI UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// FALSE with ERROR_INVALID_PARAMETER when the calling thread has no such timer.
ZU_WINAPI BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
