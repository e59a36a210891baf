/*
 * Serves window-station and desktop calls from one kind of kernel object, whose type tag tells
 * stations from desktops. Opening makes a new object and handle each time, once the folded name
 * has matched; closing and assigning first look the handle up with the expected tag. The process's
 * own handles are made on first request, kept in globals under g_lock, and refused by the close
 * calls.
 */
#include "platform/user/Station.h"

#include <mutex>
#include <string>

#include "platform/kernel/Handle.h"
#include "platform/user/NameFold.h"
#include "platform/user/UserError.h"

namespace {

using zu::user::Fail;

class UserObject final : public zu::kernel::KernelObject {
 public:
  enum class Type { Station, Desktop };
  UserObject(Type type, std::u16string name)
      : KernelObject(zu::kernel::ObjectKind::Other), m_type(type), m_name(std::move(name)) {}
  Type type() const { return m_type; }

 private:
  Type m_type;
  std::u16string m_name;
};

// Gives null for a live handle of the other kind too, so a desktop handle cannot pass as a station
// although both share one class.
std::shared_ptr<UserObject> Lookup(HANDLE handle, UserObject::Type type) {
  auto object = zu::kernel::LookupHandleAs<UserObject>(handle);
  return object && object->type() == type ? object : nullptr;
}

std::mutex g_lock;
HANDLE g_processStation = nullptr;  // given by GetProcessWindowStation, never closed
// The station in force: the process's own until SetProcessWindowStation replaces it.
HANDLE g_assignedStation = nullptr;
HANDLE g_threadDesktop = nullptr;

HANDLE NewObject(UserObject::Type type, const std::u16string& name, bool inherit) {
  HANDLE handle = zu::kernel::InsertHandle(std::make_shared<UserObject>(type, name), inherit);
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

// Call with g_lock held. Closed handles are cleared before anything is created: if an assigned
// station other than the process's own was closed, the result falls back to g_processStation; if
// both globals held the same closed handle, one new handle fills both.
HANDLE ProcessStationLocked() {
  // A caller that closed the handle with CloseHandle gets a fresh one rather than a dead one.
  if (g_assignedStation && !Lookup(g_assignedStation, UserObject::Type::Station)) g_assignedStation = nullptr;
  if (g_processStation && !Lookup(g_processStation, UserObject::Type::Station)) g_processStation = nullptr;
  if (!g_processStation) g_processStation = NewObject(UserObject::Type::Station, u"WinSta0", false);
  if (!g_assignedStation) g_assignedStation = g_processStation;
  return g_assignedStation;
}

HANDLE ThreadDesktopLocked() {
  if (g_threadDesktop && !Lookup(g_threadDesktop, UserObject::Type::Desktop)) g_threadDesktop = nullptr;
  if (!g_threadDesktop) g_threadDesktop = NewObject(UserObject::Type::Desktop, u"Default", false);
  return g_threadDesktop;
}

}  // namespace

HWINSTA OpenWindowStationW(LPCWSTR lpszWinSta, BOOL fInherit, DWORD) {
  if (!lpszWinSta) return Fail<HWINSTA>(ERROR_INVALID_PARAMETER);
  if (zu::user::FoldName(lpszWinSta) != u"WINSTA0") return Fail<HWINSTA>(ERROR_FILE_NOT_FOUND);
  return static_cast<HWINSTA>(NewObject(UserObject::Type::Station, u"WinSta0", fInherit != FALSE));
}

BOOL CloseWindowStation(HWINSTA hWinSta) {
  if (!Lookup(hWinSta, UserObject::Type::Station)) return Fail(ERROR_INVALID_HANDLE);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Both are compared because they can differ after SetProcessWindowStation, and neither may be
    // closed while in use.
    if (hWinSta == g_processStation || hWinSta == g_assignedStation) return Fail(ERROR_BUSY);
  }
  zu::kernel::RemoveHandle(hWinSta);
  return TRUE;
}

HWINSTA GetProcessWindowStation() {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<HWINSTA>(ProcessStationLocked());
}

BOOL SetProcessWindowStation(HWINSTA hWinSta) {
  if (!Lookup(hWinSta, UserObject::Type::Station)) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> guard(g_lock);
  // Settles the process's own handle first; the assignment below then replaces only the station in
  // force.
  ProcessStationLocked();
  g_assignedStation = hWinSta;
  return TRUE;
}

HDESK GetThreadDesktop(DWORD dwThreadId) {
  if (dwThreadId == 0) return Fail<HDESK>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<HDESK>(ThreadDesktopLocked());
}

BOOL SetThreadDesktop(HDESK hDesktop) {
  if (!Lookup(hDesktop, UserObject::Type::Desktop)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;  // there is one desktop: every handle names the one the thread is on
}

HDESK OpenDesktopW(LPCWSTR lpszDesktop, DWORD, BOOL fInherit, DWORD) {
  if (!lpszDesktop) return Fail<HDESK>(ERROR_INVALID_PARAMETER);
  const std::u16string name = zu::user::FoldName(lpszDesktop);
  // Tested ahead of the general mismatch, which would otherwise report these names as not found.
  if (name == u"WINLOGON" || name == u"DISCONNECT" || name == u"SCREEN-SAVER")
    return Fail<HDESK>(ERROR_ACCESS_DENIED);
  if (name != u"DEFAULT") return Fail<HDESK>(ERROR_FILE_NOT_FOUND);
  return static_cast<HDESK>(NewObject(UserObject::Type::Desktop, u"Default", fInherit != FALSE));
}

BOOL CloseDesktop(HDESK hDesktop) {
  if (!Lookup(hDesktop, UserObject::Type::Desktop)) return Fail(ERROR_INVALID_HANDLE);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (hDesktop == g_threadDesktop) return Fail(ERROR_BUSY);
  }
  zu::kernel::RemoveHandle(hDesktop);
  return TRUE;
}
