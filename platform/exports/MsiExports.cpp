// What "Msi.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/msi/Msi.h"

namespace zu::module {

const ExportTable& MsiExports() {
  static const Export entries[] = {
      // Installer packages and their properties.
      ZU_EXPORT(MsiCloseHandle),
      ZU_EXPORT(MsiGetProductPropertyW),
      ZU_EXPORT(MsiOpenPackageW),
      ZU_EXPORT(MsiSetInternalUI),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
