/*
 * Runs the spooler commands of a command-line tool: a command turns its arguments into Windows
 * spooler calls or into the set-up calls of SpoolAdmin.h, and turns the outcome into an error
 * number, listing text and a message. Listings fetch their records through Enumerate and Query
 * into one byte buffer and are then written out as lines with tabs between the fields. Failures of
 * those calls pass through Failed, which joins the subject, the text of SpoolErrorText and the
 * number. Commands on an existing printer or its jobs mostly open it through Printer, whose
 * destructor closes the handle on every return path. Listing text is appended to `out`, so what a
 * caller already has there stays.
 */
#include "platform/spooler/SpoolCommands.h"

#include <cstdio>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Returns the error it was given, so that a caller can report and leave in one statement.
// ERROR_BUSY for "port LPT9" gives "port LPT9: in use by a printer (error 170)"; an earlier
// message is replaced.
DWORD Failed(DWORD error, const std::string& what, std::string& message) {
  message = what + ": " + SpoolErrorText(error) + " (error " + std::to_string(error) + ")";
  return error;
}

std::string Utf8(std::u16string_view s) {
  return ToUtf8(s);
}

// A printer handle for the life of the object.
class Printer {
 public:
  // An object whose open failed still exists: callers must test get() before using the handle and
  // take the reason from Error(). The name is copied because OpenPrinterW wants a zero-terminated,
  // writable string, which a view does not promise.
  Printer(std::u16string_view name, DWORD access) {
    std::u16string n(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(n.data(), &m_handle, &defaults)) {
      // Null is what tells the destructor that there is nothing to close. The last error is kept
      // at once, since any later Windows call may overwrite it.
      m_handle = nullptr;
      m_error = GetLastError();
    }
  }
  ~Printer() {
    if (m_handle) ClosePrinter(m_handle);
  }
  // A copy would close the same handle a second time.
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return m_handle; }
  DWORD Error() const { return m_error; }

 private:
  HANDLE m_handle = nullptr;
  // Has a meaning only while m_handle is null; it stays 0 when the open succeeded.
  DWORD m_error = 0;
};

// Runs a two-call query (size, then data) into a buffer.
template <class Call>
DWORD Query(std::vector<BYTE>& buf, Call call) {
  // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
  // leaving the size in `needed`. Success at this point means there is nothing to return, so the
  // buffer is emptied; any other error goes to the caller as it is.
  DWORD needed = 0;
  if (call(nullptr, 0, &needed)) {
    buf.clear();
    return ERROR_SUCCESS;
  }
  DWORD e = GetLastError();
  if (e != ERROR_INSUFFICIENT_BUFFER) return e;
  // The records lie at the start of this buffer and the strings they point to lie in it too, as is
  // usual for these Windows calls. The caller must therefore keep `buf` alive and unchanged while
  // it reads them.
  buf.assign(needed, 0);
  return call(buf.data(), needed, &needed) ? ERROR_SUCCESS : GetLastError();
}

// Query for calls that also return a number of records. `count` starts at 0 and is written by the
// call itself, so an empty listing leaves an empty buffer and a count of 0, and the callers' loops
// never touch the null data pointer.
template <class Call>
DWORD Enumerate(std::vector<BYTE>& buf, DWORD& count, Call call) {
  count = 0;
  return Query(buf, [&](BYTE* b, DWORD cb, DWORD* needed) { return call(b, cb, needed, &count); });
}

// String members of the spooler's records may be null, which must not reach the conversion to
// UTF-8; `none` is printed in their place.
std::string Or(const WCHAR* s, const char* none = "") {
  return s ? Utf8(s) : std::string(none);
}

std::string JobLine(const JOB_INFO_2W& j) {
  return std::to_string(j.JobId) + "\t" + JobStatusText(j.Status) + "\t" + Or(j.pDocument) + "\t" + Or(j.pUserName) +
         "\tpages " + std::to_string(j.TotalPages) + "\tbytes " + std::to_string(j.Size) + "\n";
}

// Opens a handle of its own, so it works from the printer's name alone. ShowQueueCommand calls it
// while its own handle is still open.
DWORD JobsOf(std::u16string_view printer, std::string& out, std::string& message) {
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return Failed(p.Error(), Utf8(printer), message);
  std::vector<BYTE> buf;
  DWORD count = 0;
  // Starts at the first job and sets the largest possible limit, so that the whole queue is
  // returned. The level 2 must agree with the JOB_INFO_2W cast below.
  DWORD e = Enumerate(buf, count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumJobsW(p.get(), 0, 0xFFFFFFFF, 2, b, cb, needed, returned);
  });
  if (e) return Failed(e, Utf8(printer), message);
  auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) out += JobLine(jobs[i]);
  return ERROR_SUCCESS;
}

