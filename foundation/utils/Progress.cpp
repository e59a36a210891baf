/*
 * Keeps the percent, level and continue flag of an operation and sends its reports through
 * OnProgress, which a derived class supplies.
 */
#include "foundation/utils/Progress.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {

bool CProgress::SetProgress(double dPercent, DWORD dwMessageId, ...) {
  if (!m_bContinue) return false;
  // Stored before the report, so that a later SetMessage repeats this percent with its own text.
  m_dPercent = dPercent;
  va_list args;
  va_start(args, dwMessageId);
  m_bContinue = OnProgress(dPercent, dwMessageId, args);
  va_end(args);
  return m_bContinue;
}

bool CProgress::SetMessage(DWORD dwMessageId, ...) {
  va_list args;
  va_start(args, dwMessageId);
  const bool bContinue = SetMessageV(dwMessageId, args);
  va_end(args);
  return bContinue;
}

bool CProgress::SetMessageV(DWORD dwMessageId, va_list args) {
  // Once the flag is false, OnProgress is not called again.
  if (m_bContinue) m_bContinue = OnProgress(m_dPercent, dwMessageId, args);
  return m_bContinue;
}

DWORD CProgress::ChangeLevel(bool bDeeper) {
  const DWORD dwBefore = m_dwLevel;
  if (bDeeper)
    ++m_dwLevel;
  else if (m_dwLevel != 0)
    --m_dwLevel;
  return dwBefore;
}

DWORD CProgress::GetLevel() {
  return m_dwLevel;
}

}  // namespace ZuUtils
