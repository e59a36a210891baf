#pragma once
// Window stations and desktops: one interactive station "WinSta0" with the desktop "Default", as a process of
// the logged-on user sees them. The handles are kernel handles (CloseHandle accepts them too).
#include "platform/base/WinTypes.h"

constexpr DWORD WINSTA_ALL_ACCESS = 0x037F;
constexpr DWORD DESKTOP_READOBJECTS = 0x0001;
constexpr DWORD DESKTOP_CREATEWINDOW = 0x0002;
constexpr DWORD DESKTOP_SWITCHDESKTOP = 0x0100;
constexpr DWORD DF_ALLOWOTHERACCOUNTHOOK = 0x0001;

// Names are case-insensitive; another station or desktop name fails with ERROR_FILE_NOT_FOUND, the secure
// desktops ("Winlogon", "Disconnect", "Screen-saver") with ERROR_ACCESS_DENIED.
ZU_WINAPI HWINSTA OpenWindowStationW(LPCWSTR lpszWinSta, BOOL fInherit, DWORD dwDesiredAccess);
// The process's own station cannot be closed (ERROR_BUSY); 6 for anything that is not a station handle.
ZU_WINAPI BOOL CloseWindowStation(HWINSTA hWinSta);
// The same handle on every call; the process does not own it and must not close it.
ZU_WINAPI HWINSTA GetProcessWindowStation();
ZU_WINAPI BOOL SetProcessWindowStation(HWINSTA hWinSta);

// Every thread of the process is on the one desktop; ERROR_INVALID_PARAMETER for thread id 0.
ZU_WINAPI HDESK GetThreadDesktop(DWORD dwThreadId);
ZU_WINAPI BOOL SetThreadDesktop(HDESK hDesktop);
ZU_WINAPI HDESK OpenDesktopW(LPCWSTR lpszDesktop, DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess);
// The threads' own desktop handle cannot be closed (ERROR_BUSY).
ZU_WINAPI BOOL CloseDesktop(HDESK hDesktop);