// One status flag and the word that stands for it in listings.
struct Bit {
  DWORD bit;
  const char* text;
};

// Words appear in the order of the table, not by bit value. A bit is cleared once named, so what
// is left over is unknown to the table and is shown in hexadecimal rather than dropped: with the
// printer table, 0x9 gives "paused 0x8". `none` is used only for a status of zero.
std::string BitsText(DWORD status, const Bit* bits, size_t count, const char* none) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (!(status & bits[i].bit)) continue;
    if (!out.empty()) out += ' ';
    out += bits[i].text;
    status &= ~bits[i].bit;
  }
  if (status) {
    // The longest text is "0x" with eight digits and the terminator, 11 bytes.
    char rest[16];
    std::snprintf(rest, sizeof rest, "0x%x", static_cast<unsigned>(status));
    out += (out.empty() ? "" : " ") + std::string(rest);
  }
  return out.empty() ? none : out;
}

}  // namespace

// Works in the order in which the parts depend on each other: driver, port, printer, restriction.
// The first step that fails ends the command, and what earlier steps added stays in place.
DWORD AddPrinterCommand(std::u16string_view name, const PrinterOptions& options, std::string& message) {
  if (options.driver.empty() || options.port.empty()) {
    message = "a printer needs --driver and --port";
    return ERROR_INVALID_PARAMETER;
  }
  DriverRecord d;
  if (LoadDriver(options.driver, d) != ERROR_SUCCESS) {
    // Only the name is filled in here; the options carry nothing else about a driver.
    d.name = options.driver;
    // The message has already been written by AddDriverCommand, so the error is returned without
    // passing through Failed again.
    if (DWORD e = AddDriverCommand(d, message)) return e;
  }
  PortRecord port;
  if (LoadPort(options.port, port) != ERROR_SUCCESS)
    if (DWORD e = AddPort(options.port, u"", u"")) return Failed(e, "port " + Utf8(options.port), message);
  // The structure takes pointers to writable, zero-terminated strings. These copies supply them
  // and must live until AddPrinterW has returned.
  std::u16string n(name), driver(options.driver), portName(options.port), comment(options.comment),
      location(options.location);
  PRINTER_INFO_2W info{};
  info.pPrinterName = n.data();
  info.pPortName = portName.data();
  info.pDriverName = driver.data();
  info.pComment = comment.data();
  info.pLocation = location.data();
  info.Attributes = options.attributes;
  // The level tells the call how to read the untyped pointer, so 2 and PRINTER_INFO_2W have to
  // change together. The same holds for the driver (6) and monitor (2) calls below.
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return Failed(GetLastError(), Utf8(name), message);
  // AddPrinterW returns an open handle, which is needed here only as the sign of success.
  ClosePrinter(h);
  // Set by printer name, hence only after the printer has been created.
  if (options.restriction != Restriction::None)
    if (DWORD e = SetRestriction(name, options.restriction)) return Failed(e, Utf8(name), message);
  return ERROR_SUCCESS;
}

DWORD RemovePrinterCommand(std::u16string_view name, std::string& message) {
  // Deleting needs more than the PRINTER_ACCESS_USE that the queue commands ask for. DeletePrinter
  // does not close the handle; the Printer object does so on return.
  Printer p(name, PRINTER_ALL_ACCESS);
  if (!p.get()) return Failed(p.Error(), Utf8(name), message);
  if (!DeletePrinter(p.get())) return Failed(GetLastError(), Utf8(name), message);
  return ERROR_SUCCESS;
}

