#pragma once
// The performance counter as the trace prefix reads it.
#include "platform/base/WinTypes.h"

namespace ZuLogging {

class CLogTime {
 public:
  static LONGLONG Counter();
  // Read once; a frequency of 0 counts as 1,000,000.
  static LONGLONG Frequency();
  // Counter ticks as microseconds, exact and without overflow for any uptime; negative spans give 0.
  static LONGLONG Microseconds(LONGLONG llTicks);
};

}  // namespace ZuLogging
