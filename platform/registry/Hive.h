#pragma once
// One hive in memory: a tree of keys with typed values. Sub-keys are kept in folded-name order (the enumeration
// order, as Windows enumerates them); values in the order they were first set.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::reg {

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;
  // Unique within the hive for its whole life, so a handle notices that its key was deleted (and maybe
  // created again under the same name).
  std::uint64_t id = 0;
  std::uint64_t lastWrite = 0;  // FILETIME ticks
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;

  Key* FindSubkey(std::u16string_view n) const;
  // Index where a sub-key of that name is or would be inserted.
  size_t SubkeyPosition(std::u16string_view n) const;
  Value* FindValue(std::u16string_view n);
  const Value* FindValue(std::u16string_view n) const;
  std::unique_ptr<Key> Clone() const;
};

struct Hive {
  // Fixed when the hive file is first written; a hive file made anew gets another one.
  std::uint64_t generation = 0;
  // Counts the writes of the file; together with the generation it tells whether the file changed.
  std::uint64_t sequence = 0;
  std::uint64_t nextId = 2;
  std::unique_ptr<Key> root;

  Hive();
  Hive(const Hive& other);
  Hive& operator=(const Hive& other);
  Hive(Hive&&) = default;
  Hive& operator=(Hive&&) = default;

  // The key at that path below the root (names already split), or null.
  Key* Find(const std::vector<std::u16string>& path) const;
  // The key at the path when its id is `id` (0: any); null when it is missing or is another key now.
  Key* FindById(const std::vector<std::u16string>& path, std::uint64_t id) const;
};

// Now, as FILETIME ticks (100 ns since 1601), on the real wall clock.
std::uint64_t NowFileTime();
// Marks a key written: its last-write time moves to now, and always forward, so that a reader comparing two
// times sees every change.
void Touch(Key& key);

inline FILETIME ToFileTime(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace zu::reg
