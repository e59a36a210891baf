/*
 * Keeps the spooler's printers, jobs, ports, monitors, drivers and server settings as text records
 * in files, and hands out job identifiers. A save turns a struct into a RecordText through its
 * ToText overload and WriteRecord replaces the file. A load goes through ReadRecord, then
 * FromText, then a check that the content belongs to the file it came from. The functions here
 * share no memory, only the folder tree, and none takes the lock itself: the caller holds a
 * SpoolLock over the whole load, change and save.
 */
#include "platform/spooler/SpoolStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <type_traits>

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/spooler/SpoolText.h"

namespace zu::spool {
namespace {

// Maps an errno value to the Win32 error the spooler reports. Codes not listed become
// ERROR_WRITE_FAULT, so the result is never ERROR_SUCCESS; call it only once a failure is known.
DWORD ErrorOf(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_WRITE_FAULT;
  }
}

DWORD MakeFolders(const std::string& folder) {
  if (int err = store::MakeFolders(folder)) return ErrorOf(err);
  return ERROR_SUCCESS;
}

// The outcome of reading one record file. Missing is kept apart so that LoadFile can answer with
// an error of the caller's choice and the list loaders can skip the file, while Damaged ends a
// load or listing with ERROR_FILE_CORRUPT.
enum class Read { Ok, Missing, Damaged };

// A record that is there but cannot be read, is larger than any record, or does not parse is damaged, never
// missing: nothing may be replaced or deleted as if it were not there.
Read ReadRecord(const std::string& path, const char* kind, RecordText& out) {
  std::string data;
  int err = store::ReadFile(path, data, kMaxRecordSize);
  // ENOTDIR means that a parent in the path is not a folder, so no record can exist there either.
  // Any other error leaves open whether a record exists and counts as damage.
  if (err == ENOENT || err == ENOTDIR) return Read::Missing;
  if (err || !RecordText::Parse(data, kind, out)) return Read::Damaged;
  return Read::Ok;
}

// The spooler's lock is held by every writer.
DWORD WriteRecord(const std::string& path, const char* kind, const RecordText& record) {
  // The parent folder is the path up to its last slash: ".../ports/LPT1%3A" needs ".../ports".
  // Making it here lets the first record of a kind be saved without any setup.
  if (DWORD e = MakeFolders(path.substr(0, path.rfind('/')))) return e;
  if (int err = store::ReplaceFile(path, record.Serialize(kind))) return ErrorOf(err);
  return ERROR_SUCCESS;
}

// Returns the sorted names of the records in a folder. A folder that cannot be opened gives an
// empty list, so a spooler without a "ports" folder simply has no ports.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    // Skipping names with a dot loses no record: FileNameOf writes a dot as "%2E" and job records
    // are named by digits alone. What drops out is the likes of "12.spl" and "printer.tmp".
    if (n == "." || n == ".." || n.find('.') != std::string::npos) continue;  // temporaries, spool files
    names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Stores the structure as its raw bytes in hex, so the field depends on the memory layout of
// SYSTEMTIME; GetSystemTimeField must read the same layout back.
void PutSystemTime(RecordText& r, const SYSTEMTIME& t) {
  std::vector<BYTE> b(sizeof t);
  std::memcpy(b.data(), &t, sizeof t);
  r.PutBytes("Submitted", b);
}

void GetSystemTimeField(const RecordText& r, SYSTEMTIME& t) {
  std::vector<BYTE> b;
  // The size is checked before the copy: a shorter value would be read past its end and a longer
  // one would overrun t. On a mismatch t keeps the value it had.
  if (r.Bytes("Submitted", b) && b.size() == sizeof t) std::memcpy(&t, b.data(), sizeof t);
}

std::string Folder(const char* name) {
  return SpoolDir() + "/" + name;
}

std::string RecordPath(const char* folder, std::u16string_view name) {
  return Folder(folder) + "/" + FileNameOf(name);
}

std::string PrinterFile(std::u16string_view name) {
  return PrinterDir(name) + "/printer";
}

std::string JobFile(std::u16string_view printer, DWORD id) {
  return PrinterDir(printer) + "/jobs/" + std::to_string(id);
}

// Printers.
RecordText ToText(const PrinterRecord& p) {
  RecordText r;
  r.Put("Name", p.name);
  r.Put("ShareName", p.shareName);
  r.Put("Port", p.port);
  r.Put("Driver", p.driver);
  r.Put("Comment", p.comment);
  r.Put("Location", p.location);
  r.Put("SepFile", p.sepFile);
  r.Put("PrintProcessor", p.printProcessor);
  r.Put("Datatype", p.datatype);
  r.Put("Parameters", p.parameters);
  r.PutNumber("Attributes", p.attributes);
  r.PutNumber("Priority", p.priority);
  r.PutNumber("DefaultPriority", p.defaultPriority);
  r.PutNumber("StartTime", p.startTime);
  r.PutNumber("UntilTime", p.untilTime);
  r.PutNumber("Status", p.status);
  r.PutBytes("DevMode", p.devMode);
  r.PutNumber("Restriction", static_cast<DWORD>(p.restriction));
  return r;
}

// Only the name is required. The results of the other reads are ignored on purpose: a getter
// leaves its target alone when the key is absent or malformed, so the field keeps the default from
// PrinterRecord, such as "RAW" for the datatype.
bool FromText(const RecordText& r, PrinterRecord& p) {
  if (!r.Text("Name", p.name) || p.name.empty()) return false;
  r.Text("ShareName", p.shareName);
  r.Text("Port", p.port);
  r.Text("Driver", p.driver);
  r.Text("Comment", p.comment);
  r.Text("Location", p.location);
  r.Text("SepFile", p.sepFile);
  r.Text("PrintProcessor", p.printProcessor);
  r.Text("Datatype", p.datatype);
  r.Text("Parameters", p.parameters);
  r.Number32("Attributes", p.attributes);
  r.Number32("Priority", p.priority);
  r.Number32("DefaultPriority", p.defaultPriority);
  r.Number32("StartTime", p.startTime);
  r.Number32("UntilTime", p.untilTime);
  r.Number32("Status", p.status);
  r.Bytes("DevMode", p.devMode);
  DWORD restriction = 0;
  r.Number32("Restriction", restriction);
  // A number outside the enum, for example 7, becomes Data, the strictest setting, rather than an
  // enum value no code expects.
  p.restriction = restriction <= 2 ? static_cast<Restriction>(restriction) : Restriction::Data;
  return true;
}

// Jobs.
RecordText ToText(const JobRecord& j) {
  RecordText r;
  r.PutNumber("Id", j.id);
  r.Put("Printer", j.printer);
  r.Put("Machine", j.machine);
  r.Put("User", j.user);
  r.Put("Document", j.document);
  r.Put("NotifyName", j.notifyName);
  r.Put("Datatype", j.datatype);
  r.Put("PrintProcessor", j.printProcessor);
  r.Put("Parameters", j.parameters);
  r.Put("Driver", j.driver);
  r.Put("StatusText", j.statusText);
  r.PutNumber("Status", j.status);
  r.PutNumber("Priority", j.priority);
  r.PutNumber("TotalPages", j.totalPages);
  r.PutNumber("PagesPrinted", j.pagesPrinted);
  r.PutNumber("Order", j.order);
  PutSystemTime(r, j.submitted);
  r.PutBytes("DevMode", j.devMode);
  return r;
}

bool FromText(const RecordText& r, JobRecord& j) {
  // Zero is no valid identifier: JobIdOfFile uses it for "not a job file" and LoadJob refuses it,
  // so a record holding it counts as damaged.
  if (!r.Number32("Id", j.id) || j.id == 0) return false;
  r.Text("Printer", j.printer);
  r.Text("Machine", j.machine);
  r.Text("User", j.user);
  r.Text("Document", j.document);
  r.Text("NotifyName", j.notifyName);
  r.Text("Datatype", j.datatype);
  r.Text("PrintProcessor", j.printProcessor);
  r.Text("Parameters", j.parameters);
  r.Text("Driver", j.driver);
  r.Text("StatusText", j.statusText);
  r.Number32("Status", j.status);
  r.Number32("Priority", j.priority);
  r.Number32("TotalPages", j.totalPages);
  r.Number32("PagesPrinted", j.pagesPrinted);
  // The queue order is 64 bits wide and is read with Number; Number32 would refuse values above
  // 0xFFFFFFFF.
  r.Number("Order", j.order);
  GetSystemTimeField(r, j.submitted);
  r.Bytes("DevMode", j.devMode);
  return true;
}

// Ports, monitors, drivers.
RecordText ToText(const PortRecord& p) {
  RecordText r;
  r.Put("Name", p.name);
  // The presence of the key carries hasMonitor. A port with a monitor whose name is empty writes
  // "Monitor=" and still loads with hasMonitor true, while a port without one writes no line at
  // all.
  if (p.hasMonitor) r.Put("Monitor", p.monitor);
  r.Put("Description", p.description);
  r.PutNumber("Type", p.type);
  return r;
}

bool FromText(const RecordText& r, PortRecord& p) {
  if (!r.Text("Name", p.name) || p.name.empty()) return false;
  p.hasMonitor = r.Text("Monitor", p.monitor);
  r.Text("Description", p.description);
  r.Number32("Type", p.type);
  return true;
}

RecordText ToText(const MonitorRecord& m) {
  RecordText r;
  r.Put("Name", m.name);
  r.Put("Environment", m.environment);
  r.Put("Dll", m.dll);
  // One line per answer: command, status and output, in that order.
  for (const auto& a : m.answers) {
    r.Put("XcvCommand", a.command);
    r.PutNumber("XcvStatus", a.status);
    r.PutBytes("XcvOutput", a.output);
  }
  return r;
}

// Reads the answers by walking the fields in order, because Text would find only the first of the
// repeated keys. Each XcvCommand opens a new answer, and the status and output after it belong to
// that answer.
bool FromText(const RecordText& r, MonitorRecord& m) {
  if (!r.Text("Name", m.name) || m.name.empty()) return false;
  r.Text("Environment", m.environment);
  r.Text("Dll", m.dll);
  XcvAnswer* current = nullptr;
  for (const auto& [key, value] : r.Fields()) {
    if (key == "XcvCommand") {
      m.answers.emplace_back();
      // The pointer is taken again after each emplace_back, since growing the vector may move the
      // earlier answers.
      current = &m.answers.back();
      if (!DecodeText(value, current->command)) return false;
    } else if (key == "XcvStatus" && current) {
      current->status = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "XcvOutput" && current) {
      // Unlike the optional fields, a command or output that does not decode makes the whole
      // record damaged, so that a monitor never gives a shortened answer as if it were real.
      if (!DecodeHex(value, current->output)) return false;
    }
  }
  return true;
}

RecordText ToText(const DriverRecord& d) {
  RecordText r;
  r.PutNumber("Version", d.version);
  r.Put("Name", d.name);
  r.Put("Environment", d.environment);
  r.Put("DriverPath", d.driverPath);
  r.Put("DataFile", d.dataFile);
  r.Put("ConfigFile", d.configFile);
  r.Put("HelpFile", d.helpFile);
  // A list is written as one line per entry under the same key, and Texts collects them again in
  // that order. An empty list writes no line and loads as an empty list.
  for (const auto& f : d.dependentFiles) r.Put("DependentFile", f);
  r.Put("Monitor", d.monitor);
  r.Put("DefaultDatatype", d.defaultDatatype);
  for (const auto& n : d.previousNames) r.Put("PreviousName", n);
  r.PutNumber("Date", d.date);
  r.PutNumber("DriverVersion", d.driverVersion);
  r.Put("Manufacturer", d.manufacturer);
  r.Put("OemUrl", d.oemUrl);
  r.Put("HardwareId", d.hardwareId);
  r.Put("Provider", d.provider);
  return r;
}

bool FromText(const RecordText& r, DriverRecord& d) {
  if (!r.Text("Name", d.name) || d.name.empty()) return false;
  r.Number32("Version", d.version);
  r.Text("Environment", d.environment);
  r.Text("DriverPath", d.driverPath);
  r.Text("DataFile", d.dataFile);
  r.Text("ConfigFile", d.configFile);
  r.Text("HelpFile", d.helpFile);
  d.dependentFiles = r.Texts("DependentFile");
  r.Text("Monitor", d.monitor);
  r.Text("DefaultDatatype", d.defaultDatatype);
  d.previousNames = r.Texts("PreviousName");
  r.Number("Date", d.date);
  r.Number("DriverVersion", d.driverVersion);
  r.Text("Manufacturer", d.manufacturer);
  r.Text("OemUrl", d.oemUrl);
  r.Text("HardwareId", d.hardwareId);
  r.Text("Provider", d.provider);
  return true;
}

// One record: ERROR_SUCCESS, `missing`, or ERROR_FILE_CORRUPT. `name` (when not empty) is the name the record
// must hold: the file of one name holding another is damaged too.
template <class T>
DWORD LoadFile(const std::string& path, const char* kind, std::u16string_view name, T& out, DWORD missing) {
  // Everything is read into a local record and moved to `out` at the end, so the caller's object
  // is untouched on any error.
  RecordText r;
  T record;
  switch (ReadRecord(path, kind, r)) {
    case Read::Missing: return missing;
    case Read::Damaged: return ERROR_FILE_CORRUPT;
    case Read::Ok: break;
  }
  if (!FromText(r, record)) return ERROR_FILE_CORRUPT;
  // JobRecord has no `name` member, so the comparison must not even be compiled for it. Jobs are
  // checked by identifier in LoadJob and LoadJobs instead.
  if constexpr (!std::is_same_v<T, JobRecord>)
    if (!name.empty() && !SameName(record.name, name)) return ERROR_FILE_CORRUPT;
  out = std::move(record);
  return ERROR_SUCCESS;
}

// A record of one of the flat folders (ports, monitors, drivers), found by name.
template <class T>
DWORD LoadNamed(const char* folder, const char* kind, std::u16string_view name, T& out, DWORD missing) {
  // An empty name has to stop here: its path would be the folder itself, and LoadFile takes an
  // empty name as a request to skip the name check.
  if (name.empty()) return missing;
  return LoadFile(RecordPath(folder, name), kind, name, out, missing);
}

// Every record of a folder, or ERROR_FILE_CORRUPT (nothing listed) when one of them is damaged: a damaged record
// does not hide.
template <class T>
DWORD LoadAllNamed(const char* folder, const char* kind, std::vector<T>& out) {
  std::vector<T> all;
  for (const auto& file : ListFolder(Folder(folder))) {
    RecordText r;
    T record;
    switch (ReadRecord(Folder(folder) + "/" + file, kind, r)) {
      case Read::Missing: continue;  // removed meanwhile
      case Read::Damaged: return ERROR_FILE_CORRUPT;
      case Read::Ok: break;
    }
    // The name inside must lead back to the file it was found in. A record copied by hand to
    // another file name is therefore damage, not a second entry with the same name.
    if (!FromText(r, record) || FileNameOf(record.name) != file) return ERROR_FILE_CORRUPT;
    all.push_back(std::move(record));
  }
  // Files are listed by their escaped names, whose order differs from that of the real names, so
  // the result is sorted again by name without regard to case.
  std::sort(all.begin(), all.end(), [](const T& a, const T& b) { return CompareNoCase(a.name, b.name) < 0; });
  out = std::move(all);
  return ERROR_SUCCESS;
}

// The identifier a file of a jobs folder belongs to ("12", "12.spl", "12.tmp"), or 0.
DWORD JobIdOfFile(const std::string& file) {
  unsigned long long id = 0;
  size_t i = 0;
  // Stopping at 11 digits keeps the sum far from overflowing 64 bits. A longer run of digits
  // leaves a digit where the next test wants a dot or the end, and gives 0.
  for (; i < file.size() && i < 11 && file[i] >= '0' && file[i] <= '9'; ++i) id = id * 10 + (file[i] - '0');
  // "12" and "12.spl" give 12; "abc", "12x" and "4294967296", which is one above the largest
  // DWORD, give 0.
  if (i == 0 || (i < file.size() && file[i] != '.') || id > 0xFFFFFFFFull) return 0;
  return static_cast<DWORD>(id);
}

// Every identifier a file of a job holds, in every printer's folder (damaged records and spool files included).
std::set<DWORD> HeldJobIds() {
  // Reads the folders directly instead of through ListFolder, which would hide "12.spl". A spool
  // file left without its record must still block its identifier, or a new job would share that
  // file.
  std::set<DWORD> held;
  DIR* printers = opendir(Folder("printers").c_str());
  if (!printers) return held;
  while (dirent* p = readdir(printers)) {
    std::string name = p->d_name;
    if (name == "." || name == "..") continue;
    DIR* jobs = opendir((Folder("printers") + "/" + name + "/jobs").c_str());
    if (!jobs) continue;
    while (dirent* j = readdir(jobs))
      if (DWORD id = JobIdOfFile(j->d_name)) held.insert(id);
    closedir(jobs);
  }
  closedir(printers);
  return held;
}

// Steps to the next identifier and wraps from 0xFFFFFFFF to 1, passing over 0.
DWORD NextAfter(DWORD id) {
  return id == 0xFFFFFFFFu ? 1 : id + 1;
}

// A file that is already gone counts as deleted, so a delete that was interrupted can be repeated.
DWORD Unlink(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return ErrorOf(errno);
  return ERROR_SUCCESS;
}

}  // namespace

