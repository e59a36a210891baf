// What "Rpcrt4.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/rpc/Rpc.h"

namespace zu::module {

// The array and the table are both function-local statics, so the returned reference and the
// entries pointer inside it stay valid after the call.
const ExportTable& Rpcrt4Exports() {
  static const Export entries[] = {
      ZU_EXPORT(RpcStringFreeA),
      ZU_EXPORT(UuidCreate),
      ZU_EXPORT(UuidToStringA),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
