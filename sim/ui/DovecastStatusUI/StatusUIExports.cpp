// The exports of the status monitor's scripted user interface.
#include "sim/ui/DovecastStatusUI/StatusUISide.h"

#define ZU_UI_EXPORT extern "C" __attribute__((visibility("default")))

// An exception from loading the script or building the side ends here as null, so none crosses the
// C interface.
ZU_UI_EXPORT ZuBusinessLogic::IUISide* CreateUIInstance(ZuBusinessLogic::IEXESide* pEXESide) {
  try {
    std::string logPath;
    zu::sim::ui::Script script = zu::sim::ui::LoadModuleScript(logPath);
    return new zu::sim::ui::StatusUISide(pEXESide, std::move(script), logPath);
  } catch (...) {
    return nullptr;
  }
}

// Null is accepted, as deleting a null pointer does nothing.
ZU_UI_EXPORT void DestroyUIInstance(ZuBusinessLogic::IUISide* pUISide) { delete pUISide; }
