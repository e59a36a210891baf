/*
 * Maps lower-cased Windows names to Linux paths from two places: a table in memory, guarded by one
 * mutex, and an environment variable that is parsed anew for each use. Lookups try the table
 * first; the value for a child merges both into one string.
 */
#include "platform/module/StandIn.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/Utf.h"
#include "platform/module/ModuleInternal.h"

namespace zu {
namespace {

using Table = std::map<std::u16string, std::string>;  // lower-case name -> path

std::mutex& TableLock() {
  // Built on first use, so a registration from another file's static initialiser finds it ready.
  static std::mutex lock;
  return lock;
}

Table& Registered() {
  static Table table;
  return table;
}

Table FromEnvironment() {
  Table out;
  const char* value = std::getenv(kStandInVariable);
  std::string_view rest = value ? value : "";
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    size_t eq = entry.find('=');
    // Skips entries without a name, a "=" or a path, such as "=x", "a" and "a=". Of two entries
    // for one name the later wins.
    if (eq == 0 || eq == std::string_view::npos || eq + 1 == entry.size()) continue;
    out[module::detail::LowerAscii(ToUtf16(entry.substr(0, eq)))] = std::string(entry.substr(eq + 1));
  }
  return out;
}

}  // namespace

void RegisterStandIn(std::u16string_view windowsName, const std::string& linuxPath) {
  std::u16string key = module::detail::LowerAscii(windowsName);
  std::lock_guard lock(TableLock());
  if (linuxPath.empty()) {
    Registered().erase(key);
  } else {
    Registered()[key] = linuxPath;
  }
}

std::string FindStandIn(std::u16string_view windowsName) {
  std::u16string key = module::detail::LowerAscii(windowsName);
  {
    std::lock_guard lock(TableLock());
    auto it = Registered().find(key);
    // The path is copied out while the lock is still held.
    if (it != Registered().end()) return it->second;
  }
  Table env = FromEnvironment();
  auto it = env.find(key);
  return it == env.end() ? std::string() : it->second;
}

std::string StandInsForChild() {
  Table all = FromEnvironment();
  {
    std::lock_guard lock(TableLock());
    // Assigning over the environment's entries is what gives registrations precedence.
    for (const auto& [name, path] : Registered()) all[name] = path;
  }
  std::string out;
  for (const auto& [name, path] : all) {
    if (!out.empty()) out += ';';
    out += ToUtf8(name) + "=" + path;
  }
  return out;
}

}  // namespace zu
