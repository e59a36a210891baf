/*
 * Implements the window-manager wrapper as one statically stored object and a pointer to it. A
 * call through g_pUserApi reaches a CUserApi method, which passes its arguments on unchanged and
 * returns the result as it came. The methods add no checks, locking or error translation, so a
 * caller reads results and the last error just as for the direct call.
 */
#include "foundation/winapi/UserApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/user/Message.h"
#include "platform/user/Station.h"
#include "platform/user/SystemInfo.h"
#include "platform/user/Timer.h"

namespace ZuWinApi {
namespace {

// With constinit the build fails if this object ever needs run-time initialisation, for instance
// after a member without a constexpr constructor is added.
constinit detail::StaticInstance<CUserApi> s_instance;

}  // namespace

// The address of a static object is a constant, so the pointer is set before dynamic
// initialisation begins. constinit does not make it const.
constinit IUserApi* g_pUserApi = &s_instance.object;

HWINSTA CUserApi::OpenWindowStationW(LPCWSTR lpszWinSta, BOOL fInherit, DWORD dwDesiredAccess) {
  // The leading :: is essential here and in the methods below. Without it the name would find this
  // member function first, and the call would recurse until the stack ran out.
  return ::OpenWindowStationW(lpszWinSta, fInherit, dwDesiredAccess);
}
BOOL CUserApi::CloseWindowStation(HWINSTA hWinSta) {
  return ::CloseWindowStation(hWinSta);
}
HWINSTA CUserApi::GetProcessWindowStation() {
  // The handle is the process's own, not one opened for the caller, so it is not to be passed to
  // CloseWindowStation.
  return ::GetProcessWindowStation();
}
BOOL CUserApi::SetProcessWindowStation(HWINSTA hWinSta) {
  return ::SetProcessWindowStation(hWinSta);
}
HDESK CUserApi::GetThreadDesktop(DWORD dwThreadId) {
  // Likewise a borrowed handle, which needs no CloseDesktop.
  return ::GetThreadDesktop(dwThreadId);
}
BOOL CUserApi::SetThreadDesktop(HDESK hDesktop) {
  return ::SetThreadDesktop(hDesktop);
}
HDESK CUserApi::OpenDesktopW(LPCWSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) {
  return ::OpenDesktopW(lpszDesktop, dwFlags, fInherit, dwDesiredAccess);
}
BOOL CUserApi::CloseDesktop(HDESK hDesktop) {
  return ::CloseDesktop(hDesktop);
}
BOOL CUserApi::ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  return ::ExitWindowsEx(uFlags, dwReason);
}
BOOL CUserApi::AllowSetForegroundWindow(DWORD dwProcessId) {
  return ::AllowSetForegroundWindow(dwProcessId);
}
BOOL CUserApi::GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  return ::GetUserNameW(lpBuffer, pcbBuffer);
}
BOOLEAN CUserApi::GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) {
  return ::GetUserNameExW(NameFormat, lpNameBuffer, nSize);
}
BOOL CUserApi::PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  return ::PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}
DWORD CUserApi::MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                          DWORD dwWakeMask) {
  return ::MsgWaitForMultipleObjects(nCount, pHandles, fWaitAll, dwMilliseconds, dwWakeMask);
}
int CUserApi::GetSystemMetrics(int nIndex) {
  return ::GetSystemMetrics(nIndex);
}
BOOL CUserApi::SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  return ::SystemParametersInfoW(uiAction, uiParam, pvParam, fWinIni);
}
HICON CUserApi::LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return ::LoadIconW(hInstance, lpIconName);
}
BOOL CUserApi::DestroyIcon(HICON hIcon) {
  return ::DestroyIcon(hIcon);
}
UINT CUserApi::RegisterWindowMessageW(LPCWSTR lpString) {
  return ::RegisterWindowMessageW(lpString);
}
UINT_PTR CUserApi::SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  return ::SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
}
BOOL CUserApi::GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  return ::GetMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
}
BOOL CUserApi::SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                                    ULONG_PTR dwData) {
  return ::SendMessageCallbackW(hWnd, Msg, wParam, lParam, lpResultCallBack, dwData);
}
SHORT CUserApi::GetKeyState(int nVirtKey) {
  return ::GetKeyState(nVirtKey);
}

}  // namespace ZuWinApi
