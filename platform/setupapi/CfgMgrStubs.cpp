// The configuration manager's entries the device tree does not answer yet: each fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/setupapi/CfgMgr.h"

using zu::trace::Channel;

CONFIGRET CM_Disable_DevNode(DEVINST, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}

DWORD CMP_WaitNoPendingInstallEvents(DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, WAIT_FAILED);
}
