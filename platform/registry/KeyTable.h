#pragma once
// The open keys of the process. An HKEY is a small number (a multiple of 4 from 0x1000, never reused); the
// predefined keys are not in the table but resolve to their roots with full access.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

namespace zu::reg {

enum class RootKind { ClassesRoot, CurrentUser, LocalMachine, Users };

struct OpenKey {
  RootKind root = RootKind::LocalMachine;
  // Below the root; for the classes root, below Software\Classes of either hive.
  std::vector<std::u16string> path;
  // The key's id in its hive, checked on every use (0: not checked, for the roots and the merged view).
  std::uint64_t id = 0;
  REGSAM access = 0;
};

// Null when the table is full.
HKEY InsertKey(OpenKey key);
// False for a null, unknown or closed handle.
bool LookupKey(HKEY handle, OpenKey& out);
// False for an unknown handle; true (and nothing done) for a predefined one.
bool RemoveKey(HKEY handle);

// What a handle may do: generic rights and MAXIMUM_ALLOWED become key rights; the WOW64 view flags go.
REGSAM MapAccess(REGSAM desired);

}  // namespace zu::reg
