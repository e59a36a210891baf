#pragma once
// Internal: what a handle from OpenPrinterW or AddPrinterW stands for. Printer handles are not kernel handles:
// they live in a table of their own, as on Windows, and only ClosePrinter ends them.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/spooler/SpoolStore.h"

namespace zu::spool {

struct PrinterHandle {
  enum class Kind { Server, Printer, XcvPort, XcvMonitor };
  Kind kind = Kind::Printer;
  // The printer's, port's or monitor's name as the spooler keeps it.
  std::u16string name;
  // Of an Xcv handle: the monitor that answers.
  std::u16string monitor;
  DWORD access = 0;  // the rights granted (PRINTER_ACCESS_* / SERVER_ACCESS_*)
  bool hasDevMode = false;
  std::vector<BYTE> devMode;
  std::u16string datatype;
  // The document StartDocPrinterW began on this handle (0: none) and whether a page is open.
  DWORD jobId = 0;
  bool inPage = false;
};

HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle);
std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle);
std::shared_ptr<PrinterHandle> RemovePrinterHandle(HANDLE handle);

// The printer behind a printer handle, read under a lock the caller holds: ERROR_INVALID_HANDLE for another kind
// of handle, ERROR_PRINTER_NOT_FOUND when the printer was deleted (or renamed) since the handle was opened.
DWORD PrinterOf(const PrinterHandle& handle, PrinterRecord& out);
// A data type the spooler knows ("RAW", "NT EMF 1.008" …), without regard to case.
bool KnownDatatype(std::u16string_view type);
// A driver or monitor environment: null or empty is this machine's ("Windows x64"); "Windows x64" and
// "Windows NT x86" are known; any other gives ERROR_INVALID_ENVIRONMENT.
DWORD CheckEnvironment(const WCHAR* environment, std::u16string& out);
inline bool CanAdminister(const PrinterHandle& handle) {
  return (handle.access & 0x00000004) != 0;  // PRINTER_ACCESS_ADMINISTER
}

// Sets the last error and returns the Windows failure value of the call.
template <class T>
T Fail(DWORD error, T failure) {
  SetLastError(error);
  return failure;
}
inline BOOL FailBool(DWORD error) {
  return Fail<BOOL>(error, FALSE);
}

}  // namespace zu::spool
