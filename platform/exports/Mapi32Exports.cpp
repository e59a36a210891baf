// What "mapi32.dll" answers to GetProcAddress: the stand-in's Extended MAPI functions.
#include "platform/exports/Tables.h"
#include "platform/mapi/Mapi.h"

namespace zu::module {

const ExportTable& Mapi32Exports() {
  static const Export entries[] = {
      ZU_EXPORT(MAPIFreeBuffer),
      ZU_EXPORT(MAPIInitialize),
      ZU_EXPORT(MAPILogonEx),
      ZU_EXPORT(MAPIUninitialize),
  };
  static const ExportTable table = {entries, sizeof entries / sizeof entries[0]};
  return table;
}

}  // namespace zu::module
