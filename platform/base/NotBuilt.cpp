/*
 * Fails a call to an unbuilt entry and traces it once.
 */
#include "platform/base/NotBuilt.h"

namespace zu {

void ReportNotBuilt(trace::Channel channel, const char* entry) {
  // Enabled comes first, so a call on a silent channel does not use up the entry's one line.
  if (trace::Enabled(channel) && trace::FirstTime(entry)) trace::Line(channel, "not built: %s", entry);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace zu
