// What "Secur32.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/user/UserName.h"

namespace zu::module {

const ExportTable& Secur32Exports() {
  static const Export entries[] = {
      // Accounts.
      ZU_EXPORT(GetUserNameExW),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
