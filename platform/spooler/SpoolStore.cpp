#include "platform/spooler/SpoolStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/Root.h"
#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/spooler/SpoolText.h"

namespace zu::spool {
namespace {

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
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    std::string part = folder.substr(0, pos);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return ErrorOf(errno);
  }
  return ERROR_SUCCESS;
}

bool ReadWhole(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  char buf[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (ok) out = std::move(data);
  return ok;
}

DWORD WriteWhole(const std::string& path, const std::string& data) {
  std::string slash = path.substr(0, path.rfind('/'));
  if (DWORD e = MakeFolders(slash)) return e;
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorOf(errno);
  size_t done = 0;
  int err = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!err && fdatasync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    unlink(temp.c_str());
    return ErrorOf(err);
  }
  return ERROR_SUCCESS;
}

bool ReadRecord(const std::string& path, const char* kind, RecordText& out) {
  std::string data;
  return ReadWhole(path, data) && RecordText::Parse(data, kind, out);
}

DWORD WriteRecord(const std::string& path, const char* kind, const RecordText& record) {
  return WriteWhole(path, record.Serialize(kind));
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || n.find('.') != std::string::npos) continue;  // temporaries, spool files
    names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void PutSystemTime(RecordText& r, const SYSTEMTIME& t) {
  std::vector<BYTE> b(sizeof t);
  std::memcpy(b.data(), &t, sizeof t);
  r.PutBytes("Submitted", b);
}

void GetSystemTimeField(const RecordText& r, SYSTEMTIME& t) {
  std::vector<BYTE> b;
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
  r.Number("Order", j.order);
  GetSystemTimeField(r, j.submitted);
  r.Bytes("DevMode", j.devMode);
  return true;
}

