#pragma once
// Internal: named kernel objects in the root segment, and the state block that named and unnamed objects share.
#include <memory>
#include <string>

#include "platform/kernel/Handle.h"
#include "platform/kernel/RootSegment.h"

namespace zu::kernel::detail {

// Where an object's state lives: in a named entry of the root segment (held by this process while the object
// lives) or in the object itself.
class StateHolder {
 public:
  StateHolder() = default;
  ~StateHolder();
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;

  SyncState& State() { return m_entry ? m_entry->state : m_private; }
  bool Named() const { return m_entry != nullptr; }
  std::uint64_t Serial() const { return m_serial; }
  // Binds to an entry this process has just been counted as holding (under the kernel lock).
  void Bind(NamedEntry* entry) {
    m_entry = entry;
    m_serial = entry->serial;
  }

 private:
  NamedEntry* m_entry = nullptr;
  std::uint64_t m_serial = 0;
  SyncState m_private{};
};

// The key of a name in the root's namespace, or an error: ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND.
// An empty name stands for no name (key empty, no error).
DWORD NameKey(LPCWSTR name, std::u16string& key);

struct NamedLookup {
  DWORD error = 0;       // 0, ERROR_INVALID_HANDLE (another kind), ERROR_FILE_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY
  bool existed = false;  // the entry was there before
  NamedEntry* entry = nullptr;
  // This process's object for the entry (one per entry and process, shared by all its handles), if it has one.
  std::shared_ptr<KernelObject> proxy;
};

// Under the kernel lock: finds the entry of `key` (sweeping holders that have died) or, with `create`, makes one
// with zeroed state. The caller either reuses `proxy` or makes a new object, binds it and registers it below.
NamedLookup FindNamed(const std::u16string& key, ObjectKind kind, bool create);
// Under the kernel lock: counts this process as a holder of the entry and files the object as its proxy; false
// when the entry has no room for another holder process. Bind the object only after success.
bool RegisterProxy(NamedEntry* entry, const std::shared_ptr<KernelObject>& object);
// Under the kernel lock: gives up an entry that FindNamed has just made when the object cannot be completed.
void DiscardEntry(NamedEntry* entry);
// The file that holds a named mapping's data.
std::string MappingDataPath(std::uint64_t serial);

}  // namespace zu::kernel::detail
