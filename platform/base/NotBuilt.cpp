#include "platform/base/NotBuilt.h"

#include <mutex>
#include <set>
#include <string>

namespace zu {

void ReportNotBuilt(trace::Channel channel, const char* entry) {
  if (trace::Enabled(channel)) {
    // Never destroyed: a stub may be called while statics are torn down at exit.
    static auto* lock = new std::mutex;
    static auto* traced = new std::set<std::string>;
    bool first;
    {
      std::lock_guard guard(*lock);
      first = traced->insert(entry).second;
    }
    if (first) trace::Line(channel, "not built: %s", entry);
  }
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace zu
