// What "Version.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/file/Version.h"

namespace zu::module {

const ExportTable& VersionExports() {
  static const Export entries[] = {
      // Version information.
      ZU_EXPORT(GetFileVersionInfoSizeW),
      ZU_EXPORT(GetFileVersionInfoW),
      ZU_EXPORT(VerQueryValueW),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
