// The configuration manager before the device tree's stand-in exists.
#include "platform/setupapi/CfgMgr.h"

namespace {

CONFIGRET NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return CR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST, ULONG, PCVOID, ULONG, ULONG) {
  return NotBuilt();
}
CONFIGRET CM_Disable_DevNode(DEVINST, ULONG) {
  return NotBuilt();
}

DWORD CMP_WaitNoPendingInstallEvents(DWORD) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return WAIT_FAILED;
}
