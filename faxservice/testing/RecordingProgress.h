#pragma once
// A progress that records every percent reported to it and asks to stop once a given percent is reached.
#include <cstdarg>
#include <vector>

#include "foundation/utils/Progress.h"

namespace ZuDeviceModel::testing {

class CRecordingProgress : public ZuUtils::CProgress {
 public:
  explicit CRecordingProgress(double stopAt = 1000) : m_stopAt(stopAt) {}
  bool OnProgress(double dPercent, DWORD, va_list) override {
    percents.push_back(dPercent);
    return m_bContinue = dPercent < m_stopAt;
  }
  std::vector<double> percents;

 private:
  double m_stopAt;
};

}  // namespace ZuDeviceModel::testing
