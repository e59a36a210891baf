// What "Shlwapi.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/shell/FileStream.h"

namespace zu::module {

const ExportTable& ShlwapiExports() {
  static const Export entries[] = {
      // Streams.
      ZU_EXPORT(SHCreateStreamOnFileEx),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
