#pragma once
// Window classes and windows without drawing: a window is a procedure, its data and the thread that owns it.
// Windows belong to the process that creates them; a handle from another process is not a window here.
#include "platform/base/Export.h"
#include "platform/user/UserTypes.h"

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Class names are case-insensitive; a class belongs to its hInstance unless CS_GLOBALCLASS. The ATOM (0xC000 …)
// may stand for the name in CreateWindowExW and UnregisterClassW. Errors: 87 for a missing procedure or name or
// a wrong cbSize, 1410 for a name already registered for that instance.
ZU_WINAPI ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
ZU_WINAPI ATOM RegisterClassExW(const WNDCLASSEXW* lpwcx);
// 1411 for an unknown class, 1412 while windows of the class exist.
ZU_WINAPI BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
ZU_WINAPI BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx);

// hWndParent HWND_MESSAGE makes a message-only window (never top-level, never found by broadcasts). The window
// gets WM_NCCREATE and WM_CREATE with a CREATESTRUCTW; FALSE from the first or -1 from the second destroys it
// and gives null. 1407 for an unknown class, 1400 for a bad parent.
ZU_WINAPI HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                               int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                               LPVOID lpParam);
inline HWND CreateWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                         hInstance, lpParam);
}
// Sends WM_DESTROY (the window first, then its children and owned windows), then WM_NCDESTROY (children first);
// the window's timers end and its posted messages are dropped. Only the owning thread may destroy a window (5).
ZU_WINAPI BOOL DestroyWindow(HWND hWnd);

// WM_NCCREATE: TRUE; WM_CLOSE: DestroyWindow; WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH: the window's text;
// WM_QUERYENDSESSION: TRUE; everything else: 0.
ZU_WINAPI LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
ZU_WINAPI LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// The GWLP_/GWL_ indices, or a byte offset into the class's cbWndExtra bytes (1413 beyond them). Set returns the
// previous value; a 0 result is a failure only when the last error is not 0, as on Windows.
ZU_WINAPI LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
ZU_WINAPI LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

ZU_WINAPI BOOL IsWindow(HWND hWnd);
ZU_WINAPI DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
ZU_WINAPI HWND GetParent(HWND hWnd);
ZU_WINAPI BOOL IsWindowVisible(HWND hWnd);
// Returns whether the window was visible before.
ZU_WINAPI BOOL ShowWindow(HWND hWnd, int nCmdShow);
ZU_WINAPI BOOL SetForegroundWindow(HWND hWnd);
ZU_WINAPI HWND GetForegroundWindow();
// No window here is ever an active pop-up of another: the window itself.
ZU_WINAPI HWND GetLastActivePopup(HWND hWnd);
// A window of its own that no thread owns; messages sent to it get DefWindowProcW, posted ones are dropped.
ZU_WINAPI HWND GetDesktopWindow();