// Ports, monitors, drivers.
RecordText ToText(const PortRecord& p) {
  RecordText r;
  r.Put("Name", p.name);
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

bool FromText(const RecordText& r, MonitorRecord& m) {
  if (!r.Text("Name", m.name) || m.name.empty()) return false;
  r.Text("Environment", m.environment);
  r.Text("Dll", m.dll);
  XcvAnswer* current = nullptr;
  for (const auto& [key, value] : r.Fields()) {
    if (key == "XcvCommand") {
      m.answers.emplace_back();
      current = &m.answers.back();
      if (!DecodeText(value, current->command)) return false;
    } else if (key == "XcvStatus" && current) {
      current->status = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "XcvOutput" && current) {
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

// A record of one of the flat folders (ports, monitors, drivers), found by name.
template <class T>
DWORD LoadNamed(const char* folder, const char* kind, std::u16string_view name, T& out, DWORD missing) {
  if (name.empty()) return missing;
  RecordText r;
  T record;
  if (!ReadRecord(RecordPath(folder, name), kind, r) || !FromText(r, record) || !SameName(record.name, name))
    return missing;
  out = std::move(record);
  return ERROR_SUCCESS;
}

template <class T>
std::vector<T> LoadAllNamed(const char* folder, const char* kind) {
  std::vector<T> out;
  for (const auto& file : ListFolder(Folder(folder))) {
    RecordText r;
    T record;
    if (ReadRecord(Folder(folder) + "/" + file, kind, r) && FromText(r, record)) out.push_back(std::move(record));
  }
  std::sort(out.begin(), out.end(), [](const T& a, const T& b) { return CompareNoCase(a.name, b.name) < 0; });
  return out;
}

DWORD Unlink(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return ErrorOf(errno);
  return ERROR_SUCCESS;
}

}  // namespace

SpoolLock::SpoolLock(bool exclusive) {
  if ((m_error = MakeFolders(SpoolDir()))) return;
  // Its own open file description each time, so that two threads of one process exclude each other too.
  m_fd = open((SpoolDir() + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    m_error = ErrorOf(errno);
    return;
  }
  while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    m_error = ErrorOf(errno);
    return;
  }
}

SpoolLock::~SpoolLock() {
  if (m_fd >= 0) close(m_fd);
}

std::string SpoolDir() {
  return RootDir() + "/spooler";
}

std::string PrinterDir(std::u16string_view printer) {
  return Folder("printers") + "/" + FileNameOf(printer);
}

std::string SpoolFilePath(std::u16string_view printer, DWORD jobId) {
  return JobFile(printer, jobId) + ".spl";
}

DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out) {
  if (name.empty()) return ERROR_INVALID_PRINTER_NAME;
  RecordText r;
  PrinterRecord p;
  if (!ReadRecord(PrinterFile(name), "printer", r) || !FromText(r, p) || !SameName(p.name, name))
    return ERROR_INVALID_PRINTER_NAME;
  out = std::move(p);
  return ERROR_SUCCESS;
}

DWORD SavePrinter(const PrinterRecord& printer) {
  if (DWORD e = MakeFolders(PrinterDir(printer.name) + "/jobs")) return e;
  return WriteRecord(PrinterFile(printer.name), "printer", ToText(printer));
}

DWORD DeletePrinterFiles(std::u16string_view name) {
  std::string dir = PrinterDir(name);
  // The record first: from then on the printer is gone, whatever is left to sweep.
  if (DWORD e = Unlink(dir + "/printer")) return e;
  DIR* jobs = opendir((dir + "/jobs").c_str());
  if (jobs) {
    while (dirent* e = readdir(jobs)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") unlink((dir + "/jobs/" + n).c_str());
    }
    closedir(jobs);
  }
  rmdir((dir + "/jobs").c_str());
  unlink((dir + "/changes").c_str());
  unlink((dir + "/printer.tmp").c_str());
  rmdir(dir.c_str());
  return ERROR_SUCCESS;
}

std::vector<PrinterRecord> LoadPrinters() {
  std::vector<PrinterRecord> out;
  for (const auto& folder : ListFolder(Folder("printers"))) {
    RecordText r;
    PrinterRecord p;
    if (ReadRecord(Folder("printers") + "/" + folder + "/printer", "printer", r) && FromText(r, p))
      out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(),
            [](const PrinterRecord& a, const PrinterRecord& b) { return CompareNoCase(a.name, b.name) < 0; });
  return out;
}

DWORD LoadJob(std::u16string_view printer, DWORD id, JobRecord& out) {
  RecordText r;
  JobRecord j;
  if (id == 0 || !ReadRecord(JobFile(printer, id), "job", r) || !FromText(r, j) || j.id != id)
    return ERROR_INVALID_PARAMETER;
  out = std::move(j);
  return ERROR_SUCCESS;
}

DWORD SaveJob(const JobRecord& job) {
  return WriteRecord(JobFile(job.printer, job.id), "job", ToText(job));
}

DWORD DeleteJobFiles(std::u16string_view printer, DWORD id) {
  if (DWORD e = Unlink(JobFile(printer, id))) return e;
  return Unlink(SpoolFilePath(printer, id));
}

std::vector<JobRecord> LoadJobs(std::u16string_view printer) {
  std::vector<JobRecord> out;
  std::string folder = PrinterDir(printer) + "/jobs";
  for (const auto& file : ListFolder(folder)) {
    RecordText r;
    JobRecord j;
    if (ReadRecord(folder + "/" + file, "job", r) && FromText(r, j)) out.push_back(std::move(j));
  }
  std::sort(out.begin(), out.end(), [](const JobRecord& a, const JobRecord& b) {
    return a.order != b.order ? a.order < b.order : a.id < b.id;
  });
  return out;
}

DWORD LoadPort(std::u16string_view name, PortRecord& out) {
  return LoadNamed("ports", "port", name, out, ERROR_UNKNOWN_PORT);
}
DWORD SavePort(const PortRecord& port) {
  return WriteRecord(RecordPath("ports", port.name), "port", ToText(port));
}
DWORD DeletePortFile(std::u16string_view name) {
  return Unlink(RecordPath("ports", name));
}
std::vector<PortRecord> LoadPorts() {
  return LoadAllNamed<PortRecord>("ports", "port");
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
std::vector<MonitorRecord> LoadMonitors() {
  return LoadAllNamed<MonitorRecord>("monitors", "monitor");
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
std::vector<DriverRecord> LoadDrivers() {
  return LoadAllNamed<DriverRecord>("drivers", "driver");
}

ServerRecord LoadServer() {
  ServerRecord s;
  RecordText r;
  if (ReadRecord(Folder("server"), "server", r)) {
    r.Text("DefaultPrinter", s.defaultPrinter);
    r.Number32("NextJobId", s.nextJobId);
    if (s.nextJobId == 0) s.nextJobId = 1;
  }
  return s;
}

DWORD SaveServer(const ServerRecord& server) {
  RecordText r;
  r.Put("DefaultPrinter", server.defaultPrinter);
  r.PutNumber("NextJobId", server.nextJobId);
  return WriteRecord(Folder("server"), "server", r);
}

}  // namespace zu::spool