// Its own open file description each time, so that two threads of one process exclude each other too.
SpoolLock::SpoolLock(bool exclusive)
    : m_lock(SpoolDir() + "/lock", exclusive), m_error(m_lock.Error() ? ErrorOf(m_lock.Error()) : ERROR_SUCCESS) {}

std::string SpoolDir() {
  return RootDir() + "/spooler";
}

std::string PrinterDir(std::u16string_view printer) {
  return Folder("printers") + "/" + FileNameOf(printer);
}

// The data file sits beside the job record and differs from it by the suffix alone: ".../jobs/12"
// and ".../jobs/12.spl".
std::string SpoolFilePath(std::u16string_view printer, DWORD jobId) {
  return JobFile(printer, jobId) + ".spl";
}

DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out) {
  // Refused before the path is built, because LoadFile would take the empty name as "do not
  // compare names".
  if (name.empty()) return ERROR_INVALID_PRINTER_NAME;
  return LoadFile(PrinterFile(name), "printer", name, out, ERROR_INVALID_PRINTER_NAME);
}

DWORD SavePrinter(const PrinterRecord& printer) {
  // The jobs folder is made before the record, so once a printer can be loaded its jobs folder has
  // been created too.
  if (DWORD e = MakeFolders(PrinterDir(printer.name) + "/jobs")) return e;
  return WriteRecord(PrinterFile(printer.name), "printer", ToText(printer));
}