// Also called by AddPrinterCommand for a driver that could not be loaded, with little more than a
// name, so empty fields must be acceptable here. They are passed as empty strings, and members not
// assigned below stay null or zero.
DWORD AddDriverCommand(const DriverRecord& d, std::string& message) {
  std::u16string name = d.name, env = d.environment, path = d.driverPath, data = d.dataFile, config = d.configFile,
                 help = d.helpFile, monitor = d.monitor, datatype = d.defaultDatatype, mfg = d.manufacturer,
                 url = d.oemUrl, hwid = d.hardwareId, provider = d.provider;
  DRIVER_INFO_6W info{};
  info.cVersion = d.version;
  info.pName = name.data();
  // Null selects the environment of the caller by the Windows convention, whereas an empty string
  // would be taken as the name of an environment.
  info.pEnvironment = env.empty() ? nullptr : env.data();
  info.pDriverPath = path.data();
  info.pDataFile = data.data();
  info.pConfigFile = config.data();
  info.pHelpFile = help.data();
  info.pMonitorName = monitor.data();
  info.pDefaultDataType = datatype.data();
  info.dwlDriverVersion = d.driverVersion;
  info.pszMfgName = mfg.data();
  info.pszOEMUrl = url.data();
  info.pszHardwareID = hwid.data();
  info.pszProvider = provider.data();
  if (!AddPrinterDriverW(nullptr, 6, reinterpret_cast<BYTE*>(&info)))
    return Failed(GetLastError(), "driver " + Utf8(d.name), message);
  return ERROR_SUCCESS;
}

DWORD RemoveDriverCommand(std::u16string_view name, std::string& message) {
  std::u16string n(name);
  // The null server and environment mean this machine and the caller's environment. Flags of 0 ask
  // for no removal of driver files and for no particular version.
  if (!DeletePrinterDriverExW(nullptr, nullptr, n.data(), 0, 0))
    return Failed(GetLastError(), "driver " + Utf8(name), message);
  return ERROR_SUCCESS;
}

DWORD AddPortCommand(std::u16string_view name, std::u16string_view monitor, std::u16string_view description,
                     std::string& message) {
  if (DWORD e = AddPort(name, monitor, description)) return Failed(e, "port " + Utf8(name), message);
  return ERROR_SUCCESS;
}

DWORD RemovePortCommand(std::u16string_view name, std::string& message) {
  if (DWORD e = DeletePort(name)) return Failed(e, "port " + Utf8(name), message);
  return ERROR_SUCCESS;
}

DWORD AddMonitorCommand(std::u16string_view name, std::u16string_view dll, std::string& message) {
  std::u16string n(name), d(dll);
  // The members are name, environment and DLL in that order; the null in the middle leaves the
  // environment to the default.
  MONITOR_INFO_2W info{n.data(), nullptr, d.data()};
  if (!AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info)))
    return Failed(GetLastError(), "monitor " + Utf8(name), message);
  return ERROR_SUCCESS;
}

DWORD RemoveMonitorCommand(std::u16string_view name, std::string& message) {
  std::u16string n(name);
  if (!DeleteMonitorW(nullptr, nullptr, n.data())) return Failed(GetLastError(), "monitor " + Utf8(name), message);
  return ERROR_SUCCESS;
}

// `status` is part of the stored answer, not the outcome of this command: storing an answer that
// reports ERROR_ACCESS_DENIED still returns ERROR_SUCCESS.
DWORD SetXcvCommand(std::u16string_view monitor, std::u16string_view command, DWORD status,
                    const std::vector<BYTE>& output, std::string& message) {
  if (DWORD e = SetXcvAnswer(monitor, command, status, output)) return Failed(e, "monitor " + Utf8(monitor), message);
  return ERROR_SUCCESS;
}

DWORD RestrictCommand(std::u16string_view printer, Restriction restriction, std::string& message) {
  if (DWORD e = SetRestriction(printer, restriction)) return Failed(e, Utf8(printer), message);
  return ERROR_SUCCESS;
}

