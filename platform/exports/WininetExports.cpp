// What "Wininet.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/wininet/WinInet.h"

namespace zu::module {

// The A and W forms are separate entries. HttpQueryInfo is listed in both, InternetReadFileEx in
// its A form alone, so a lookup of InternetReadFileExW finds nothing in this table.
const ExportTable& WininetExports() {
  static const Export entries[] = {
      ZU_EXPORT(HttpAddRequestHeadersW), ZU_EXPORT(HttpOpenRequestW),    ZU_EXPORT(HttpQueryInfoA),
      ZU_EXPORT(HttpQueryInfoW),         ZU_EXPORT(HttpSendRequestW),    ZU_EXPORT(InternetCloseHandle),
      ZU_EXPORT(InternetConnectW),       ZU_EXPORT(InternetErrorDlg),    ZU_EXPORT(InternetOpenW),
      ZU_EXPORT(InternetQueryOptionW),   ZU_EXPORT(InternetReadFile),    ZU_EXPORT(InternetReadFileExA),
      ZU_EXPORT(InternetSetOptionW),
  };
  // sizeof binds tighter than the division, so this is the same element count without the
  // parentheses.
  static const ExportTable table = {entries, sizeof entries / sizeof entries[0]};
  return table;
}

}  // namespace zu::module
