// The Win32 registry functions: check the arguments and the handle's rights, run the operation, copy the result
// into the caller's buffers with the sizes Windows reports.
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/KeyName.h"
#include "platform/registry/KeyOps.h"
#include "platform/registry/KeyTable.h"

using zu::reg::DeleteMode;
using zu::reg::KeySnapshot;
using zu::reg::OpenKey;

namespace {

// A deletion is a change: a handle without any right to change refuses it.
constexpr REGSAM kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

// Looks the handle up and checks that it carries one of `rights` (none asked: any handle).
DWORD Resolve(HKEY hKey, REGSAM rights, OpenKey& key) {
  // LookupKey fills `key` with a description of the open key. The callers below work on that and
  // do not use the raw handle again.
  if (!zu::reg::LookupKey(hKey, key)) return ERROR_INVALID_HANDLE;
  // One common bit is enough. With kChangeRights, a handle that has only KEY_SET_VALUE passes,
  // while a handle opened for reading alone gets ERROR_ACCESS_DENIED.
  if (rights != 0 && (key.access & rights) == 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD NewHandle(OpenKey key, REGSAM samDesired, PHKEY phkResult) {
  // The rights stored here are the ones Resolve tests on every later call with this handle. They
  // come from samDesired, not from the parent handle, and must be set before the key is moved into
  // the table.
  key.access = zu::reg::MapAccess(samDesired);
  HKEY h = zu::reg::InsertKey(std::move(key));
  // The callers have already nulled *phkResult, so on this failure they hand back a null handle.
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *phkResult = h;
  return ERROR_SUCCESS;
}

// Copies a name with its terminator when *cch (in characters, terminator included) holds it.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD cch) {
  // "Limit" has 5 characters and needs a count of at least 6. With 5 the call fails and leaves
  // both the buffer and *cch as they were, so the needed size is not reported here. On success
  // *cch becomes 5, without the terminator.
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data part of the query functions: size only without a buffer, ERROR_MORE_DATA with the size needed when
// the buffer is short.
DWORD CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD cb) {
  // The callers refuse a buffer without a size, so a null `cb` means that no data was asked for.
  if (!cb) return ERROR_SUCCESS;
  auto size = static_cast<DWORD>(data.size());
  if (buffer) {
    // For 8 bytes of data and a 4-byte buffer, *cb becomes 8 and nothing is copied. With no buffer
    // at all, the same size comes back with ERROR_SUCCESS.
    if (*cb < size) {
      *cb = size;
      return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (size) std::memcpy(buffer, data.data(), size);
  }
  *cb = size;
  return ERROR_SUCCESS;
}

// We keep no class names: an empty one.
void EmptyClass(LPWSTR lpClass, LPDWORD lpcchClass) {
  if (!lpcchClass) return;
  // With a count of 0 there is no room even for the terminator.
  if (lpClass && *lpcchClass > 0) lpClass[0] = 0;
  *lpcchClass = 0;
}

// The view does not own its characters, so it may be used only while the caller's string lives.
std::u16string_view ValueName(LPCWSTR name) {
  return zu::reg::PathText(name);
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // Only 0 and REG_OPTION_OPEN_LINK get through; the link option has no further effect here.
  if (ulOptions & ~REG_OPTION_OPEN_LINK) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> names;
  // Any nonzero code is an error, since ERROR_SUCCESS is 0. The path is checked before the handle,
  // so a bad path is reported even when the handle is bad too.
  if (DWORD e = zu::reg::SplitKeyPath(zu::reg::PathText(lpSubKey), names)) return static_cast<LSTATUS>(e);
  OpenKey parent, key;
  // Opening asks for no particular right on the parent; the handle only has to exist.
  if (DWORD e = Resolve(hKey, 0, parent)) return static_cast<LSTATUS>(e);
  if (DWORD e = zu::reg::OpenSubkey(parent, names, key)) return static_cast<LSTATUS>(e);
  return static_cast<LSTATUS>(NewHandle(std::move(key), samDesired, phkResult));
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*Reserved*/, LPWSTR /*lpClass*/, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  // Unlike RegOpenKeyExW, a null sub-key is refused here.
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // Volatile keys are kept like the others (this machine never reboots); links are not built.
  if (dwOptions & REG_OPTION_CREATE_LINK) return ERROR_CALL_NOT_IMPLEMENTED;
  if (dwOptions & ~(REG_OPTION_VOLATILE | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK))
    return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> names;
  if (DWORD e = zu::reg::SplitKeyPath(lpSubKey, names)) return static_cast<LSTATUS>(e);
  OpenKey parent, key;
  if (DWORD e = Resolve(hKey, 0, parent)) return static_cast<LSTATUS>(e);
  bool created = false;
  // A missing right does not end the call at this point. It is passed on as a flag, because the
  // call may also just open a key that exists.
  bool mayCreate = (parent.access & KEY_CREATE_SUB_KEY) != 0;
  if (DWORD e = zu::reg::CreateSubkey(parent, names, mayCreate, key, created)) return static_cast<LSTATUS>(e);
  if (DWORD e = NewHandle(std::move(key), samDesired, phkResult)) return static_cast<LSTATUS>(e);
  // Written only once the handle exists, so after a failure the caller's variable keeps its old
  // value.
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // There is no parent handle to look up: the key is built directly from the root. NewHandle then
  // sets its access from samDesired.
  return static_cast<LSTATUS>(NewHandle(OpenKey{zu::reg::RootKind::CurrentUser, {}, 0, 0}, samDesired, phkResult));
}

LSTATUS RegCloseKey(HKEY hKey) {
  return zu::reg::RemoveKey(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey) {
  OpenKey key;
  if (DWORD e = Resolve(hKey, 0, key)) return static_cast<LSTATUS>(e);
  return static_cast<LSTATUS>(zu::reg::FlushHives(key));
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  // Without a size, nothing would limit the copy into lpData.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (DWORD e = Resolve(hKey, KEY_QUERY_VALUE, key)) return static_cast<LSTATUS>(e);
  zu::reg::Value value;
  if (DWORD e = zu::reg::ReadValue(key, ValueName(lpValueName), value)) return static_cast<LSTATUS>(e);
  // Set before the data is copied, so the caller learns the type even when CopyData returns
  // ERROR_MORE_DATA.
  if (lpType) *lpType = value.type;
  return static_cast<LSTATUS>(CopyData(value.data, lpData, lpcbData));
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  if (Reserved != 0) return ERROR_INVALID_PARAMETER;
  // Null data with a count of 0 is allowed and stores an empty value.
  if (!lpData && cbData != 0) return ERROR_NOACCESS;
  std::u16string_view name = ValueName(lpValueName);
  // The limit counts characters, not bytes, and is tested before the handle is looked up.
  if (name.size() > ZU_REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (DWORD e = Resolve(hKey, KEY_SET_VALUE, key)) return static_cast<LSTATUS>(e);
  std::vector<BYTE> data(lpData, lpData + cbData);
  return static_cast<LSTATUS>(zu::reg::WriteValue(key, name, dwType, data));
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  OpenKey key;
  if (DWORD e = Resolve(hKey, KEY_SET_VALUE, key)) return static_cast<LSTATUS>(e);
  return static_cast<LSTATUS>(zu::reg::RemoveValue(key, ValueName(lpValueName)));
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> names;
  if (DWORD e = zu::reg::SplitKeyPath(lpSubKey, names)) return static_cast<LSTATUS>(e);
  OpenKey key;
  // Checked on the handle passed in, not on the sub-key that is to go.
  if (DWORD e = Resolve(hKey, kChangeRights, key)) return static_cast<LSTATUS>(e);
  return static_cast<LSTATUS>(zu::reg::RemoveSubkey(key, names, DeleteMode::KeyOnly));
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  std::vector<std::u16string> names;
  // A null sub-key is accepted here, unlike in RegDeleteKeyW, and selects the Contents mode below.
  if (DWORD e = zu::reg::SplitKeyPath(zu::reg::PathText(lpSubKey), names)) return static_cast<LSTATUS>(e);
  OpenKey key;
  if (DWORD e = Resolve(hKey, kChangeRights, key)) return static_cast<LSTATUS>(e);
  // Without a sub-key (null or empty) the key itself stays and loses its contents.
  DeleteMode mode = names.empty() ? DeleteMode::Contents : DeleteMode::Tree;
  return static_cast<LSTATUS>(zu::reg::RemoveSubkey(key, names, mode));
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (DWORD e = Resolve(hKey, KEY_ENUMERATE_SUB_KEYS, key)) return static_cast<LSTATUS>(e);
  KeySnapshot snap;
  // Each call takes a new snapshot, so an index is valid only for the key as it is now. Sub-keys
  // added or removed between two calls can shift the entries a loop has yet to see.
  if (DWORD e = zu::reg::SnapshotKey(key, snap)) return static_cast<LSTATUS>(e);
  // With three sub-keys, indexes 0 to 2 succeed and 3 ends the caller's loop.
  if (dwIndex >= snap.subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const auto& sub = snap.subkeys[dwIndex];
  // The name goes first: if its buffer is too short, the class and time outputs stay untouched.
  if (DWORD e = CopyName(sub.name, lpName, lpcchName)) return static_cast<LSTATUS>(e);
  EmptyClass(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = zu::reg::ToFileTime(sub.lastWrite);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (DWORD e = Resolve(hKey, KEY_QUERY_VALUE, key)) return static_cast<LSTATUS>(e);
  KeySnapshot snap;
  if (DWORD e = zu::reg::SnapshotKey(key, snap)) return static_cast<LSTATUS>(e);
  if (dwIndex >= snap.values.size()) return ERROR_NO_MORE_ITEMS;
  const auto& value = snap.values[dwIndex];
  // A short name buffer returns before type and data are touched. If only the data buffer is
  // short, the name is already copied and its count changed: a count of 256 becomes 5 for "Limit".
  // The caller must set it back before a retry, since 5 would then be too small.
  if (DWORD e = CopyName(value.name, lpValueName, lpcchValueName)) return static_cast<LSTATUS>(e);
  if (lpType) *lpType = value.type;
  return static_cast<LSTATUS>(CopyData(value.data, lpData, lpcbData));
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  // KEY_QUERY_VALUE alone is enough, even though the sub-keys are counted as well.
  if (DWORD e = Resolve(hKey, KEY_QUERY_VALUE, key)) return static_cast<LSTATUS>(e);
  KeySnapshot snap;
  if (DWORD e = zu::reg::SnapshotKey(key, snap)) return static_cast<LSTATUS>(e);
  // The maxima start at 0, which is what a key without sub-keys or values reports.
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  // Name lengths are in characters without the terminator. A buffer for RegEnumKeyExW or
  // RegEnumValueW therefore needs the maximum plus one.
  for (auto& s : snap.subkeys) maxSub = std::max(maxSub, static_cast<DWORD>(s.name.size()));
  for (auto& v : snap.values) {
    maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
    // Data sizes, unlike the name lengths, are in bytes.
    maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
  }
  EmptyClass(lpClass, lpcchClass);
  // Each output is optional. All of them come from the one snapshot, so the counts and maxima
  // agree with each other.
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(snap.subkeys.size());
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = static_cast<DWORD>(snap.values.size());
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = zu::reg::ToFileTime(snap.lastWrite);
  return ERROR_SUCCESS;
}
