// What "CfgMgr32.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/setupapi/CfgMgr.h"

namespace zu::module {

// Reached through the "cfgmgr32.dll" row of kModules. The reference stays valid for the life of
// the program, since table and entries are both static; callers must not free it.
const ExportTable& CfgMgr32Exports() {
  static const Export entries[] = {
      ZU_EXPORT(CMP_WaitNoPendingInstallEvents),
      ZU_EXPORT(CM_Disable_DevNode),
      ZU_EXPORT(CM_Get_DevNode_Registry_PropertyW),
      ZU_EXPORT(CM_Get_DevNode_Status),
      ZU_EXPORT(CM_Get_Device_IDW),
      ZU_EXPORT(CM_Locate_DevNodeW),
      ZU_EXPORT(CM_Set_DevNode_Registry_PropertyW),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
