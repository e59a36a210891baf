// The exports of a scripted user-interface library.
#include "sim/ui/ScriptedUISide.h"

#define ZU_UI_EXPORT extern "C" __attribute__((visibility("default")))

// A library that cannot build its side answers null: the EXE side then works without a user interface.
ZU_UI_EXPORT ZuBusinessLogic::IUISide* CreateUIInstance(ZuBusinessLogic::IEXESide* pEXESide) {
  try {
    return zu::sim::ui::CreateScriptedUISide(pEXESide).release();
  } catch (...) {
    return nullptr;
  }
}

ZU_UI_EXPORT void DestroyUIInstance(ZuBusinessLogic::IUISide* pUISide) { delete pUISide; }
