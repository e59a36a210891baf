#pragma once
// Per-thread message queues, made on a thread's first call into this family (or when it creates a window): posted
// and thread messages, messages sent between threads, WM_QUIT, and the waits that include a thread's input.
#include "platform/base/Export.h"
#include "platform/user/UserTypes.h"

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_HOTKEY = 0x0080;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_RAWINPUT = 0x0400;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;  // 0x04FF

// PeekMessageW: the high word limits which kinds of input are looked at.
constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
constexpr UINT PM_QS_PAINT = QS_PAINT << 16;
constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;

constexpr DWORD MWMO_WAITALL = 0x0001;
constexpr DWORD MWMO_ALERTABLE = 0x0002;
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// At most this many posted messages wait in one queue; the next post fails with ERROR_NOT_ENOUGH_QUOTA.
constexpr size_t kMaxPostedMessages = 10000;

// hWnd null posts a thread message to the calling thread; HWND_BROADCAST posts to every top-level window.
ZU_WINAPI BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// 1444 (ERROR_INVALID_THREAD_ID) when the thread has no message queue (or does not exist).
ZU_WINAPI BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
ZU_WINAPI void PostQuitMessage(int nExitCode);

// Same thread: the procedure is called directly. Another thread: the call blocks until that thread handles the
// message in its next PeekMessageW/GetMessageW (or while it is itself blocked sending), and meanwhile the caller
// handles the messages other threads send to it. 0 with 1400 for a bad window.
ZU_WINAPI LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// 0 with ERROR_TIMEOUT (1460) when the target has not answered in time; a message it has not started is then
// withdrawn. SMTO_BLOCK: the caller handles nothing while it waits.
ZU_WINAPI LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                      PDWORD_PTR lpdwResult);
// Returns at once. The callback runs on the calling thread: at once for its own windows, otherwise when it next
// calls PeekMessageW/GetMessageW after the target handled the message.
ZU_WINAPI BOOL SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                                    ULONG_PTR dwData);
// Whether the calling thread is handling a message sent by another thread.
ZU_WINAPI BOOL InSendMessage();

// Messages sent by other threads are handled first, then posted messages in order (hWnd and range filters;
// hWnd (HWND)-1 means thread messages only; min > max matches outside the gap), then WM_QUIT (whatever the
// filters), then due timers. FALSE with 1400 for a bad hWnd filter.
ZU_WINAPI BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks on the layer's clock until a message matches: 0 for WM_QUIT, -1 for a bad hWnd filter or null lpMsg.
ZU_WINAPI BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
ZU_WINAPI BOOL WaitMessage();
// Key-down messages post the WM_CHAR of keys that type a character (letters lower case, digits, space, enter,
// tab, backspace, escape); TRUE for every key message.
ZU_WINAPI BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window's procedure (or the timer procedure of a WM_TIMER that one of the thread's timers made).
// Thread messages dispatch to nothing: 0.
ZU_WINAPI LRESULT DispatchMessageW(const MSG* lpMsg);

// High word: the kinds of input in the queue; low word: the kinds added since the thread last looked (which this
// call clears). 0 with ERROR_INVALID_FLAGS for flags outside QS_ALLINPUT.
ZU_WINAPI DWORD GetQueueStatus(UINT flags);

// The handles are waited on as WaitForMultipleObjectsEx does, with the calling thread's input as one more object:
// WAIT_OBJECT_0 + nCount when input of the wake mask arrived since the thread last looked at its queue (with
// MWMO_INPUTAVAILABLE: when such input is in the queue at all). MWMO_WAITALL: all handles and input at once,
// reported as WAIT_OBJECT_0. Timers count as input when they fall due, on the layer's clock.
ZU_WINAPI DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                            DWORD dwWakeMask, DWORD dwFlags);
ZU_WINAPI DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                          DWORD dwWakeMask);

// No process here has a window manager's input to become idle from: 0 at once for a process handle (as Windows
// answers for a process without a message queue), WAIT_FAILED with ERROR_INVALID_HANDLE for anything else.
ZU_WINAPI DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds);

// The same name gives the same number (0xC000-0xFFFF) in every process below one ZU_ROOT, whatever its case.
// 0 with 87 for a null, empty or over-long (more than 255 characters) name.
ZU_WINAPI UINT RegisterWindowMessageW(LPCWSTR lpString);
