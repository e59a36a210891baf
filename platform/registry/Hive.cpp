/*
 * Finds, copies and time-stamps the keys of a hive's in-memory tree. A path is walked from the
 * root one name at a time, each step a binary search among the sub-keys, which works only while
 * new keys go in at SubkeyPosition. Ids tell a key from a later one at the same path.
 */
#include "platform/registry/Hive.h"

#include <algorithm>
#include <ctime>

#include "platform/registry/KeyName.h"

namespace zu::reg {

size_t Key::SubkeyPosition(std::u16string_view n) const {
  auto it = std::lower_bound(
      subkeys.begin(), subkeys.end(), n,
      [](const std::unique_ptr<Key>& k, std::u16string_view x) { return CompareNames(k->name, x) < 0; });
  return static_cast<size_t>(it - subkeys.begin());
}

Key* Key::FindSubkey(std::u16string_view n) const {
  size_t i = SubkeyPosition(n);
  // The search stops at the first name not below n, so a match can only be at i.
  if (i < subkeys.size() && NamesEqual(subkeys[i]->name, n)) return subkeys[i].get();
  return nullptr;
}

Value* Key::FindValue(std::u16string_view n) {
  for (auto& v : values)
    if (NamesEqual(v.name, n)) return &v;
  return nullptr;
}

const Value* Key::FindValue(std::u16string_view n) const {
  for (auto& v : values)
    if (NamesEqual(v.name, n)) return &v;
  return nullptr;
}

// Copies the whole subtree and keeps the ids, so a path and id that resolve in the source resolve
// in the copy.
std::unique_ptr<Key> Key::Clone() const {
  auto copy = std::make_unique<Key>();
  copy->name = name;
  copy->id = id;
  copy->lastWrite = lastWrite;
  copy->values = values;
  copy->subkeys.reserve(subkeys.size());
  for (auto& k : subkeys) copy->subkeys.push_back(k->Clone());
  return copy;
}

Hive::Hive() : root(std::make_unique<Key>()) {
  // 0 would not do as an id here, since FindById takes it to mean any key.
  root->id = 1;
}

Hive::Hive(const Hive& other)
    : generation(other.generation), sequence(other.sequence), nextId(other.nextId), root(other.root->Clone()) {}

Hive& Hive::operator=(const Hive& other) {
  if (this != &other) {
    generation = other.generation;
    sequence = other.sequence;
    nextId = other.nextId;
    root = other.root->Clone();
  }
  return *this;
}

Key* Hive::Find(const std::vector<std::u16string>& path) const {
  Key* k = root.get();
  for (auto& n : path) {
    k = k->FindSubkey(n);
    if (!k) return nullptr;
  }
  return k;
}

Key* Hive::FindById(const std::vector<std::u16string>& path, std::uint64_t id) const {
  Key* k = Find(path);
  if (!k || (id != 0 && k->id != id)) return nullptr;
  return k;
}

std::uint64_t NowFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  constexpr std::uint64_t kEpochDelta = 11644473600ull;  // seconds from 1601 to 1970
  return (static_cast<std::uint64_t>(ts.tv_sec) + kEpochDelta) * 10000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

void Touch(Key& key) {
  std::uint64_t now = NowFileTime();
  // If the clock stands still or was set back, one tick is added: with lastWrite 500 and now 480,
  // the result is 501.
  key.lastWrite = now > key.lastWrite ? now : key.lastWrite + 1;
}

}  // namespace zu::reg
