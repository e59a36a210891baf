#pragma once
// The step loop of installations and removals: one progress step per installer or uninstaller.
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/utils/ProgressAggregator.h"

namespace ZuDeviceManager {

// Runs each step with an aggregator of as many steps: a restart request counts as success and is remembered in
// bRestart; the first failure, or a cancel after a step, ends the run and is returned.
template <class Step, class Run>
HRESULT RunSteps(ZuUtils::IProgress* pProgress, const std::vector<Step>& steps, Run run, bool& bRestart) {
  ZuUtils::CProgressAggregator progress(pProgress, static_cast<DWORD>(steps.size()));
  for (const Step& step : steps) {
    HRESULT hr = run(step, &progress);
    if (hr == ZU_E_DM_RESTART_REQUIRED) {
      bRestart = true;
      hr = S_OK;
    }
    if (FAILED(hr)) return hr;
    if (!progress.NextStep(0)) return ZU_E_DM_CANCELLED;
  }
  return S_OK;
}

}  // namespace ZuDeviceManager
