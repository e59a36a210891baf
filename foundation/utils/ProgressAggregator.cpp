/*
 * Turns the progress of single steps into one overall percentage for a parent. Reports from below
 * enter through OnProgress, are scaled into the current step and passed up; the parent's answer
 * becomes the continue flag, and a false one silences later reports. NextStep closes a step and
 * moves the count on.
 */
#include "foundation/utils/ProgressAggregator.h"

#include <algorithm>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr double kMaxStepPercent = 99.9;

// A report without message arguments.
void ReportWithoutArguments(IProgress* pProgress, double dPercent, DWORD dwMessageId, ...) {
  // OnProgress wants a va_list even when there is nothing to read, and only a variadic function
  // can start one.
  va_list args;
  va_start(args, dwMessageId);
  pProgress->OnProgress(dPercent, dwMessageId, args);
  va_end(args);
}

}  // namespace

CProgressAggregator::CProgressAggregator(IProgress* pParent, DWORD dwStepCount)
    : m_dwStepCount(dwStepCount), m_pParent(pParent) {
  m_dwLevel = pParent != nullptr && pParent->GetLevel() != 0 ? 1 : 0;
  m_StepWeights.push_back(dwStepCount == 0 ? 100.0 : 100.0 / dwStepCount);
}

CProgressAggregator::~CProgressAggregator() {
  if (m_dwLevel == 0 && m_bContinue && static_cast<DWORD>(m_nCurrentStep) < m_dwStepCount && m_pParent != nullptr)
    ReportWithoutArguments(m_pParent, 100.0, 0);
}

double CProgressAggregator::OverallPercent(double dStepPercent) const {
  if (static_cast<DWORD>(m_nCurrentStep) >= m_dwStepCount) return 100.0;
  const double dWeight = m_StepWeights.front();
  // With 4 steps the weight is 25, so step 2 at 50 percent gives 2 × 25 + 50 × 25 / 100 = 62.5.
  return m_nCurrentStep * dWeight + std::min(dStepPercent, 100.0) * dWeight / 100.0;
}

bool CProgressAggregator::OnProgress(double dPercent, DWORD dwMessageId, va_list args) {
  if (!m_bContinue) return false;
  m_dPercent = OverallPercent(std::min(dPercent, kMaxStepPercent));
  if (m_pParent != nullptr) m_bContinue = m_pParent->OnProgress(m_dPercent, dwMessageId, args);
  return m_bContinue;
}

bool CProgressAggregator::NextStep(DWORD dwMessageId, ...) {
  va_list args;
  va_start(args, dwMessageId);
  const bool bContinue = NextStepV(dwMessageId, args);
  va_end(args);
  return bContinue;
}

bool CProgressAggregator::NextSteps(DWORD dwCount, DWORD dwMessageId, ...) {
  va_list args;
  va_start(args, dwMessageId);
  for (DWORD i = 0; i < dwCount && m_bContinue; ++i) {
    va_list stepArgs;
    // Reading a va_list uses it up, so each step gets its own copy.
    va_copy(stepArgs, args);
    NextStepV(dwMessageId, stepArgs);
    va_end(stepArgs);
  }
  va_end(args);
  return m_bContinue;
}

bool CProgressAggregator::NextStepV(DWORD dwMessageId, va_list args) {
  if (!m_bContinue) return false;
  // Computed before the count moves: closing step 0 of 4 reports 25.
  m_dPercent = OverallPercent(m_dwLevel != 0 ? 0.0 : 100.0);
  if (m_pParent != nullptr) m_bContinue = m_pParent->OnProgress(m_dPercent, dwMessageId, args);
  // Past the last step nothing changes any more; the count stops there rather than overflow.
  if (m_dwLevel == 0 && static_cast<DWORD>(m_nCurrentStep) < m_dwStepCount) ++m_nCurrentStep;
  return m_bContinue;
}

bool CProgressAggregator::SetMessageV(DWORD dwMessageId, va_list args) {
  // m_dPercent is already on the parent's scale; sending it through OnProgress here would scale it
  // twice.
  if (m_bContinue && m_pParent != nullptr) m_bContinue = m_pParent->OnProgress(m_dPercent, dwMessageId, args);
  return m_bContinue;
}

}  // namespace ZuUtils
