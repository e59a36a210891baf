// A user-interface library that exports CreateUIInstance but no DestroyUIInstance.
#include "foundation/businesslogic/UISide.h"
#include "platform/base/Export.h"

ZU_ENTRY ZuBusinessLogic::IUISide* CreateUIInstance(ZuBusinessLogic::IEXESide* /*pEXESide*/) {
  return nullptr;
}
