#include "foundation/utils/TickCountHelper.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr DWORD kLongMax = 0x7FFFFFFF;

}  // namespace

CTickCountHelper::CTickCountHelper(LONG lTimeout)
    : m_dwStart(ZuWinApi::g_pKernelApi->GetTickCount()),
      m_dwDeadline(lTimeout == -1 ? 0 : m_dwStart + static_cast<DWORD>(lTimeout)),
      m_bWrapped(lTimeout != -1 && m_dwDeadline < m_dwStart),
      m_bInfinite(lTimeout == -1) {}

bool CTickCountHelper::HasExpired(DWORD dwTickCount) const {
  // An infinite deadline of 0 would otherwise read as passed at once.
  if (m_bInfinite) return false;
  if (!m_bWrapped) return dwTickCount >= m_dwDeadline;
  // Past the wrap and at the deadline, but not yet back at the start: the start itself (asked at once) has not
  // expired.
  return dwTickCount < m_dwStart && dwTickCount >= m_dwDeadline;
}

LONG CTickCountHelper::GetRemainingTime() const {
  if (m_bInfinite) return -1;
  if (HasExpired(ZuWinApi::g_pKernelApi->GetTickCount())) return 0;
  const DWORD dwNow = ZuWinApi::g_pKernelApi->GetTickCount();
  // The second reading may already be past the deadline.
  if (HasExpired(dwNow)) return 0;
  const DWORD dwLeft = m_bWrapped ? m_dwDeadline - dwNow : m_dwDeadline - dwNow + 1;
  return static_cast<LONG>(dwLeft > kLongMax ? kLongMax : dwLeft);
}

}  // namespace ZuUtils
