// What "winspool.drv" answers to GetProcAddress. The default-printer functions are imported by ordinal.
#include "platform/exports/Tables.h"
#include "platform/printasync/PrintAsync.h"
#include "platform/spooler/Spooler.h"

namespace zu::module {
// Two functions carry an ordinal beside their name, because callers ask for them with
// MAKEINTRESOURCEA(203) and MAKEINTRESOURCEA(204). The numbers are part of the contract with those
// callers: 203 reads the default printer and 204 sets it, and swapping them would send a call to a
// function with other parameters.
const ExportTable& WinspoolExports() {
  // The ordinal entries answer to their names as well. An ordinal that is not given here, such as
  // 205, is not found, and the remaining entries are reached by name.
  static const Export entries[] = {
      ZU_EXPORT_ORDINAL(GetDefaultPrinterW, 203),
      ZU_EXPORT_ORDINAL(SetDefaultPrinterW, 204),
      ZU_EXPORT(AddMonitorW),
      ZU_EXPORT(AddPrinterDriverW),
      ZU_EXPORT(AddPrinterW),
      ZU_EXPORT(ClosePrinter),
      ZU_EXPORT(DeleteMonitorW),
      ZU_EXPORT(DeletePrinter),
      ZU_EXPORT(DeletePrinterDriverExW),
      ZU_EXPORT(DocumentPropertiesW),
      ZU_EXPORT(EndDocPrinter),
      ZU_EXPORT(EndPagePrinter),
      ZU_EXPORT(EnumJobsW),
      ZU_EXPORT(EnumMonitorsW),
      ZU_EXPORT(EnumPortsW),
      ZU_EXPORT(EnumPrinterDriversW),
      ZU_EXPORT(EnumPrintersW),
      ZU_EXPORT(FindClosePrinterChangeNotification),
      ZU_EXPORT(FindFirstPrinterChangeNotification),
      ZU_EXPORT(FindNextPrinterChangeNotification),
      ZU_EXPORT(GetJobW),
      ZU_EXPORT(GetPrinterDataExW),
      ZU_EXPORT(GetPrinterDriverDirectoryW),
      ZU_EXPORT(GetPrinterDriverW),
      ZU_EXPORT(GetPrinterW),
      ZU_EXPORT(OpenPrinterW),
      ZU_EXPORT(SetJobW),
      ZU_EXPORT(SetPrinterDataExW),
      ZU_EXPORT(SetPrinterW),
      ZU_EXPORT(StartDocPrinterW),
      ZU_EXPORT(StartPagePrinter),
      ZU_EXPORT(WritePrinter),
      ZU_EXPORT(XcvDataW),
      ZU_EXPORT(RegisterForPrintAsyncNotifications),
      ZU_EXPORT(UnRegisterForPrintAsyncNotifications),
  };

  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