// The type, the data and the terminator option are all checked before SetPrinterData is called, so
// a rejected argument leaves the stored value untouched. Messages about arguments are written
// directly, without the error number that Failed adds.
DWORD SetDataCommand(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                     std::string_view type, const std::vector<std::string>& data, bool noTerminator,
                     std::string& message) {
  DWORD t = 0;
  if (!reg::ParseTypeName(type, t)) {
    message = "unknown type \"" + std::string(type) + "\"";
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<BYTE> bytes;
  std::string error;
  if (reg::DataFromArguments(t, data, bytes, error)) {
    message = error;
    return ERROR_INVALID_DATA;
  }
  if (noTerminator) {
    // The other types have no single terminator to take off, so the option is refused rather than
    // ignored.
    if (t != REG_SZ && t != REG_EXPAND_SZ) {
      message = "--no-terminator is for REG_SZ and REG_EXPAND_SZ";
      return ERROR_INVALID_PARAMETER;
    }
    // Cuts exactly one UTF-16 unit: "AB" as REG_SZ is 6 bytes with its terminator and is stored as
    // 4.
    bytes.resize(bytes.size() - sizeof(WCHAR));
  }
  if (DWORD e = SetPrinterData(printer, key, value, t, bytes))
    return Failed(e, Utf8(printer) + " " + Utf8(key) + " " + Utf8(value), message);
  return ERROR_SUCCESS;
}

DWORD GetDataCommand(std::u16string_view printer, std::u16string_view key, std::u16string_view value,
                     std::string& out, std::string& message) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (DWORD e = GetPrinterData(printer, key, value, type, data))
    return Failed(e, Utf8(printer) + " " + Utf8(key) + " " + Utf8(value), message);
  out += reg::PlainData(type, data);
  return ERROR_SUCCESS;
}

DWORD ListPrintersCommand(std::string& out, std::string& message) {
  std::vector<BYTE> buf;
  DWORD count = 0;
  DWORD e = Enumerate(buf, count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, cb, needed, returned);
  });
  if (e) return Failed(e, "printers", message);
  auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    const auto& p = printers[i];
    // The "default" field is added only for the default printer, so its line has one field more
    // than the others.
    out += Or(p.pPrinterName) + "\t" + Or(p.pDriverName) + "\t" + Or(p.pPortName) + "\t" +
           PrinterStatusText(p.Status) + "\tjobs " + std::to_string(p.cJobs) +
           ((p.Attributes & PRINTER_ATTRIBUTE_DEFAULT) ? "\tdefault" : "") + "\n";
  }
  return ERROR_SUCCESS;
}

DWORD ListPortsCommand(std::string& out, std::string& message) {
  std::vector<BYTE> buf;
  DWORD count = 0;
  DWORD e = Enumerate(buf, count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumPortsW(nullptr, 2, b, cb, needed, returned);
  });
  if (e) return Failed(e, "ports", message);
  auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  // A port without a monitor has a null monitor name; the placeholder keeps it apart from a
  // monitor field that is merely blank.
  for (DWORD i = 0; i < count; ++i)
    out += Or(ports[i].pPortName) + "\t" + Or(ports[i].pMonitorName, "(no monitor)") + "\t" +
           Or(ports[i].pDescription) + "\n";
  return ERROR_SUCCESS;
}

DWORD ListMonitorsCommand(std::string& out, std::string& message) {
  std::vector<BYTE> buf;
  DWORD count = 0;
  DWORD e = Enumerate(buf, count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumMonitorsW(nullptr, 2, b, cb, needed, returned);
  });
  if (e) return Failed(e, "monitors", message);
  auto* monitors = reinterpret_cast<const MONITOR_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) out += Or(monitors[i].pName) + "\t" + Or(monitors[i].pDLLName) + "\n";
  return ERROR_SUCCESS;
}

DWORD ListDriversCommand(std::string& out, std::string& message) {
  std::vector<BYTE> buf;
  DWORD count = 0;
  // "all" asks for the drivers of every environment, so one name can appear on several lines that
  // differ in the environment. It is an array because the parameter is not const.
  WCHAR all[] = u"all";
  DWORD e = Enumerate(buf, count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumPrinterDriversW(nullptr, all, 6, b, cb, needed, returned);
  });
  if (e) return Failed(e, "drivers", message);
  auto* drivers = reinterpret_cast<const DRIVER_INFO_6W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out += Or(drivers[i].pName) + "\t" + Or(drivers[i].pEnvironment) + "\t" + Or(drivers[i].pszHardwareID) + "\n";
  return ERROR_SUCCESS;
}

// The printer's line is appended before the jobs are fetched, so a failure in JobsOf leaves that
// line in `out`. The job count comes from the printer's record and the job lines from a later
// call, so the two can differ when the queue changes in between.
DWORD ShowQueueCommand(std::u16string_view printer, std::string& out, std::string& message) {
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return Failed(p.Error(), Utf8(printer), message);
  std::vector<BYTE> buf;
  DWORD e = Query(buf, [&](BYTE* b, DWORD cb, DWORD* needed) { return GetPrinterW(p.get(), 2, b, cb, needed); });
  if (e) return Failed(e, Utf8(printer), message);
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "0x%08x", static_cast<unsigned>(info.Attributes));
  out += Or(info.pPrinterName) + "\tdriver " + Or(info.pDriverName) + "\tport " + Or(info.pPortName) + "\t" +
         PrinterStatusText(info.Status) + "\tattributes " + attributes + "\tjobs " + std::to_string(info.cJobs) + "\n";
  return JobsOf(printer, out, message);
}

