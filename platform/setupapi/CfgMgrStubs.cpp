// The configuration manager before the device tree's stand-in exists.
#include "platform/base/NotBuilt.h"
#include "platform/setupapi/CfgMgr.h"

using zu::trace::Channel;

CONFIGRET CM_Locate_DevNodeW(PDEVINST, DEVINSTID_W, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}
CONFIGRET CM_Get_DevNode_Status(PULONG, PULONG, DEVINST, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}
CONFIGRET CM_Get_Device_IDW(DEVINST, PWSTR, ULONG, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}
CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}
CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST, ULONG, PCVOID, ULONG, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}
CONFIGRET CM_Disable_DevNode(DEVINST, ULONG) {
  return zu::NotBuilt(Channel::SetupApi, __func__, CR_CALL_NOT_IMPLEMENTED);
}

DWORD CMP_WaitNoPendingInstallEvents(DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, WAIT_FAILED);
}