DWORD DeletePrinterFiles(std::u16string_view name) {
  std::string dir = PrinterDir(name);
  // The record first: from then on the printer is gone, whatever is left to sweep.
  if (DWORD e = Unlink(dir + "/printer")) return e;
  // From here on failures are ignored. Whatever stays behind is a folder without a printer record,
  // which LoadPrinters skips, though HeldJobIds still counts job files in it.
  DIR* jobs = opendir((dir + "/jobs").c_str());
  if (jobs) {
    while (dirent* e = readdir(jobs)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") unlink((dir + "/jobs/" + n).c_str());
    }
    closedir(jobs);
  }
  // rmdir removes only an empty folder, so the files have to go before their folder and the jobs
  // folder before the printer's.
  rmdir((dir + "/jobs").c_str());
  unlink((dir + "/changes").c_str());
  unlink((dir + "/printer.tmp").c_str());
  rmdir(dir.c_str());
  return ERROR_SUCCESS;
}

DWORD LoadPrinters(std::vector<PrinterRecord>& out) {
  std::vector<PrinterRecord> all;
  for (const auto& folder : ListFolder(Folder("printers"))) {
    PrinterRecord p;
    // ERROR_FILE_NOT_FOUND serves as an internal mark for "no record here" and does not reach the
    // caller. The empty name turns off LoadFile's own check; the folder name is compared below
    // instead.
    DWORD e = LoadFile(Folder("printers") + "/" + folder + "/printer", "printer", {}, p, ERROR_FILE_NOT_FOUND);
    if (e == ERROR_FILE_NOT_FOUND) continue;  // a folder without a printer: leftovers, or being removed
    if (e) return e;
    if (FileNameOf(p.name) != folder) return ERROR_FILE_CORRUPT;
    all.push_back(std::move(p));
  }
  std::sort(all.begin(), all.end(),
            [](const PrinterRecord& a, const PrinterRecord& b) { return CompareNoCase(a.name, b.name) < 0; });
  out = std::move(all);
  return ERROR_SUCCESS;
}

