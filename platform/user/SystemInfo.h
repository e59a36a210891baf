#pragma once
// Facts about the (absent) screen, keyboard and session: one 1920 x 1080 monitor (tests may give it another
// size), no key pressed, a session that neither the layer nor its callers may shut down.
#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

namespace zu::user {

// The monitor's size from now on, for every metric derived from it; non-positive values restore 1920 x 1080.
ZU_API void SetScreenSize(int nWidth, int nHeight);

}  // namespace zu::user

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_NETWORK = 63;
constexpr int SM_CLEANBOOT = 67;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_REMOTESESSION = 0x1000;

constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETSCREENREADER = 0x0046;
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;

// Unknown indices answer 0 without touching the last error, as on Windows.
ZU_WINAPI int GetSystemMetrics(int nIndex);
// The GET actions above answer; every other action (and every SET) fails with 120.
ZU_WINAPI BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// The system icons (hInstance null, IDI_*) are shared handles that DestroyIcon accepts and keeps. Modules carry
// no icon resources here: any other icon fails with ERROR_RESOURCE_TYPE_NOT_FOUND.
ZU_WINAPI HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
ZU_WINAPI BOOL DestroyIcon(HICON hIcon);

// No keyboard: no key is down or toggled.
ZU_WINAPI SHORT GetKeyState(int nVirtKey);
ZU_WINAPI SHORT GetAsyncKeyState(int vKey);

constexpr DWORD ASFW_ANY = 0xFFFFFFFFu;
// TRUE for ASFW_ANY or a live process; ERROR_INVALID_PARAMETER otherwise.
ZU_WINAPI BOOL AllowSetForegroundWindow(DWORD dwProcessId);

constexpr UINT EWX_LOGOFF = 0x00000000;
constexpr UINT EWX_SHUTDOWN = 0x00000001;
constexpr UINT EWX_REBOOT = 0x00000002;
constexpr UINT EWX_FORCE = 0x00000004;
constexpr UINT EWX_POWEROFF = 0x00000008;
constexpr UINT EWX_FORCEIFHUNG = 0x00000010;
// Never ends the host's session: shutting down, rebooting or powering off fails with ERROR_PRIVILEGE_NOT_HELD
// (as for a process without the shutdown privilege), logging off with ERROR_CALL_NOT_IMPLEMENTED.
ZU_WINAPI BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason);
