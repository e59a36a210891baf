// The service control manager over the stand-in's service table (ServiceTable.h). A handle is an object of this
// process that names the service; every call reads the table again, so changes by other processes are seen.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/advapi/ServiceTable.h"
#include "platform/advapi/Services.h"
#include "platform/base/WideCType.h"
#include "platform/file/Environment.h"

namespace {

// These calls imitate the Windows service control functions by reading and editing table entries;
// starting or stopping a service changes its recorded state and launches no process.
// OpenSCManagerW yields a manager handle, OpenServiceW needs one to yield a service handle, and
// CloseServiceHandle ends either kind. The calls on a service go through ServiceFor, which checks
// the handle and the rights recorded when it was opened, and then use FindService to read or
// UpdateService to change. The set of live handles is the state the calls share in memory, guarded
// by its mutex.
constexpr DWORD kGenericAll = 0x10000000;

struct ScObject {
  bool bManager = false;
  DWORD dwAccess = 0;
  std::u16string wsName;  // the service's name as the table spells it
};

// The handles handed out, so that a stale or foreign one fails instead of being followed.
struct Handles {
  // Guards the set and also the lifetime of the objects in it: an object may be read through its
  // handle only while this is held and the set still contains it.
  std::mutex lock;
  std::set<ScObject*> live;
};

// Allocated once and never deleted, so the set is still usable by calls made while static objects
// are being destroyed at exit.
Handles& LiveHandles() {
  static Handles* const s_pHandles = new Handles;
  return *s_pHandles;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The handle is the object's address. It becomes valid once it is in the live set, and the set's
// side owns the object until CloseServiceHandle deletes it.
SC_HANDLE NewHandle(ScObject object) {
  auto* pObject = new ScObject(std::move(object));
  std::lock_guard<std::mutex> guard(LiveHandles().lock);
  LiveHandles().live.insert(pObject);
  return reinterpret_cast<SC_HANDLE>(pObject);
}

// A copy of the object behind a live handle of the kind asked for.
bool Lookup(SC_HANDLE handle, bool bManager, ScObject& object) {
  auto* pObject = reinterpret_cast<ScObject*>(handle);
  std::lock_guard<std::mutex> guard(LiveHandles().lock);
  // Membership has to be tested first: the pointer may be stale or arbitrary, and the short
  // circuit keeps it from being dereferenced unless it is in the set.
  if (!LiveHandles().live.count(pObject) || pObject->bManager != bManager) return false;
  // Copied under the lock, so the caller can go on with its copy even if another thread closes the
  // handle meanwhile.
  object = *pObject;
  return true;
}

// Every bit of the right must have been granted. Access 0x24 allows SERVICE_STOP (0x20), while
// 0x04 does not. The generic bit stands for all rights.
bool Allows(const ScObject& object, DWORD dwRight) {
  return (object.dwAccess & kGenericAll) || (object.dwAccess & dwRight) == dwRight;
}

// The service behind a handle that holds the right; FALSE with the last error otherwise.
BOOL ServiceFor(SC_HANDLE hService, DWORD dwRight, ScObject& object) {
  // Asks for a service object, so a live manager handle fails here as ERROR_INVALID_HANDLE before
  // any right is compared.
  if (!Lookup(hService, false, object)) return Fail(ERROR_INVALID_HANDLE);
  if (!Allows(object, dwRight)) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

bool IsLocalMachine(LPCWSTR lpMachineName) {
  if (!lpMachineName || !*lpMachineName) return true;
  std::u16string_view name(lpMachineName);
  // The literal is two backslashes, so both \\HOST and plain HOST match this computer's name.
  if (name.substr(0, 2) == u"\\\\") name.remove_prefix(2);
  return zu::EqualsNoCase(name, zu::WindowsComputerName());
}

void FillStatus(const zu::services::ServiceEntry& entry, LPSERVICE_STATUS pStatus) {
  // The exit codes, checkpoint and wait hint are not tracked and stay zero. So do the accepted
  // controls unless the service is running.
  std::memset(pStatus, 0, sizeof(SERVICE_STATUS));
  pStatus->dwServiceType = entry.serviceType;
  pStatus->dwCurrentState = entry.currentState;
  if (entry.currentState == SERVICE_RUNNING)
    pStatus->dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
}

// The strings of the configuration, in the order they follow the structure.
struct ConfigStrings {
  std::u16string binaryPath;
  std::u16string loadOrderGroup;
  std::u16string dependencies;  // an empty list: its two terminators
  std::u16string startName;
  std::u16string displayName;
};

// Counts the terminator as well. The dependencies string holds one NUL of its own, so it takes two
// units, which is the empty double-terminated list.
size_t Units(const std::u16string& text) { return text.size() + 1; }

// Must count the same strings that QueryServiceConfigW places. With path "a.exe", display name "A"
// and account "LocalSystem" the units are 6 + 1 + 2 + 12 + 2 = 23, so the size is 64 + 46 = 110
// bytes.
DWORD ConfigSize(const ConfigStrings& s) {
  const size_t units = Units(s.binaryPath) + Units(s.loadOrderGroup) + Units(s.dependencies) + Units(s.startName) +
                       Units(s.displayName);
  return static_cast<DWORD>(sizeof(QUERY_SERVICE_CONFIGW) + units * sizeof(WCHAR));
}

// Copies the text with its terminator, moves the caller's cursor past it and returns where the
// copy begins. It checks no bounds, so the buffer must already be known to hold ConfigSize bytes.
LPWSTR Place(WCHAR*& pCursor, const std::u16string& text) {
  LPWSTR p = pCursor;
  std::memcpy(p, text.c_str(), Units(text) * sizeof(WCHAR));
  pCursor += Units(text);
  return p;
}

bool ValidStartType(DWORD dwStartType, DWORD dwServiceType) {
  if (dwStartType > SERVICE_DISABLED) return false;
  // Boot and system start are for drivers only.
  const bool bDriver = (dwServiceType & (SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER)) != 0;
  // Start type 1 (system) passes for a kernel driver but is refused for type 0x20, a shared
  // process, which needs at least SERVICE_AUTO_START (2).
  return bDriver || dwStartType >= SERVICE_AUTO_START;
}

DWORD ApplyChange(zu::services::ServiceEntry& entry, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                  LPCWSTR lpBinaryPathName, LPCWSTR lpDisplayName) {
  // The type is set first so that the start type below is judged against the new type. An error
  // further down may leave this entry half changed, which does no harm because UpdateService
  // passes a copy and drops it.
  if (dwServiceType != SERVICE_NO_CHANGE) entry.serviceType = dwServiceType;
  if (dwStartType != SERVICE_NO_CHANGE) {
    if (!ValidStartType(dwStartType, entry.serviceType)) return ERROR_INVALID_PARAMETER;
    entry.startType = dwStartType;
  }
  if (dwErrorControl != SERVICE_NO_CHANGE) {
    if (dwErrorControl > SERVICE_ERROR_CRITICAL) return ERROR_INVALID_PARAMETER;
    entry.errorControl = dwErrorControl;
  }
  // A null pointer keeps the stored text, while an empty string replaces it with nothing.
  if (lpBinaryPathName) entry.binaryPath = lpBinaryPathName;
  if (lpDisplayName) entry.displayName = lpDisplayName;
  return ERROR_SUCCESS;
}

}  // namespace

SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
  if (!IsLocalMachine(lpMachineName)) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  // A null database name means the active database.
  if (lpDatabaseName && !zu::EqualsNoCase(lpDatabaseName, u"ServicesActive")) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  ScObject object;
  object.bManager = true;
  // The requested rights are recorded as given; they are compared later, when a call uses the
  // handle.
  object.dwAccess = dwDesiredAccess;
  return NewHandle(std::move(object));
}

SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
  ScObject manager;
  if (!Lookup(hSCManager, true, manager)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!lpServiceName || !*lpServiceName) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  zu::services::ServiceEntry entry;
  if (!zu::services::FindService(lpServiceName, entry)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  ScObject object;
  object.dwAccess = dwDesiredAccess;
  // Takes the table's spelling, not the caller's. The handle keeps just this name and no link to
  // the manager handle, so closing the manager leaves it usable.
  object.wsName = entry.name;
  return NewHandle(std::move(object));
}

BOOL CloseServiceHandle(SC_HANDLE hSCObject) {
  auto* pObject = reinterpret_cast<ScObject*>(hSCObject);
  {
    std::lock_guard<std::mutex> guard(LiveHandles().lock);
    // The erase decides who owns the object: if two threads close the same handle, one erases it
    // and the other gets ERROR_INVALID_HANDLE. After it, Lookup can no longer reach the object, so
    // the delete can happen outside the lock.
    if (LiveHandles().live.erase(pObject) == 0) return Fail(ERROR_INVALID_HANDLE);
  }
  delete pObject;
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  ScObject object;
  if (!ServiceFor(hService, SERVICE_QUERY_STATUS, object)) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  zu::services::ServiceEntry entry;
  // An open handle does not pin the service. If it was removed from the table since, the call
  // fails here.
  if (!zu::services::FindService(object.wsName, entry)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  FillStatus(entry, lpServiceStatus);
  return TRUE;
}

BOOL StartServiceW(SC_HANDLE hService, DWORD, LPCWSTR*) {
  ScObject object;
  if (!ServiceFor(hService, SERVICE_START, object)) return FALSE;
  // The tests and the change run inside one UpdateService call, so of two processes starting the
  // same service one succeeds and the other finds it running. The state goes straight to
  // SERVICE_RUNNING with no pending step, and the start arguments are ignored.
  const DWORD dwError = zu::services::UpdateService(object.wsName, [](zu::services::ServiceEntry& entry) -> DWORD {
    // Comes before the state test, so a disabled service reports ERROR_SERVICE_DISABLED even if it
    // is running.
    if (entry.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
    if (entry.currentState != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    entry.currentState = SERVICE_RUNNING;
    return ERROR_SUCCESS;
  });
  return dwError == ERROR_SUCCESS ? TRUE : Fail(dwError);
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  DWORD dwRight = 0;
  // Each control needs its own right, so the right is chosen before the handle is checked. An
  // unknown control is refused first, whatever the handle.
  switch (dwControl) {
    case SERVICE_CONTROL_STOP:
      dwRight = SERVICE_STOP;
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
      dwRight = SERVICE_PAUSE_CONTINUE;
      break;
    case SERVICE_CONTROL_INTERROGATE:
      dwRight = SERVICE_INTERROGATE;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  ScObject object;
  if (!ServiceFor(hService, dwRight, object)) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  zu::services::ServiceEntry after;
  const DWORD dwError = zu::services::UpdateService(object.wsName, [&](zu::services::ServiceEntry& entry) -> DWORD {
    // Applies to every control, interrogate included: a stopped service gives
    // ERROR_SERVICE_NOT_ACTIVE.
    if (entry.currentState != SERVICE_RUNNING) return ERROR_SERVICE_NOT_ACTIVE;
    // The stand-in's services stop on request and accept nothing else that changes them.
    if (dwControl == SERVICE_CONTROL_PAUSE || dwControl == SERVICE_CONTROL_CONTINUE)
      return ERROR_INVALID_SERVICE_CONTROL;
    if (dwControl == SERVICE_CONTROL_STOP) entry.currentState = SERVICE_STOPPED;
    // Taken under the table's lock, so the status returned is the one this call left behind and
    // not a later change. It reaches the caller's structure only after the write has succeeded.
    after = entry;
    return ERROR_SUCCESS;
  });
  if (dwError != ERROR_SUCCESS) return Fail(dwError);
  FillStatus(after, lpServiceStatus);
  return TRUE;
}

BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                         LPDWORD pcbBytesNeeded) {
  ScObject object;
  if (!ServiceFor(hService, SERVICE_QUERY_CONFIG, object)) return FALSE;
  if (!pcbBytesNeeded) return Fail(ERROR_INVALID_PARAMETER);
  zu::services::ServiceEntry entry;
  if (!zu::services::FindService(object.wsName, entry)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  // The group, dependencies and account are fixed values, since the table has no columns for them.
  // The single NUL gives the dependencies their second terminator.
  const ConfigStrings strings{entry.binaryPath, u"", std::u16string(1, u'\0'), u"LocalSystem", entry.displayName};
  const DWORD dwNeeded = ConfigSize(strings);
  *pcbBytesNeeded = dwNeeded;
  // The size has been stored by now, so a caller can pass a null buffer first, allocate what is
  // reported and call again. The second call may still fail if the entry has grown in between.
  if (!lpServiceConfig || cbBufSize < dwNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memset(lpServiceConfig, 0, dwNeeded);
  lpServiceConfig->dwServiceType = entry.serviceType;
  lpServiceConfig->dwStartType = entry.startType;
  lpServiceConfig->dwErrorControl = entry.errorControl;
  // The strings start right after the structure, at byte 64. The pointers set below lead into the
  // caller's own buffer, so they hold only as long as it stays in place.
  auto* pCursor = reinterpret_cast<WCHAR*>(lpServiceConfig + 1);
  lpServiceConfig->lpBinaryPathName = Place(pCursor, strings.binaryPath);
  lpServiceConfig->lpLoadOrderGroup = Place(pCursor, strings.loadOrderGroup);
  lpServiceConfig->lpDependencies = Place(pCursor, strings.dependencies);
  lpServiceConfig->lpServiceStartName = Place(pCursor, strings.startName);
  lpServiceConfig->lpDisplayName = Place(pCursor, strings.displayName);
  return TRUE;
}

// The group, tag, dependencies and account of a service are not kept by the stand-in; a password is never
// stored anywhere.
BOOL ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                          LPCWSTR lpBinaryPathName, LPCWSTR, LPDWORD lpdwTagId, LPCWSTR, LPCWSTR, LPCWSTR,
                          LPCWSTR lpDisplayName) {
  ScObject object;
  if (!ServiceFor(hService, SERVICE_CHANGE_CONFIG, object)) return FALSE;
  if (lpdwTagId) return Fail(ERROR_INVALID_PARAMETER);  // tags belong to drivers
  // A refused value leaves the table unwritten, even if other settings in the same call were fine.
  // UpdateService validates the result too, so a tab in the new path or display name gives
  // ERROR_INVALID_NAME.
  const DWORD dwError = zu::services::UpdateService(object.wsName, [&](zu::services::ServiceEntry& entry) {
    return ApplyChange(entry, dwServiceType, dwStartType, dwErrorControl, lpBinaryPathName, lpDisplayName);
  });
  return dwError == ERROR_SUCCESS ? TRUE : Fail(dwError);
}