DWORD LoadJob(std::u16string_view printer, DWORD id, JobRecord& out) {
  if (id == 0) return ERROR_INVALID_PARAMETER;
  JobRecord j;
  // A missing job is reported with the same ERROR_INVALID_PARAMETER as identifier 0.
  if (DWORD e = LoadFile(JobFile(printer, id), "job", {}, j, ERROR_INVALID_PARAMETER)) return e;
  // A file named "12" that holds Id=13 is damaged: acting on it would pair one job's record with
  // another job's data.
  if (j.id != id) return ERROR_FILE_CORRUPT;
  out = std::move(j);
  return ERROR_SUCCESS;
}

// Reads every job record of the printer and returns the highest order plus one: orders 3 and 7
// give 8, and an empty queue gives 1. Records that cannot be loaded do not count. Keep the
// exclusive lock until the job is saved, or two new jobs could get the same position.
std::uint64_t NextJobOrder(std::u16string_view printer) {
  std::uint64_t last = 0;
  std::string folder = PrinterDir(printer) + "/jobs";
  for (const auto& file : ListFolder(folder)) {
    JobRecord j;
    if (LoadFile(folder + "/" + file, "job", {}, j, ERROR_FILE_NOT_FOUND) == ERROR_SUCCESS)
      last = std::max(last, j.order);
  }
  return last + 1;
}

