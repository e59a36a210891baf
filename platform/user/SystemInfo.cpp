/*
 * Answers questions about screen, icons, keyboard and session from constants and two atomics,
 * without asking a display. SetScreenSize changes the atomics, and the metrics and the work area
 * are computed from them on each call, so a new size shows at once. Icon handles are addresses
 * inside a static array, which lets LoadIconW and DestroyIcon agree without a record of loaded
 * icons.
 */
#include "platform/user/SystemInfo.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/base/NotBuilt.h"
#include "platform/user/UserError.h"
#include "platform/user/UserTypes.h"

namespace {

using zu::user::Fail;

constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;
constexpr int kTaskbarHeight = 40;

std::atomic<int> g_nScreenWidth{kDefaultScreenWidth};
std::atomic<int> g_nScreenHeight{kDefaultScreenHeight};

constexpr WORD kFirstSystemIcon = 32512;
constexpr WORD kLastSystemIcon = 32518;

// One token per system icon; the address is the handle.
struct SystemIcon {
  int unused;
};
SystemIcon g_systemIcons[kLastSystemIcon - kFirstSystemIcon + 1];

// The id must lie between kFirstSystemIcon and kLastSystemIcon, as nothing is checked here; 32514
// gives the address of element 2.
HICON SystemIconHandle(WORD id) { return reinterpret_cast<HICON>(&g_systemIcons[id - kFirstSystemIcon]); }

bool IsSystemIcon(HICON icon) {
  for (WORD id = kFirstSystemIcon; id <= kLastSystemIcon; ++id)
    if (SystemIconHandle(id) == icon) return true;
  return false;
}

// The taskbar is taken off the bottom: at the default size the rectangle is 0, 0, 1920, 1040.
bool FillWorkArea(PVOID out) {
  if (!out) return false;
  *static_cast<RECT*>(out) = RECT{0, 0, g_nScreenWidth.load(), g_nScreenHeight.load() - kTaskbarHeight};
  return true;
}

bool FillBool(PVOID out, BOOL value) {
  if (!out) return false;
  *static_cast<BOOL*>(out) = value;
  return true;
}

}  // namespace

void zu::user::SetScreenSize(int nWidth, int nHeight) {
  // One bad dimension resets both, so 800 x 0 gives 1920 x 1080 and not a mix.
  const bool bDefault = nWidth <= 0 || nHeight <= 0;
  g_nScreenWidth.store(bDefault ? kDefaultScreenWidth : nWidth);
  g_nScreenHeight.store(bDefault ? kDefaultScreenHeight : nHeight);
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return g_nScreenWidth.load();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return g_nScreenHeight.load();
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED: return g_nScreenHeight.load() - kTaskbarHeight;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CMONITORS: return 1;
    case SM_NETWORK: return 1;
    default: return 0;  // SM_XVIRTUALSCREEN, SM_CLEANBOOT, SM_REMOTESESSION and every unknown index
  }
}

BOOL SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT) {
  bool ok = false;
  switch (uiAction) {
    case SPI_GETWORKAREA: ok = FillWorkArea(pvParam); break;
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETSCREENREADER: ok = FillBool(pvParam, FALSE); break;
    case SPI_GETFONTSMOOTHING: ok = FillBool(pvParam, TRUE); break;
    default: return zu::NotBuilt(zu::trace::Channel::User, "SystemParametersInfoW of another action", FALSE);
  }
  return ok ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  // A null name would pass IS_INTRESOURCE as id 0 and be reported as not found.
  if (!lpIconName) return Fail<HICON>(ERROR_INVALID_PARAMETER);
  if (!hInstance && IS_INTRESOURCE(lpIconName)) {
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName));
    if (id >= kFirstSystemIcon && id <= kLastSystemIcon) return SystemIconHandle(id);
  }
  return Fail<HICON>(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

BOOL DestroyIcon(HICON hIcon) {
  // Shared icons outlive every caller: destroying one is accepted and changes nothing.
  if (IsSystemIcon(hIcon)) return TRUE;
  return Fail(ERROR_INVALID_ICON_HANDLE);
}

SHORT GetKeyState(int) { return 0; }
SHORT GetAsyncKeyState(int) { return 0; }

BOOL AllowSetForegroundWindow(DWORD dwProcessId) {
  // Must come before the cast: as a pid_t this value is -1.
  if (dwProcessId == ASFW_ANY) return TRUE;
  const auto pid = static_cast<pid_t>(dwProcessId);
  // Signal 0 only probes for the process, and EPERM means that it exists but belongs to another
  // user. Zero and negative ids are kept out because kill takes them as process groups.
  if (pid > 0 && (kill(pid, 0) == 0 || errno == EPERM)) return TRUE;
  return Fail(ERROR_INVALID_PARAMETER);
}

BOOL ExitWindowsEx(UINT uFlags, DWORD) {
  // EWX_LOGOFF is 0 and has no bit to test, so whatever lacks these three flags counts as logging
  // off, EWX_FORCE alone included.
  if (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) return Fail(ERROR_PRIVILEGE_NOT_HELD);
  return zu::NotBuilt(zu::trace::Channel::User, "ExitWindowsEx to log off", FALSE);
}
