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
// the text form of SpoolText.h, kept by the layer's file store (platform/base/FileStore.h): each is written whole
// to "<file>.tmp" and renamed over the old one while the exclusive lock is held, so a reader never sees half a
// record and a writer that dies leaves the old one. Printer data is not here: it lives in the registry as on Windows,
// HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer name>\<key>.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileStore.h"
#include "platform/base/WinTypes.h"

namespace zu::spool {

// No record comes near this; a larger file is damaged and is not read.
constexpr size_t kMaxRecordSize = 4 * 1024 * 1024;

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
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  DWORD Error() const { return m_error; }

 private:
  store::Lock m_lock;
  DWORD m_error = 0;
};

std::string SpoolDir();
std::string PrinterDir(std::u16string_view printer);
std::string SpoolFilePath(std::u16string_view printer, DWORD jobId);

// Loads return ERROR_SUCCESS, the error named for a missing record, or ERROR_FILE_CORRUPT for a record that is
// there but damaged (it does not parse, holds another name, or is larger than kMaxRecordSize). A damaged record is
// never taken for a missing one: nothing is replaced or deleted on its account. Lists fail with
// ERROR_FILE_CORRUPT when one of their records is damaged.
DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out);  // ERROR_INVALID_PRINTER_NAME
DWORD SavePrinter(const PrinterRecord& printer);
DWORD DeletePrinterFiles(std::u16string_view name);
DWORD LoadPrinters(std::vector<PrinterRecord>& out);  // in name order, without regard to case

DWORD LoadJob(std::u16string_view printer, DWORD id, JobRecord& out);  // ERROR_INVALID_PARAMETER
// The queue position of a new job of the printer: after every job it holds (identifiers may wrap or restart).
std::uint64_t NextJobOrder(std::u16string_view printer);
// The job records of the printer, damaged ones included.
size_t JobCount(std::u16string_view printer);
DWORD SaveJob(const JobRecord& job);
DWORD DeleteJobFiles(std::u16string_view printer, DWORD id);
DWORD LoadJobs(std::u16string_view printer, std::vector<JobRecord>& out);  // in queue order

DWORD LoadPort(std::u16string_view name, PortRecord& out);  // ERROR_UNKNOWN_PORT
DWORD SavePort(const PortRecord& port);
DWORD DeletePortFile(std::u16string_view name);
DWORD LoadPorts(std::vector<PortRecord>& out);

DWORD LoadMonitor(std::u16string_view name, MonitorRecord& out);  // ERROR_UNKNOWN_PRINT_MONITOR
DWORD SaveMonitor(const MonitorRecord& monitor);
DWORD DeleteMonitorFile(std::u16string_view name);
DWORD LoadMonitors(std::vector<MonitorRecord>& out);

DWORD LoadDriver(std::u16string_view name, DriverRecord& out);  // ERROR_UNKNOWN_PRINTER_DRIVER
DWORD SaveDriver(const DriverRecord& driver);
DWORD DeleteDriverFile(std::u16string_view name);
DWORD LoadDrivers(std::vector<DriverRecord>& out);

// The defaults when there is none yet; ERROR_FILE_CORRUPT (and the defaults) when it is damaged.
DWORD LoadServer(ServerRecord& out);
// The identifier of a new job: never one that a file of a job of any printer holds. The counter of the server
// record moves on; without a record it is rebuilt from the jobs present, and a damaged record is left as it is
// (the counter is rebuilt on every call until the record is replaced).
DWORD NewJobId(DWORD& id);
DWORD SaveServer(const ServerRecord& server);

}  // namespace zu::spool
