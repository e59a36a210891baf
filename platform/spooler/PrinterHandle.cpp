#include "platform/spooler/PrinterHandle.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace zu::spool {
namespace {

// Values of their own range, never reused in a process, so a stale handle is never mistaken for a new one.
constexpr std::uintptr_t kFirstHandle = 0x50000000;

struct Table {
  std::mutex mutex;
  std::uintptr_t next = kFirstHandle;
  std::map<std::uintptr_t, std::shared_ptr<PrinterHandle>> handles;
};

Table& TheTable() {
  static auto* table = new Table;  // never destroyed: handles may be closed from static destructors
  return *table;
}

}  // namespace

HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  std::uintptr_t value = t.next;
  t.next += 8;
  t.handles[value] = std::move(handle);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.handles.end() ? nullptr : it->second;
}

std::shared_ptr<PrinterHandle> RemovePrinterHandle(HANDLE handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.handles.end()) return nullptr;
  auto object = std::move(it->second);
  t.handles.erase(it);
  return object;
}

}  // namespace zu::spool
