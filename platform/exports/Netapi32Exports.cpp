// What "Netapi32.dll" answers to GetProcAddress: the workstation query.
#include "platform/exports/Tables.h"
#include "platform/net/NetApi.h"

namespace zu::module {

const ExportTable& Netapi32Exports() {
  static const Export entries[] = {
      ZU_EXPORT(NetApiBufferFree),
      ZU_EXPORT(NetWkstaGetInfo),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
