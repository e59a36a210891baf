/*
 * Declares the window-manager calls as an interface and its forwarding implementation. Callers use
 * g_pUserApi, and CUserApi has no data members, so what state there is belongs to the system: the
 * process's window station, the thread's desktop and the thread's message queue. Calls on a
 * desktop or queue therefore depend on which thread makes them. Handles from the Open methods are
 * closed by the matching Close methods.
 */
#pragma once
// The window-manager wrapper: window stations and desktops, messages, timers, icons, system facts, user names.
#include "platform/user/UserName.h"
#include "platform/user/UserTypes.h"

namespace ZuWinApi {

class IUserApi {
 public:
  virtual HWINSTA OpenWindowStationW(LPCWSTR lpszWinSta, BOOL fInherit, DWORD dwDesiredAccess) = 0;
  virtual BOOL CloseWindowStation(HWINSTA hWinSta) = 0;
  virtual HWINSTA GetProcessWindowStation() = 0;
  // Applies to the whole process, so the other threads are affected too.
  virtual BOOL SetProcessWindowStation(HWINSTA hWinSta) = 0;
  virtual HDESK GetThreadDesktop(DWORD dwThreadId) = 0;
  // Applies to the calling thread, and fails if that thread already has windows or hooks on its
  // present desktop.
  virtual BOOL SetThreadDesktop(HDESK hDesktop) = 0;
  virtual HDESK OpenDesktopW(LPCWSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) = 0;
  virtual BOOL CloseDesktop(HDESK hDesktop) = 0;
  // Success means that the shutdown or log-off has been started, not that it is finished.
  virtual BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason) = 0;
  virtual BOOL AllowSetForegroundWindow(DWORD dwProcessId) = 0;
  // pcbBuffer counts characters despite its prefix, including the terminating null.
  virtual BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) = 0;
  virtual BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) = 0;
  virtual BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) = 0;
  // When a message ends the wait, the result is WAIT_OBJECT_0 + nCount: with 2 handles, 0 and 1
  // name a handle and 2 means input is waiting.
  virtual DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                          DWORD dwWakeMask) = 0;
  virtual int GetSystemMetrics(int nIndex) = 0;
  virtual BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) = 0;
  // Icons loaded this way are shared and are not to be passed to DestroyIcon.
  virtual HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) = 0;
  virtual BOOL DestroyIcon(HICON hIcon) = 0;
  // The same string gives the same message number in different programs, which lets them agree on
  // one. 0 is failure.
  virtual UINT RegisterWindowMessageW(LPCWSTR lpString) = 0;
  // With a null hWnd the returned value identifies the timer, not nIDEvent.
  virtual UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) = 0;
  // Has three outcomes: 0 for WM_QUIT, -1 for an error, and nonzero for other messages. A plain
  // truth test would take -1 for a message.
  virtual BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) = 0;
  // Does not wait for the receiver. For a window of another thread, the callback runs on the
  // sending thread while that thread handles messages.
  virtual BOOL SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                                    ULONG_PTR dwData) = 0;
  // A negative result means the key is down, and the lowest bit holds the toggle state.
  virtual SHORT GetKeyState(int nVirtKey) = 0;
  virtual ~IUserApi() = default;
};

// Forwards every operation to the layer.
class CUserApi : public IUserApi {
 public:
  // constexpr is what allows the constinit instance in the source file.
  constexpr CUserApi() = default;

  HWINSTA OpenWindowStationW(LPCWSTR lpszWinSta, BOOL fInherit, DWORD dwDesiredAccess) override;
  BOOL CloseWindowStation(HWINSTA hWinSta) override;
  HWINSTA GetProcessWindowStation() override;
  BOOL SetProcessWindowStation(HWINSTA hWinSta) override;
  HDESK GetThreadDesktop(DWORD dwThreadId) override;
  BOOL SetThreadDesktop(HDESK hDesktop) override;
  HDESK OpenDesktopW(LPCWSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) override;
  BOOL CloseDesktop(HDESK hDesktop) override;
  BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason) override;
  BOOL AllowSetForegroundWindow(DWORD dwProcessId) override;
  BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) override;
  BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) override;
  BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) override;
  DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                  DWORD dwWakeMask) override;
  int GetSystemMetrics(int nIndex) override;
  BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) override;
  HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) override;
  BOOL DestroyIcon(HICON hIcon) override;
  UINT RegisterWindowMessageW(LPCWSTR lpString) override;
  UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) override;
  BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) override;
  BOOL SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                            ULONG_PTR dwData) override;
  SHORT GetKeyState(int nVirtKey) override;
};

extern IUserApi* g_pUserApi;

}  // namespace ZuWinApi
