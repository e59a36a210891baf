// What "Wininet.dll" answers to GetProcAddress.
#include "platform/module/ExportTable.h"
#include "platform/wininet/WinInet.h"

namespace zu::module {

const ExportTable& WininetExports() {
  static const Export entries[] = {
      // Handles.
      ZU_EXPORT(InternetCloseHandle),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
