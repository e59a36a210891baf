#pragma once
// The operations behind the registry functions, on an open key of any root. Access rights are the caller's
// business; these check that the key still exists (ERROR_KEY_DELETED otherwise) and do the work.
//
// HKEY_CLASSES_ROOT is a view of HKCU\Software\Classes over HKLM\Software\Classes: a key exists when it exists
// in either; reads take HKCU's key (and value) first, then HKLM's; enumerations list both once. A change goes
// to HKLM's key, unless the key exists only in HKCU's; a new key goes below the deepest existing key on the way,
// HKLM's unless that one exists only in HKCU. Deleting a key or a value deletes it from both.
// HKEY_USERS is empty and refuses every change with ERROR_ACCESS_DENIED.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Hive.h"
#include "platform/registry/KeyTable.h"

namespace zu::reg {

struct SubkeyInfo {
  std::u16string name;
  std::uint64_t lastWrite = 0;
};

// A copy of one key: its sub-keys in enumeration order and its values.
struct KeySnapshot {
  std::uint64_t lastWrite = 0;
  std::vector<SubkeyInfo> subkeys;
  std::vector<Value> values;
};

enum class DeleteMode {
  KeyOnly,   // the key, which must have no sub-keys (ERROR_ACCESS_DENIED otherwise)
  Tree,      // the key with everything below it
  Contents,  // everything below the key and its values; the key stays
};

DWORD SnapshotKey(const OpenKey& key, KeySnapshot& out);
// The value of that name (default value for an empty name): ERROR_FILE_NOT_FOUND when there is none.
DWORD ReadValue(const OpenKey& key, std::u16string_view name, Value& out);

// `out` gets root, path and id; the caller sets its access.
DWORD OpenSubkey(const OpenKey& parent, const std::vector<std::u16string>& names, OpenKey& out);
// Opens the key, creating it and the keys on the way when missing; `mayCreate` false makes a needed creation
// fail with ERROR_ACCESS_DENIED.
DWORD CreateSubkey(const OpenKey& parent, const std::vector<std::u16string>& names, bool mayCreate, OpenKey& out,
                   bool& created);

DWORD WriteValue(const OpenKey& key, std::u16string_view name, DWORD type, const std::vector<BYTE>& data);
DWORD RemoveValue(const OpenKey& key, std::u16string_view name);
// `names` empty: the key itself (never a root: ERROR_ACCESS_DENIED, except for DeleteMode::Contents).
DWORD RemoveSubkey(const OpenKey& key, const std::vector<std::u16string>& names, DeleteMode mode);

DWORD FlushHives(const OpenKey& key);

}  // namespace zu::reg
