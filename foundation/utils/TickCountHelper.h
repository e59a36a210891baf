#pragma once
// A deadline on the 32-bit millisecond tick counter, safe across its wrap after 49.7 days.
#include "platform/base/WinTypes.h"

namespace ZuUtils {

class CTickCountHelper {
 public:
  // -1 never expires.
  explicit CTickCountHelper(LONG lTimeout);
  virtual ~CTickCountHelper() = default;

  bool IsInfinite() const { return m_bInfinite; }
  // Whether the tick count is at or past the deadline. Never for an infinite deadline.
  bool HasExpired(DWORD dwTickCount) const;
  // -1 when infinite, 0 once expired, else the milliseconds left (one more when the deadline did not wrap).
  LONG GetRemainingTime() const;

 private:
  DWORD m_dwStart;
  DWORD m_dwDeadline;
  bool m_bWrapped;
  bool m_bInfinite;
};

}  // namespace ZuUtils
