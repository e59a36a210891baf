#pragma once
// The progress of an operation made of equal steps, reported on the parent's scale: step s of n at p percent is
// s × 100/n + p × (100/n) / 100. Sub-operations report into the current step and never complete it (at most 99.9
// percent of it); NextStep does. Aggregators nest to any depth.
#include <vector>

#include "foundation/utils/Progress.h"

namespace ZuUtils {

class CProgressAggregator : public CProgress {
 public:
  // The parent may be null: the percentages are still computed and the operation always continues. Below a
  // parent whose level is not 0 the aggregator is passive (level 1): its steps report 0 and do not advance.
  // A step count of 0 makes every report 100.
  CProgressAggregator(IProgress* pParent, DWORD dwStepCount);
  // An aggregator given up before its last step reports 100 to the parent (unless cancelled or passive).
  ~CProgressAggregator() override;

  bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) override;
  // Completes the current step; returns the continue flag.
  virtual bool NextStep(DWORD dwMessageId, ...);
  // NextStep count times, stopping at the first false.
  virtual bool NextSteps(DWORD dwCount, DWORD dwMessageId, ...);

  LONG GetCurrentStep() const { return m_nCurrentStep; }

 protected:
  bool SetMessageV(DWORD dwMessageId, va_list args) override;
  bool NextStepV(DWORD dwMessageId, va_list args);
  double OverallPercent(double dStepPercent) const;

  LONG m_nCurrentStep = 0;
  DWORD m_dwStepCount;
  IProgress* m_pParent;
  std::vector<double> m_StepWeights;
};

}  // namespace ZuUtils
