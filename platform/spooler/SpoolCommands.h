#pragma once
// What tools/zu-spool does, on the spooler of the current root. Each returns the Win32 error (ERROR_SUCCESS on
// success) and, on failure, a message for people in `message`; listings go to `out` (UTF-8, one line per item).
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/spooler/SpoolStore.h"

namespace zu::spool {

struct PrinterOptions {
  std::u16string driver;
  std::u16string port;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = 0;
  Restriction restriction = Restriction::None;
};

// Adds the driver and the port (without monitor) first when they do not exist yet.
ZU_API DWORD AddPrinterCommand(std::u16string_view name, const PrinterOptions& options, std::string& message);
ZU_API DWORD RemovePrinterCommand(std::u16string_view name, std::string& message);
ZU_API DWORD AddDriverCommand(const DriverRecord& driver, std::string& message);
ZU_API DWORD RemoveDriverCommand(std::u16string_view name, std::string& message);
ZU_API DWORD AddPortCommand(std::u16string_view name, std::u16string_view monitor, std::u16string_view description,
                            std::string& message);
ZU_API DWORD RemovePortCommand(std::u16string_view name, std::string& message);
ZU_API DWORD AddMonitorCommand(std::u16string_view name, std::u16string_view dll, std::string& message);
ZU_API DWORD RemoveMonitorCommand(std::u16string_view name, std::string& message);
ZU_API DWORD SetXcvCommand(std::u16string_view monitor, std::u16string_view command, DWORD status,
                           const std::vector<BYTE>& output, std::string& message);
ZU_API DWORD RestrictCommand(std::u16string_view printer, Restriction restriction, std::string& message);

// `type` and `data` as zu-reg takes them (RegText.h: ParseTypeName, DataFromArguments); `noTerminator` stores a
// REG_SZ or REG_EXPAND_SZ without its terminating zero.
ZU_API DWORD SetDataCommand(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                            std::string_view type, const std::vector<std::string>& data, bool noTerminator,
                            std::string& message);
// The data as zu-reg prints it (PlainData).
ZU_API DWORD GetDataCommand(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                            std::string& out, std::string& message);

ZU_API DWORD ListPrintersCommand(std::string& out, std::string& message);
ZU_API DWORD ListPortsCommand(std::string& out, std::string& message);
ZU_API DWORD ListMonitorsCommand(std::string& out, std::string& message);
ZU_API DWORD ListDriversCommand(std::string& out, std::string& message);
// The printer's line, then one line per job.
ZU_API DWORD ShowQueueCommand(std::u16string_view printer, std::string& out, std::string& message);
ZU_API DWORD ListJobsCommand(std::u16string_view printer, std::string& out, std::string& message);
// Spools a file as one job of one page, as an application printing RAW data would; `out` gets the job identifier.
ZU_API DWORD PrintFileCommand(std::u16string_view printer, const std::string& file, std::u16string_view document,
                              std::string& out, std::string& message);
// JOB_CONTROL_* on one job, PRINTER_CONTROL_* on a printer.
ZU_API DWORD JobControlCommand(std::u16string_view printer, DWORD jobId, DWORD command, std::string& message);
ZU_API DWORD PrinterControlCommand(std::u16string_view printer, DWORD command, std::string& message);
ZU_API DWORD SetDefaultCommand(std::u16string_view printer, std::string& message);
ZU_API DWORD GetDefaultCommand(std::string& out, std::string& message);

// "paused spooling …" for JOB_STATUS_* bits, "paused" … for PRINTER_STATUS_* bits ("ready" for none).
ZU_API std::string JobStatusText(DWORD status);
ZU_API std::string PrinterStatusText(DWORD status);
// A short text of the error numbers the spooler gives.
ZU_API std::string SpoolErrorText(DWORD error);
// What is wrong with the spooler without stopping a command (a damaged server record), or empty.
ZU_API std::string SpoolerWarnings();

}  // namespace zu::spool
