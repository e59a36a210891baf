// A user-interface library that exports CreateUIInstance but no DestroyUIInstance.
#include "foundation/businesslogic/UISide.h"

extern "C" __attribute__((visibility("default"))) ZuBusinessLogic::IUISide* CreateUIInstance(
    ZuBusinessLogic::IEXESide* /*pEXESide*/) {
  return nullptr;
}
