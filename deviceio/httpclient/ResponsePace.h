#pragma once
// How long a response may take. The read time-out of a connection bounds one read only, so a device that sends
// a byte now and then could hold a request for ever. Here the header must arrive whole within one read
// time-out, and the body must keep coming: every kBodyBytesPerPeriod bytes within one read time-out of the
// previous ones. Budget gives what the next read may wait; 0 means the response is too slow.
#include "platform/base/WinTypes.h"

namespace ZuIOStack {

class CResponsePace {
 public:
  static constexpr DWORD kBodyBytesPerPeriod = 1024;
  static constexpr DWORD kUnbounded = 0xFFFFFFFF;

  // A period of 0 or 0xFFFFFFFF (no read time-out) sets no bound.
  void StartHeader(DWORD ulPeriod, DWORD ulNow) {
    m_bBody = false;
    m_ulPeriod = ulPeriod;
    m_ulStart = ulNow;
    m_ulBytes = 0;
  }
  void StartBody(DWORD ulNow) {
    m_bBody = true;
    m_ulStart = ulNow;
    m_ulBytes = 0;
  }
  void Stop() { m_ulPeriod = 0; }

  DWORD Budget(DWORD ulNow) const {
    if (m_ulPeriod == 0 || m_ulPeriod == kUnbounded) return kUnbounded;
    const DWORD ulElapsed = ulNow - m_ulStart;
    return ulElapsed >= m_ulPeriod ? 0 : m_ulPeriod - ulElapsed;
  }
  void Took(DWORD ulBytes, DWORD ulNow) {
    if (!m_bBody) return;
    m_ulBytes += ulBytes;
    if (m_ulBytes >= kBodyBytesPerPeriod) {
      m_ulStart = ulNow;
      m_ulBytes = 0;
    }
  }
  bool InBody() const { return m_bBody; }

 private:
  bool m_bBody = false;
  DWORD m_ulPeriod = 0;
  DWORD m_ulStart = 0;
  DWORD m_ulBytes = 0;
};

}  // namespace ZuIOStack
