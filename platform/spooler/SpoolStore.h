#pragma once
// Internal: the spooler's state, shared by every process of one root, in files below $ZU_ROOT/spooler/:
//
//   lock                         flock: shared while a call reads, exclusive while it changes anything
//   server                       the default printer and the next job identifier
//   printers/<name>/printer      a printer (name, driver, port, attributes, DEVMODE …)
//   printers/<name>/jobs/<id>    a job of that printer; <id>.spl beside it holds the data WritePrinter gave
//   printers/<name>/changes      change counters of the printer (see Notify.h)
//   ports/<name>, monitors/<name>, drivers/<name>
//   changes                      change counters of the whole spooler
//
// <name> is FileNameOf (SpoolText.h): every name, however strange, stays one plain file name. Record files are
// the text form of SpoolText.h; each is written whole to "<file>.tmp" and renamed over the old one while the
// exclusive lock is held, so a reader never sees half a record and a writer that dies leaves the old one. A record
// that cannot be parsed counts as missing. Printer data is not here: it lives in the registry as on Windows,
// HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer name>\<key>.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::spool {

// Stand-in for a printer's security: what the current user may not do.
enum class Restriction : DWORD {
  None = 0,
  // Administrative opens (PRINTER_ACCESS_ADMINISTER) are refused with ERROR_ACCESS_DENIED.
  Admin = 1,
  // As Admin, and reading printer data is refused with ERROR_ACCESS_DENIED.
  Data = 2,
};

struct PrinterRecord {
  std::u16string name;
  std::u16string shareName;
  std::u16string port;
  std::u16string driver;
  std::u16string comment;
  std::u16string location;
  std::u16string sepFile;
  std::u16string printProcessor = u"winprint";
  std::u16string datatype = u"RAW";
  std::u16string parameters;
  DWORD attributes = 0;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;  // PRINTER_STATUS_* kept by the spooler (paused …)
  std::vector<BYTE> devMode;  // the printer's default DEVMODE, private part included
  Restriction restriction = Restriction::None;
};

struct JobRecord {
  DWORD id = 0;
  std::u16string printer;
  std::u16string machine;
  std::u16string user;
  std::u16string document;
  std::u16string notifyName;
  std::u16string datatype;
  std::u16string printProcessor;
  std::u16string parameters;
  std::u16string driver;
  std::u16string statusText;
  DWORD status = 0;  // JOB_STATUS_*
  DWORD priority = 1;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  std::uint64_t order = 0;  // queue order among the printer's jobs
  SYSTEMTIME submitted{};
  std::vector<BYTE> devMode;
};

struct PortRecord {
  std::u16string name;
  bool hasMonitor = false;
  std::u16string monitor;
  std::u16string description;
  DWORD type = 0x0001;  // PORT_TYPE_WRITE
};

// What a monitor answers to one XcvDataW command.
struct XcvAnswer {
  std::u16string command;
  DWORD status = 0;
  std::vector<BYTE> output;
};

struct MonitorRecord {
  std::u16string name;
  std::u16string environment;
  std::u16string dll;
  std::vector<XcvAnswer> answers;
};

struct DriverRecord {
  DWORD version = 3;
  std::u16string name;
  std::u16string environment;
  std::u16string driverPath;
  std::u16string dataFile;
  std::u16string configFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitor;
  std::u16string defaultDatatype;
  std::vector<std::u16string> previousNames;
  std::uint64_t date = 0;  // FILETIME as one number
  std::uint64_t driverVersion = 0;
  std::u16string manufacturer;
  std::u16string oemUrl;
  std::u16string hardwareId;
  std::u16string provider;
};

struct ServerRecord {
  std::u16string defaultPrinter;
  DWORD nextJobId = 1;
};

// Holds the spooler's lock for the life of the object. Take one per call, never nested in one thread (a second
// exclusive lock of the same process would wait for the first).
class SpoolLock {
 public:
  explicit SpoolLock(bool exclusive);
  ~SpoolLock();
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  DWORD Error() const { return m_error; }

 private:
  int m_fd = -1;
  DWORD m_error = 0;
};

ZU_API std::string SpoolDir();
ZU_API std::string PrinterDir(std::u16string_view printer);
ZU_API std::string SpoolFilePath(std::u16string_view printer, DWORD jobId);

// Loads return ERROR_SUCCESS, or the error named for a missing record.
ZU_API DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out);  // ERROR_INVALID_PRINTER_NAME
ZU_API DWORD SavePrinter(const PrinterRecord& printer);
ZU_API DWORD DeletePrinterFiles(std::u16string_view name);
ZU_API std::vector<PrinterRecord> LoadPrinters();  // in name order, without regard to case

ZU_API DWORD LoadJob(std::u16string_view printer, DWORD id, JobRecord& out);  // ERROR_INVALID_PARAMETER
ZU_API DWORD SaveJob(const JobRecord& job);
ZU_API DWORD DeleteJobFiles(std::u16string_view printer, DWORD id);
ZU_API std::vector<JobRecord> LoadJobs(std::u16string_view printer);  // in queue order

ZU_API DWORD LoadPort(std::u16string_view name, PortRecord& out);  // ERROR_UNKNOWN_PORT
ZU_API DWORD SavePort(const PortRecord& port);
ZU_API DWORD DeletePortFile(std::u16string_view name);
ZU_API std::vector<PortRecord> LoadPorts();

ZU_API DWORD LoadMonitor(std::u16string_view name, MonitorRecord& out);  // ERROR_UNKNOWN_PRINT_MONITOR
ZU_API DWORD SaveMonitor(const MonitorRecord& monitor);
ZU_API DWORD DeleteMonitorFile(std::u16string_view name);
ZU_API std::vector<MonitorRecord> LoadMonitors();

ZU_API DWORD LoadDriver(std::u16string_view name, DriverRecord& out);  // ERROR_UNKNOWN_PRINTER_DRIVER
ZU_API DWORD SaveDriver(const DriverRecord& driver);
ZU_API DWORD DeleteDriverFile(std::u16string_view name);
ZU_API std::vector<DriverRecord> LoadDrivers();

ZU_API ServerRecord LoadServer();  // defaults when there is none yet
ZU_API DWORD SaveServer(const ServerRecord& server);

}  // namespace zu::spool
