// The configuration manager before the device tree's stand-in exists.
#include "platform/setupapi/CfgMgr.h"

namespace {

CONFIGRET NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return CR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

CONFIGRET CM_Locate_DevNodeW(PDEVINST, DEVINSTID_W, ULONG) {
  return NotBuilt();
}
CONFIGRET CM_Get_DevNode_Status(PULONG, PULONG, DEVINST, ULONG) {
  return NotBuilt();
}
CONFIGRET CM_Get_Device_IDW(DEVINST, PWSTR, ULONG, ULONG) {
  return NotBuilt();
}
CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG) {
  return NotBuilt();
}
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
