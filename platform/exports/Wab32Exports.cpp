// What "wab32.dll" answers to GetProcAddress: the Windows Address Book's entry.
#include "platform/exports/Tables.h"
#include "platform/wab/Wab.h"

namespace zu::module {

const ExportTable& Wab32Exports() {
  static const Export entries[] = {
      ZU_EXPORT(WABOpen),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
