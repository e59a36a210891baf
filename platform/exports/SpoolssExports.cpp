// What "spoolss.dll" answers to GetProcAddress: the router's side of the print asynchronous notifications.
#include "platform/exports/Tables.h"
#include "platform/printasync/PrintAsync.h"

namespace zu::module {

const ExportTable& SpoolssExports() {
  static const Export entries[] = {
      ZU_EXPORT(RouterCreatePrintAsyncNotificationChannel),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