// Counts by file name without opening the records. ListFolder has already dropped "12.spl", so a
// job with data counts once.
size_t JobCount(std::u16string_view printer) {
  size_t count = 0;
  for (const auto& file : ListFolder(PrinterDir(printer) + "/jobs"))
    if (JobIdOfFile(file)) ++count;
  return count;
}

// The record itself decides where it goes: its printer and id must be set before the call, since
// they form the path.
DWORD SaveJob(const JobRecord& job) {
  return WriteRecord(JobFile(job.printer, job.id), "job", ToText(job));
}

DWORD DeleteJobFiles(std::u16string_view printer, DWORD id) {
  // The record goes first, so the job has left the queue even if removing its data fails. A data
  // file that stays behind keeps its identifier in use through HeldJobIds.
  if (DWORD e = Unlink(JobFile(printer, id))) return e;
  return Unlink(SpoolFilePath(printer, id));
}

DWORD LoadJobs(std::u16string_view printer, std::vector<JobRecord>& out) {
  std::vector<JobRecord> all;
  std::string folder = PrinterDir(printer) + "/jobs";
  for (const auto& file : ListFolder(folder)) {
    JobRecord j;
    DWORD e = LoadFile(folder + "/" + file, "job", {}, j, ERROR_FILE_NOT_FOUND);
    if (e == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
    if (e) return e;
    // Compares the text and not the number, so a file "012" holding Id=12 is refused too; LoadJob
    // would never look for it under that name.
    if (std::to_string(j.id) != file) return ERROR_FILE_CORRUPT;
    all.push_back(std::move(j));
  }
  std::sort(all.begin(), all.end(), [](const JobRecord& a, const JobRecord& b) {
    // The identifier breaks ties so that jobs with equal order still come out in a fixed sequence.
    return a.order != b.order ? a.order < b.order : a.id < b.id;
  });
  out = std::move(all);
  return ERROR_SUCCESS;
}

DWORD LoadPort(std::u16string_view name, PortRecord& out) {
  // Loading by name differs between ports, monitors and drivers only in folder, record kind and
  // the error for a missing record. The kind must equal the one used when saving, or the header
  // check fails and the record counts as damaged.
  return LoadNamed("ports", "port", name, out, ERROR_UNKNOWN_PORT);
}
DWORD SavePort(const PortRecord& port) {
  // The name alone picks the file, without regard to case: saving "lpt1:" replaces the record of
  // "LPT1:".
  return WriteRecord(RecordPath("ports", port.name), "port", ToText(port));
}
DWORD DeletePortFile(std::u16string_view name) {
  // Deleting a port that does not exist succeeds. A caller that must report an unknown port has to
  // load it first; monitors and drivers behave the same way.
  return Unlink(RecordPath("ports", name));
}
DWORD LoadPorts(std::vector<PortRecord>& out) {
  return LoadAllNamed("ports", "port", out);
}

DWORD LoadMonitor(std::u16string_view name, MonitorRecord& out) {
  return LoadNamed("monitors", "monitor", name, out, ERROR_UNKNOWN_PRINT_MONITOR);
}
DWORD SaveMonitor(const MonitorRecord& monitor) {
  return WriteRecord(RecordPath("monitors", monitor.name), "monitor", ToText(monitor));
}
DWORD DeleteMonitorFile(std::u16string_view name) {
  return Unlink(RecordPath("monitors", name));
}
DWORD LoadMonitors(std::vector<MonitorRecord>& out) {
  return LoadAllNamed("monitors", "monitor", out);
}

DWORD LoadDriver(std::u16string_view name, DriverRecord& out) {
  return LoadNamed("drivers", "driver", name, out, ERROR_UNKNOWN_PRINTER_DRIVER);
}
DWORD SaveDriver(const DriverRecord& driver) {
  return WriteRecord(RecordPath("drivers", driver.name), "driver", ToText(driver));
}
DWORD DeleteDriverFile(std::u16string_view name) {
  return Unlink(RecordPath("drivers", name));
}
DWORD LoadDrivers(std::vector<DriverRecord>& out) {
  return LoadAllNamed("drivers", "driver", out);
}

DWORD LoadServer(ServerRecord& out) {
  // Set before anything can fail, so the caller holds usable defaults whatever is returned.
  out = ServerRecord();
  RecordText r;
  switch (ReadRecord(Folder("server"), "server", r)) {
    case Read::Missing: return ERROR_SUCCESS;
    case Read::Damaged: return ERROR_FILE_CORRUPT;
    case Read::Ok: break;
  }
  ServerRecord s;
  // The counter is the one field a server record must have; a default printer that is absent just
  // stays empty.
  if (!r.Number32("NextJobId", s.nextJobId)) return ERROR_FILE_CORRUPT;
  r.Text("DefaultPrinter", s.defaultPrinter);
  // A stored 0 is raised to 1, because 0 is never a job identifier.
  if (s.nextJobId == 0) s.nextJobId = 1;
  out = std::move(s);
  return ERROR_SUCCESS;
}

// Picks the identifier from the stored counter or from the files present, steps over those in use,
// then stores the counter for the next call. With a counter of 7 and jobs 7 and 8 present it
// returns 9 and stores 10. The exclusive lock must be held, or two callers could read the same
// counter.
DWORD NewJobId(DWORD& id) {
  ServerRecord server;
  DWORD loaded = LoadServer(server);
  // LoadServer also succeeds when there is no record, and then returns a counter of 1. The extra
  // access call tells that case apart, so the counter is rebuilt from the jobs instead.
  const bool present = loaded == ERROR_SUCCESS && access(Folder("server").c_str(), F_OK) == 0;
  // Looks at the jobs of all printers, because one counter serves them all.
  std::set<DWORD> held = HeldJobIds();
  // Without a sound record the counter starts after the highest identifier in use.
  DWORD next = present ? server.nextJobId : held.empty() ? 1 : NextAfter(*held.rbegin());
  // Skips what jobs hold: after a wrap, or a counter set back, an identifier may still be in use.
  for (size_t tries = 0; held.count(next); ++tries) {
    // Among held.size() + 1 different candidates at least one is free, so the search ends before
    // this limit; it is a guard against looping without end.
    if (tries > held.size()) return ERROR_NOT_ENOUGH_MEMORY;
    next = NextAfter(next);
  }
  id = next;
  // A damaged record is left as it is (its default printer may still be read by hand); the counter is rebuilt
  // each time until it is replaced.
  if (loaded == ERROR_FILE_CORRUPT) return ERROR_SUCCESS;
  // Stored even though no job file exists yet: until the caller saves the job, the moved counter
  // is what keeps the identifier from being given out again. If saving fails, `id` is already set,
  // so go by the return value.
  server.nextJobId = NextAfter(next);
  return SaveServer(server);
}

// Writes both fields together, so load the record, change it and save it; a fresh ServerRecord
// would reset the field that was not meant to change.
DWORD SaveServer(const ServerRecord& server) {
  RecordText r;
  r.Put("DefaultPrinter", server.defaultPrinter);
  r.PutNumber("NextJobId", server.nextJobId);
  return WriteRecord(Folder("server"), "server", r);
}

}  // namespace zu::spool
