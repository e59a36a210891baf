#include "platform/base/Root.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zu {

std::string RootDir() {
  if (const char* r = std::getenv("ZU_ROOT"); r && *r) {
    std::string s(r);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/zu-root";
}

std::string RootTag() {
  // FNV-1a of the root path: distinct roots give distinct tags with overwhelming likelihood.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : RootDir()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace zu
