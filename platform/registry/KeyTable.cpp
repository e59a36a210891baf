/*
 * Gives out handle numbers for open keys and turns them back into copies of what they stand for. A
 * handle is first compared with the four predefined roots, which take neither lock nor table
 * entry, and then looked up in one process-wide map under its mutex. Callers work on copies, so
 * nothing points into the map after the lock is released.
 */
#include "platform/registry/KeyTable.h"

#include <mutex>
#include <unordered_map>

namespace zu::reg {
namespace {

constexpr ULONG_PTR kFirstHandle = 0x1000;
// Stays below 0x80000000, so a table handle cannot equal a predefined one.
constexpr ULONG_PTR kLastHandle = 0x7FFFFFF0;

struct Table {
  std::mutex mutex;
  std::unordered_map<ULONG_PTR, OpenKey> keys;
  ULONG_PTR next = kFirstHandle;
};

Table& TheTable() {
  // Never destroyed: static destructors of other libraries may still close keys.
  static auto* table = new Table;
  return *table;
}

// These numbers must match kRoots in RegText.cpp, whose handles end up here through LookupKey.
bool Predefined(HKEY handle, OpenKey& out) {
  auto v = reinterpret_cast<ULONG_PTR>(handle);
  RootKind kind;
  switch (v) {
    case 0x80000000u:
      kind = RootKind::ClassesRoot;
      break;
    case 0x80000001u:
      kind = RootKind::CurrentUser;
      break;
    case 0x80000002u:
      kind = RootKind::LocalMachine;
      break;
    case 0x80000003u:
      kind = RootKind::Users;
      break;
    default:
      return false;
  }
  out = OpenKey{kind, {}, 0, KEY_ALL_ACCESS};
  return true;
}

}  // namespace

HKEY InsertKey(OpenKey key) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.next > kLastHandle) return nullptr;
  ULONG_PTR v = t.next;
  t.next += 4;
  t.keys.emplace(v, std::move(key));
  return reinterpret_cast<HKEY>(v);
}

bool LookupKey(HKEY handle, OpenKey& out) {
  if (Predefined(handle, out)) return true;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.keys.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == t.keys.end()) return false;
  out = it->second;
  return true;
}

bool RemoveKey(HKEY handle) {
  OpenKey ignored;
  if (Predefined(handle, ignored)) return true;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  return t.keys.erase(reinterpret_cast<ULONG_PTR>(handle)) == 1;
}

REGSAM MapAccess(REGSAM desired) {
  // Generic bits are stripped first, then translated: GENERIC_READ | KEY_SET_VALUE becomes
  // KEY_READ | KEY_SET_VALUE.
  REGSAM a =
      desired & ~(KEY_WOW64_RES | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & (MAXIMUM_ALLOWED | GENERIC_ALL)) a |= KEY_ALL_ACCESS;
  if (desired & GENERIC_READ) a |= KEY_READ;
  if (desired & GENERIC_WRITE) a |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) a |= KEY_EXECUTE;
  return a;
}

}  // namespace zu::reg