DWORD ListJobsCommand(std::u16string_view printer, std::string& out, std::string& message) {
  return JobsOf(printer, out, message);
}

// The file is opened before the printer, so a file that cannot be opened never creates a job.
// After that `e` holds the first failure, and each later step runs only while it is 0. An empty
// file still becomes a job, with a page and no data.
DWORD PrintFileCommand(std::u16string_view printer, const std::string& file, std::u16string_view document,
                       std::string& out, std::string& message) {
  FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return Failed(ERROR_FILE_NOT_FOUND, file, message);
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) {
    std::fclose(in);
    return Failed(p.Error(), Utf8(printer), message);
  }
  std::u16string doc(document);
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  // The job identifier doubles as the sign of success: 0 means that no document was started, and
  // the clean-up below relies on that.
  DWORD id = StartDocPrinterW(p.get(), 1, reinterpret_cast<BYTE*>(&info));
  DWORD e = id ? ERROR_SUCCESS : GetLastError();
  if (!e && !StartPagePrinter(p.get())) e = GetLastError();
  char buf[16384];
  while (!e) {
    // The file goes over in pieces, so its size is not bound by memory: 40000 bytes make writes of
    // 16384, 16384 and 7232. A read of 0 ends the loop both at the end of the file and on a read
    // error.
    size_t n = std::fread(buf, 1, sizeof buf, in);
    if (n == 0) break;
    DWORD written = 0;
    if (!WritePrinter(p.get(), buf, static_cast<DWORD>(n), &written)) e = GetLastError();
  }
  // Tells a read error from the end of the file; without this a file read only in part would count
  // as printed. It must come before fclose, and a spooler error found earlier takes precedence.
  if (!e && std::ferror(in)) e = ERROR_READ_FAULT;
  std::fclose(in);
  // A document that was started is ended after a failure as well, page before document, and only
  // then is the job deleted.
  if (id) {
    EndPagePrinter(p.get());
    EndDocPrinter(p.get());
  }
  if (e) {
    // Nothing half-spooled stays in the queue.
    if (id) SetJobW(p.get(), id, 0, nullptr, JOB_CONTROL_DELETE);
    return Failed(e, Utf8(printer), message);
  }
  out += std::to_string(id) + "\n";
  return ERROR_SUCCESS;
}

DWORD JobControlCommand(std::u16string_view printer, DWORD jobId, DWORD command, std::string& message) {
  Printer p(printer, PRINTER_ACCESS_USE);
  if (!p.get()) return Failed(p.Error(), Utf8(printer), message);
  // Level 0 with no job data means that only the command is carried out. An unknown job identifier
  // is reported with the same text as an invalid argument, which is why the message names the job.
  if (!SetJobW(p.get(), jobId, 0, nullptr, command))
    return Failed(GetLastError(), Utf8(printer) + " job " + std::to_string(jobId), message);
  return ERROR_SUCCESS;
}

DWORD PrinterControlCommand(std::u16string_view printer, DWORD command, std::string& message) {
  // Pausing, resuming or purging acts on the whole printer and so asks for full access, where
  // JobControlCommand makes do with PRINTER_ACCESS_USE.
  Printer p(printer, PRINTER_ALL_ACCESS);
  if (!p.get()) return Failed(p.Error(), Utf8(printer), message);
  if (!SetPrinterW(p.get(), 0, nullptr, command)) return Failed(GetLastError(), Utf8(printer), message);
  return ERROR_SUCCESS;
}

DWORD SetDefaultCommand(std::u16string_view printer, std::string& message) {
  std::u16string n(printer);
  if (!SetDefaultPrinterW(n.c_str())) return Failed(GetLastError(), Utf8(printer), message);
  return ERROR_SUCCESS;
}

DWORD GetDefaultCommand(std::string& out, std::string& message) {
  WCHAR name[256];
  // In characters, terminator included, and it must match the size of `name`; the call overwrites
  // it with the length used.
  DWORD cch = 256;
  if (!GetDefaultPrinterW(name, &cch)) return Failed(GetLastError(), "default printer", message);
  out += Utf8(name) + "\n";
  return ERROR_SUCCESS;
}

