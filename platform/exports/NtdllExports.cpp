// What "ntdll.dll" answers to GetProcAddress: the version query, which the system prefers to GetVersionExW.
#include "platform/exports/Tables.h"
#include "platform/kernel/OsVersion.h"

namespace zu::module {

const ExportTable& NtdllExports() {
  static const Export entries[] = {
      ZU_EXPORT(RtlGetVersion),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
