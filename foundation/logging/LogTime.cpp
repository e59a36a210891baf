#include "foundation/logging/LogTime.h"

#include "platform/kernel/Time.h"

namespace ZuLogging {

LONGLONG CLogTime::Counter() {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

LONGLONG CLogTime::Frequency() {
  static const LONGLONG s_llFrequency = [] {
    LARGE_INTEGER value{};
    return QueryPerformanceFrequency(&value) && value.QuadPart > 0 ? value.QuadPart : 1000000LL;
  }();
  return s_llFrequency;
}

LONGLONG CLogTime::Microseconds(LONGLONG llTicks) {
  if (llTicks <= 0) return 0;
  const LONGLONG f = Frequency();
  // Split so that the product never leaves 64 bits: (r / f) × 10^6 + (r % f) × 10^6 / f.
  return (llTicks / f) * 1000000LL + (llTicks % f) * 1000000LL / f;
}

}  // namespace ZuLogging
