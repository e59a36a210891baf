#pragma once
// A progress sink for operations that need one where nobody watches: every report is ignored and answered with
// "go on".
#include "foundation/utils/Progress.h"

namespace ZuUtils {

class CNullProgress : public CProgress {
 public:
  ~CNullProgress() override = default;
  bool OnProgress(double, DWORD, va_list) override { return true; }
};

}  // namespace ZuUtils
