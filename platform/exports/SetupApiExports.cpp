// What "SetupAPI.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/setupapi/SetupApi.h"

namespace zu::module {

// An entry here means that the name resolves, not that the function does its work.
// SetupDiRemoveDevice, for one, is found through this table, yet calling it returns FALSE with
// last error 120, so a caller that probes with GetProcAddress still has to check the result of the
// call.
const ExportTable& SetupApiExports() {
  static const Export entries[] = {
      // Device information sets, interfaces, installation, keys, driver lists.
      ZU_EXPORT(SetupDiBuildDriverInfoList),
      ZU_EXPORT(SetupDiCallClassInstaller),
      ZU_EXPORT(SetupDiCreateDevRegKeyW),
      ZU_EXPORT(SetupDiCreateDeviceInfoList),
      ZU_EXPORT(SetupDiCreateDeviceInfoW),
      ZU_EXPORT(SetupDiDestroyDeviceInfoList),
      ZU_EXPORT(SetupDiDestroyDriverInfoList),
      ZU_EXPORT(SetupDiEnumDeviceInfo),
      ZU_EXPORT(SetupDiEnumDeviceInterfaces),
      ZU_EXPORT(SetupDiGetClassDevsW),
      ZU_EXPORT(SetupDiGetDeviceInstallParamsW),
      ZU_EXPORT(SetupDiGetDeviceInterfaceDetailW),
      ZU_EXPORT(SetupDiGetDeviceRegistryPropertyW),
      ZU_EXPORT(SetupDiGetDriverInfoDetailW),
      ZU_EXPORT(SetupDiGetSelectedDriverW),
      ZU_EXPORT(SetupDiOpenClassRegKey),
      ZU_EXPORT(SetupDiOpenDevRegKey),
      ZU_EXPORT(SetupDiOpenDeviceInfoW),
      ZU_EXPORT(SetupDiRemoveDevice),
      ZU_EXPORT(SetupDiSetClassInstallParamsW),
      ZU_EXPORT(SetupDiSetDeviceInstallParamsW),
      // INF files.
      ZU_EXPORT(SetupCloseInfFile),
      ZU_EXPORT(SetupFindFirstLineW),
      ZU_EXPORT(SetupGetLineTextW),
      ZU_EXPORT(SetupOpenInfFileW),
      // The configuration manager's wait, which SetupAPI exports.
      ZU_EXPORT(CMP_WaitNoPendingInstallEvents),
  };
  // The count comes from the array itself, so a line added or removed above needs no second edit.
  // This works because entries is an array here; through a pointer the division would give a wrong
  // count.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
