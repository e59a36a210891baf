/*
 * Maps the opaque handles callers hold to shared objects, in one table for the whole process
 * guarded by one mutex. Insert gives an object its handle, Lookup hands out a further reference,
 * and InternetCloseHandle takes the entry out before it runs OnClose. A thread still working with
 * an object therefore keeps it alive after its handle is closed.
 */
#include <map>

#include "platform/wininet/Internal.h"

namespace zu::wininet {
namespace {

struct Table {
  std::mutex lock;
  std::map<HINTERNET, std::shared_ptr<Object>> handles;
  std::uintptr_t next = 0x1000;
};

Table& Handles() {
  static Table* table = new Table;  // lives to the end of the process: handles may close from static destructors
  return *table;
}

struct Action : Object {
  explicit Action(std::function<void()> f) : onClose(std::move(f)) {}
  void OnClose() override {
    if (onClose) onClose();
  }
  std::function<void()> onClose;
};

}  // namespace

HINTERNET Insert(std::shared_ptr<Object> object) {
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  // Values only go up, the first being 0x1004, so a closed handle does not soon come to name
  // another object.
  t.next += 4;
  HINTERNET h = reinterpret_cast<HINTERNET>(t.next);
  t.handles.emplace(h, std::move(object));
  return h;
}

std::shared_ptr<Object> Lookup(HINTERNET handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  if (handle == nullptr || it == t.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

HINTERNET RegisterHandle(std::function<void()> onClose) { return Insert(std::make_shared<Action>(std::move(onClose))); }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace zu::wininet

BOOL InternetCloseHandle(HINTERNET hInternet) {
  using namespace zu::wininet;
  std::shared_ptr<Object> object;
  {
    Table& t = Handles();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.handles.find(hInternet);
    if (hInternet == nullptr || it == t.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.handles.erase(it);
  }
  // Called after the lock is released, because OnClose may run a caller's function that uses the
  // table again, and the mutex is not recursive.
  object->OnClose();
  return TRUE;
}
