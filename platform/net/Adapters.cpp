// The adapter table the IP Helper reads: the system's, or a test's.
#include "platform/net/Adapters.h"

#include <mutex>
#include <optional>

namespace zu::net {
namespace {

struct AdapterTable {
  std::mutex lock;
  std::optional<std::vector<Adapter>> testTable;
};

// Never deleted, so calls made while static objects are destroyed still find a live mutex.
AdapterTable& Table() {
  static AdapterTable* const s_pTable = new AdapterTable;
  return *s_pTable;
}

}  // namespace

// An empty test table still counts as set and gives no adapters. The lock is released before the
// system is asked, and callers get a copy.
std::vector<Adapter> CurrentAdapters() {
  {
    std::lock_guard<std::mutex> guard(Table().lock);
    if (Table().testTable) return *Table().testTable;
  }
  return SystemAdapters();
}

void SetAdaptersForTesting(std::vector<Adapter> adapters) {
  std::lock_guard<std::mutex> guard(Table().lock);
  Table().testTable = std::move(adapters);
}

void UseSystemAdapters() {
  std::lock_guard<std::mutex> guard(Table().lock);
  Table().testTable.reset();
}

}  // namespace zu::net