// A job with no bit set is simply waiting, hence "queued". JOB_STATUS_PAUSED with
// JOB_STATUS_SPOOLING gives "paused spooling".
std::string JobStatusText(DWORD status) {
  static const Bit kBits[] = {
      {JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_ERROR, "error"},
      {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_SPOOLING, "spooling"},
      {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_OFFLINE, "offline"},
      {JOB_STATUS_PAPEROUT, "paperout"}, {JOB_STATUS_PRINTED, "printed"},
      {JOB_STATUS_DELETED, "deleted"},   {JOB_STATUS_BLOCKED_DEVQ, "blocked"},
      {JOB_STATUS_USER_INTERVENTION, "intervention"}, {JOB_STATUS_RESTART, "restart"},
      {JOB_STATUS_COMPLETE, "complete"}, {JOB_STATUS_RETAINED, "retained"},
  };
  return BitsText(status, kBits, std::size(kBits), "queued");
}

// Only some of the PRINTER_STATUS_* bits have a word here; BitsText shows the others as a number,
// so a printer with an unlisted condition is never called "ready".
std::string PrinterStatusText(DWORD status) {
  static const Bit kBits[] = {
      {PRINTER_STATUS_PAUSED, "paused"},   {PRINTER_STATUS_ERROR, "error"},
      {PRINTER_STATUS_PENDING_DELETION, "pending-deletion"}, {PRINTER_STATUS_OFFLINE, "offline"},
      {PRINTER_STATUS_PRINTING, "printing"}, {PRINTER_STATUS_BUSY, "busy"},
  };
  return BitsText(status, kBits, std::size(kBits), "ready");
}

std::string SpoolerWarnings() {
  ServerRecord server;
  SpoolLock lock(false);
  // The lock is tested first, so the record is read only while it is held. Failing to get the
  // lock, or any result other than ERROR_FILE_CORRUPT, gives no warning: this text is an extra
  // beside a command's own error.
  if (lock.Error() || LoadServer(server) != ERROR_FILE_CORRUPT) return {};
  return "the spooler's server record (" + SpoolDir() +
         "/server) is damaged: it is left as it is, job identifiers are taken after those of the queued jobs, and "
         "the default printer is unknown until set-default names one";
}

// Some numbers cover more than one cause, and their text names both. A number without a case gives
// "failed", as ERROR_READ_FAULT from PrintFileCommand does; Failed adds the number, so it can
// still be told apart.
std::string SpoolErrorText(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return "done";
    case ERROR_FILE_NOT_FOUND: return "the value does not exist";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "not a handle of that kind";
    case ERROR_INVALID_PARAMETER: return "invalid argument (or no such job)";
    case ERROR_INVALID_DATA: return "invalid data";
    case ERROR_BUSY: return "in use by a printer";
    case ERROR_ALREADY_EXISTS: return "already exists";
    case ERROR_INVALID_NAME: return "invalid name";
    case ERROR_INSUFFICIENT_BUFFER: return "buffer too small";
    case ERROR_UNKNOWN_PORT: return "no such port";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "no such printer driver";
    case ERROR_UNKNOWN_PRINTPROCESSOR: return "no such print processor";
    case ERROR_INVALID_PRINTER_NAME: return "no such printer (or an invalid printer name)";
    case ERROR_PRINTER_ALREADY_EXISTS: return "the printer already exists";
    case ERROR_INVALID_PRINTER_COMMAND: return "invalid printer command";
    case ERROR_INVALID_DATATYPE: return "unknown data type";
    case ERROR_INVALID_ENVIRONMENT: return "unknown environment";
    case ERROR_UNKNOWN_PRINT_MONITOR: return "no such port monitor";
    case ERROR_PRINTER_DRIVER_IN_USE: return "the driver is in use by a printer";
    case ERROR_PRINT_MONITOR_ALREADY_INSTALLED: return "the monitor already exists";
    case ERROR_PRINT_MONITOR_IN_USE: return "the monitor's port is in use by a printer";
    case ERROR_PRINTER_NOT_FOUND: return "the printer is gone";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_FAULT: return "the spooler's files cannot be written";
    case ERROR_FILE_CORRUPT: return "a record of the spooler is damaged (left as it is; repair or remove it by hand)";
    default: return "failed";
  }
}

}  // namespace zu::spool
