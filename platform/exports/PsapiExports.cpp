// What "Psapi.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/module/PsApi.h"

namespace zu::module {
const ExportTable& PsapiExports() {
  // Not in alphabetical order: GetModuleFileNameExW precedes GetModuleBaseNameW, so a lookup has
  // to compare names without relying on their order.
  static const Export entries[] = {
      ZU_EXPORT(EnumProcesses),
      ZU_EXPORT(EnumProcessModules),
      ZU_EXPORT(GetModuleFileNameExW),
      ZU_EXPORT(GetModuleBaseNameW),
  };

  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
