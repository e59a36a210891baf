#pragma once
// What the stand-in spooler offers beyond the Windows calls: set-up that Windows does through installers and port
// monitors (ports, scripted monitor answers, a printer's restriction), the print side of a job (what the print
// processor and the port monitor do once a job is spooled), and the hook for the plug-in's private DEVMODE part.
// Used by tools/zu-spool, by tests and by the simulators. Each returns a Win32 error (ERROR_SUCCESS on success)
// and leaves the last error alone.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/spooler/SpoolStore.h"

namespace zu::spool {

// Ports. A port without monitor (`monitor` empty) is listed with a null monitor name. Port names are compared
// without regard to case. ERROR_ALREADY_EXISTS, ERROR_UNKNOWN_PRINT_MONITOR (the monitor must exist),
// ERROR_INVALID_PARAMETER (empty or over 259 characters).
ZU_API DWORD AddPort(std::u16string_view name, std::u16string_view monitor, std::u16string_view description = u"");
// ERROR_UNKNOWN_PORT; ERROR_BUSY while a printer prints to it.
ZU_API DWORD DeletePort(std::u16string_view name);

// What the monitor answers to XcvDataW `command` (exact, case-sensitive): the status and, when the caller's
// buffer holds them, the output bytes. Replaces an earlier answer to the same command. ERROR_UNKNOWN_PRINT_MONITOR.
ZU_API DWORD SetXcvAnswer(std::u16string_view monitor, std::u16string_view command, DWORD status,
                          const std::vector<BYTE>& output);
ZU_API DWORD ClearXcvAnswer(std::u16string_view monitor, std::u16string_view command);

// Without a scripted answer a monitor acts on "AddPort" (a port of its own; status ERROR_ALREADY_EXISTS when the
// port exists), "ConfigPort" (ERROR_UNKNOWN_PORT unless the port is its own) and "DeletePort" (ERROR_BUSY while a
// printer uses the port), the port name taken from the input: the whole input as text for the local monitor,
// the first field of 64 characters (PORT_DATA_1, DELETE_PORT_DATA_1) for any other; a name without its terminator
// there gives ERROR_INVALID_PARAMETER.
constexpr const char16_t* kLocalPortMonitor = u"Local Port";

// Every XcvDataW call of the root, oldest first: "XcvPort <port>" or "XcvMonitor <monitor>", the command and the
// input bytes.
struct XcvCall {
  std::u16string target;
  std::u16string command;
  std::vector<BYTE> input;
};
ZU_API DWORD ReadXcvLog(std::vector<XcvCall>& calls);
ZU_API DWORD ClearXcvLog();

ZU_API DWORD SetRestriction(std::u16string_view printer, Restriction restriction);

// The print side. TakeNextJob: the first job of the queue that is neither paused, spooling, being deleted nor
// already printing or printed, while the printer is not paused; it becomes JOB_STATUS_PRINTING. ERROR_NO_MORE_ITEMS
// when there is none (or the printer is paused).
ZU_API DWORD TakeNextJob(std::u16string_view printer, DWORD& jobId);
// The job has left the printer: a job being deleted goes now; otherwise it is JOB_STATUS_PRINTED and goes unless
// the printer keeps printed jobs (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS). `pagesPrinted` becomes its printed count.
ZU_API DWORD FinishJob(std::u16string_view printer, DWORD jobId, DWORD pagesPrinted);
// The data WritePrinter gave the job, whole.
ZU_API DWORD ReadSpoolData(std::u16string_view printer, DWORD jobId, std::vector<BYTE>& data);
// The same data as a file opened for reading (the caller closes fd), so that a player reads it a piece at a time;
// the file stays readable through fd when the job goes.
ZU_API DWORD OpenSpoolData(std::u16string_view printer, DWORD jobId, int& fd);

// The private part of the DEVMODE that DocumentPropertiesW and new printers use (dmDriverExtra bytes), made by the
// driver's user-interface plug-in. Per process; an empty function (the default) means no private part.
using PrivateDevModeHook = std::function<std::vector<BYTE>(std::u16string_view printer, std::u16string_view driver)>;
ZU_API void SetPrivateDevModeHook(PrivateDevModeHook hook);
ZU_API std::vector<BYTE> PrivateDevModePart(std::u16string_view printer, std::u16string_view driver);

// A printer's data as the administrator sees it (no restriction applies). ERROR_INVALID_PRINTER_NAME for a
// printer that does not exist, ERROR_FILE_NOT_FOUND for a missing value, ERROR_INVALID_PARAMETER for an empty key.
ZU_API DWORD SetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                            DWORD type, const std::vector<BYTE>& data);
ZU_API DWORD GetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                            DWORD& type, std::vector<BYTE>& data);

// The registry key of a printer's data, below HKEY_LOCAL_MACHINE.
ZU_API std::u16string PrinterDataKey(std::u16string_view printer);

}  // namespace zu::spool
