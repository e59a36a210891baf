/*
 * Keeps the process-wide table of open handles: registering stores a close action under a new
 * number, and closing takes the entry out under the lock, then runs the action.
 */
#include "platform/wininet/WinInet.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

struct Table {
  std::mutex lock;
  std::map<HINTERNET, std::function<void()>> handles;
  std::uintptr_t next = 0x1000;
};

Table& Handles() {
  static Table* table = new Table;  // lives to the end of the process: handles may close from static destructors
  return *table;
}

}  // namespace

namespace zu::wininet {

HINTERNET RegisterHandle(std::function<void()> onClose) {
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  // The first handle is 0x1004; numbers are not reused after a close.
  t.next += 4;
  HINTERNET h = reinterpret_cast<HINTERNET>(t.next);
  t.handles.emplace(h, std::move(onClose));
  return h;
}

}  // namespace zu::wininet

BOOL InternetCloseHandle(HINTERNET hInternet) {
  std::function<void()> onClose;
  {
    Table& t = Handles();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.handles.find(hInternet);
    if (hInternet == nullptr || it == t.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    onClose = std::move(it->second);
    t.handles.erase(it);
  }
  // Runs after the lock is released, so an action may itself open or close handles without
  // deadlock.
  if (onClose) onClose();
  return TRUE;
}
