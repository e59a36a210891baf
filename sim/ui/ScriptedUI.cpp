// The exports of a scripted user-interface library.
#include "platform/base/Export.h"
#include "sim/ui/ScriptedUISide.h"

// A library that cannot build its side answers null: the EXE side then works without a user interface.
ZU_ENTRY ZuBusinessLogic::IUISide* CreateUIInstance(ZuBusinessLogic::IEXESide* pEXESide) {
  try {
    return zu::sim::ui::CreateScriptedUISide(pEXESide).release();
  } catch (...) {
    return nullptr;
  }
}

ZU_ENTRY void DestroyUIInstance(ZuBusinessLogic::IUISide* pUISide) {
  delete pUISide;
}
