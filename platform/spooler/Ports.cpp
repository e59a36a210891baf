// Ports and port monitors: EnumPortsW, EnumMonitorsW, AddMonitorW, DeleteMonitorW, XcvDataW, and the set-up of
// SpoolAdmin.h (ports, scripted monitor answers, restrictions).
#include <cerrno>
#include <cstring>

#include "platform/base/FileStore.h"
#include "platform/base/Utf.h"

#include "platform/spooler/Marshal.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolText.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Longest port or monitor name accepted, in UTF-16 units without the terminator.
constexpr size_t kMaxName = 259;

// A printer's port field may list several ports parted by commas. For "LPT1:,COM1:" (11 units) the
// pieces are 0 to 5 and 6 to 11, then start becomes 12 and the loop ends. Spaces around a comma
// are not trimmed, and an empty field is tested once as an empty name.
bool UsesPort(const PrinterRecord& p, std::u16string_view port) {
  std::u16string_view ports = p.port;
  size_t start = 0;
  do {
    size_t end = ports.find(u',', start);
    if (end == std::u16string_view::npos) end = ports.size();
    if (SameName(ports.substr(start, end - start), port)) return true;
    start = end + 1;
  } while (start <= ports.size());
  return false;
}

// ERROR_SUCCESS with `used` set, or why the printers cannot be read.
DWORD PortInUse(std::u16string_view port, bool& used) {
  // Both callers run this under the SpoolLock(true) that also covers the deletion it decides on.
  std::vector<PrinterRecord> printers;
  used = false;
  if (DWORD e = LoadPrinters(printers)) return e;
  for (const auto& p : printers)
    if (UsesPort(p, port)) used = true;
  return ERROR_SUCCESS;
}

// Zero marks a level without a record type; EnumPortsW turns it into ERROR_INVALID_LEVEL before
// any port is loaded.
size_t PortRecordSize(DWORD level) {
  return level == 1 ? sizeof(PORT_INFO_1W) : level == 2 ? sizeof(PORT_INFO_2W) : 0;
}

size_t MonitorRecordSize(DWORD level) {
  return level == 1 ? sizeof(MONITOR_INFO_1W) : level == 2 ? sizeof(MONITOR_INFO_2W) : 0;
}

DWORD AddMonitor(const MONITOR_INFO_2W& info, std::u16string& name) {
  if (!info.pName || !*info.pName || std::u16string_view(info.pName).size() > kMaxName)
    return ERROR_INVALID_PARAMETER;
  MonitorRecord m;
  if (DWORD e = CheckEnvironment(info.pEnvironment, m.environment)) return e;
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  MonitorRecord existing;
  // Only ERROR_UNKNOWN_PRINT_MONITOR means the name is free. Any other failure is passed on, so a
  // record that could not be read is not overwritten by the new one.
  DWORD found = LoadMonitor(info.pName, existing);
  if (found == ERROR_SUCCESS) return ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
  if (found != ERROR_UNKNOWN_PRINT_MONITOR) return found;
  m.name = info.pName;
  m.dll = info.pDLLName ? info.pDLLName : u"";
  name = m.name;
  return SaveMonitor(m);
}

DWORD DeleteMonitor(std::u16string_view name) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  MonitorRecord m;
  if (DWORD e = LoadMonitor(name, m)) return e;
  std::vector<PortRecord> ports, mine;
  if (DWORD e = LoadPorts(ports)) return e;
  for (const auto& port : ports)
    if (port.hasMonitor && SameName(port.monitor, m.name)) mine.push_back(port);
  // Every port of the monitor is checked before the first is deleted, so one port in use leaves
  // the monitor and all its ports in place.
  for (const auto& port : mine) {
    bool used = false;
    if (DWORD e = PortInUse(port.name, used)) return e;
    if (used) return ERROR_PRINT_MONITOR_IN_USE;
  }
  // Its ports go with it.
  for (const auto& port : mine)
    if (DWORD e = DeletePortFile(port.name)) return e;
  // The monitor's own record goes last: if deleting a port fails, the monitor is still there and
  // the call can be repeated for the ports that remain.
  return DeleteMonitorFile(m.name);
}

// Loads, changes and saves under one lock, so that an edit made in between is not written over.
// The callback runs only once the monitor has loaded and cannot report an error of its own.
template <class Change>
DWORD ChangeMonitor(std::u16string_view name, Change change) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  MonitorRecord m;
  if (DWORD e = LoadMonitor(name, m)) return e;
  change(m);
  return SaveMonitor(m);
}

// Cap on the call log in bytes: 1,048,576.
constexpr size_t kMaxXcvLog = 1 << 20;

std::string XcvLogPath() {
  return SpoolDir() + "/xcv.log";
}

// Two lower-case digits for each byte, high half first: 0x3A becomes "3a". FromHex accepts only
// this lower-case form.
std::string Hex(const BYTE* p, DWORD cb) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (DWORD i = 0; i < cb; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 0xF];
  }
  return s;
}

// The reverse of Hex: "3a" gives 3 * 16 + 10 = 58. An empty text is valid and gives no bytes,
// which is how a call without input reads back. On a bad digit `out` may hold the bytes decoded so
// far, so use it only when the result is true.
bool FromHex(const std::string& s, std::vector<BYTE>& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (char c : {s[i], s[i + 1]}) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<BYTE>(v));
  }
  return true;
}

// Every call is kept, so that tests see the bytes a caller sent; the oldest lines go past the cap.
void RecordXcvCall(const PrinterHandle& h, std::u16string_view command, const BYTE* pInput, DWORD cbInput) {
  // A log line is the kind and target, a tab, the command, a tab, then the input in hex, for
  // example "XcvPort LPT1:", "AddPort" and "4c00". ReadXcvLog splits at the first two tabs and
  // depends on this order.
  const std::string kind = h.kind == PrinterHandle::Kind::XcvPort ? "XcvPort " : "XcvMonitor ";
  std::string line = kind + zu::ToUtf8(h.name) + "\t" + zu::ToUtf8(std::u16string(command)) + "\t" +
                     (pInput ? Hex(pInput, cbInput) : std::string()) + "\n";
  SpoolLock lock(true);
  // Without the lock the call simply goes unrecorded; trouble with the log does not fail the
  // caller's XcvDataW.
  if (lock.Error()) return;
  std::string text;
  zu::store::ReadFile(XcvLogPath(), text, kMaxXcvLog * 2);
  text += line;
  while (text.size() > kMaxXcvLog && text.find('\n') != std::string::npos) text.erase(0, text.find('\n') + 1);
  zu::store::ReplaceFile(XcvLogPath(), text);
}

// The port name of a port command: the whole input for the local monitor, the first 64-character field (as in
// PORT_DATA_1 and DELETE_PORT_DATA_1) for any other. Empty when the input holds no terminated name.
std::u16string PortNameOf(std::u16string_view monitor, const BYTE* pInput, DWORD cbInput) {
  if (!pInput) return u"";
  // Twelve bytes for the local monitor make 6 characters, and an odd last byte is dropped. Other
  // monitors need the full 64-character field, so an input under 128 bytes is refused on the next
  // line before the copy could read past its end.
  const size_t cchField = SameName(monitor, kLocalPortMonitor) ? cbInput / sizeof(WCHAR) : MAX_PORTNAME_LEN;
  if (cchField * sizeof(WCHAR) > cbInput) return u"";
  // Copied out before it is searched, because the input is a plain byte pointer that need not be
  // aligned for WCHAR.
  std::u16string name(cchField, u'\0');
  std::memcpy(name.data(), pInput, cchField * sizeof(WCHAR));
  const size_t nEnd = name.find(u'\0');
  return nEnd == std::u16string::npos ? std::u16string() : name.substr(0, nEnd);
}

// What a monitor does with "AddPort", "ConfigPort" and "DeletePort" when no answer is scripted; false for any
// other command.
bool PortCommand(const PrinterHandle& h, std::u16string_view command, const BYTE* pInput, DWORD cbInput,
                 DWORD& status) {
  if (command != u"AddPort" && command != u"ConfigPort" && command != u"DeletePort") return false;
  const std::u16string name = PortNameOf(h.monitor, pInput, cbInput);
  // Also catches input that was null, too short or without a terminator, all of which PortNameOf
  // reports as an empty name.
  if (name.empty() || name.size() > kMaxName) {
    status = ERROR_INVALID_PARAMETER;
    return true;
  }
  if (command == u"AddPort") {
    status = AddPort(name, h.monitor);
    return true;
  }
  PortRecord port;
  {
    // Held for the lookup only, because DeletePort below takes its own SpoolLock.
    SpoolLock lock(false);
    status = lock.Error() ? lock.Error() : LoadPort(name, port);
  }
  // A port that belongs to another monitor, or to none, is answered as unknown, so a monitor's
  // handle cannot delete ports that are not its own. For "ConfigPort" this check is the whole
  // work: success means that the port exists under this monitor.
  if (status == ERROR_SUCCESS && (!port.hasMonitor || !SameName(port.monitor, h.monitor))) status = ERROR_UNKNOWN_PORT;
  if (status == ERROR_SUCCESS && command == u"DeletePort") status = DeletePort(name);
  return true;
}

DWORD Transceive(const PrinterHandle& h, std::u16string_view command, PBYTE out, DWORD cbOut, DWORD& needed,
                 DWORD& status, const BYTE* pInput, DWORD cbInput) {
  // Two results leave this function: the return value says whether the command reached a monitor,
  // and `status` is what the monitor answered. XcvDataW fails only on the first.
  if (h.monitor.empty()) return ERROR_INVALID_PRINT_MONITOR;
  MonitorRecord m;
  {
    SpoolLock lock(false);
    if (lock.Error()) return lock.Error();
    if (DWORD e = LoadMonitor(h.monitor, m)) return e;
    if (h.kind == PrinterHandle::Kind::XcvPort) {
      PortRecord port;
      if (LoadPort(h.name, port)) return ERROR_UNKNOWN_PORT;
    }
  }
  needed = 0;
  // A command the monitor was not told about, as a monitor answers a command it does not know.
  status = ERROR_INVALID_PARAMETER;
  // A scripted answer replaces the built-in behaviour completely: a scripted "AddPort" returns its
  // status and output but adds no port. Commands are compared exactly, including case.
  for (const auto& a : m.answers) {
    if (a.command != command) continue;
    needed = static_cast<DWORD>(a.output.size());
    // With 10 bytes of output and room for 4, `needed` is 10, nothing is copied and a scripted
    // status of 0 becomes ERROR_INSUFFICIENT_BUFFER. A nonzero scripted status is kept whether or
    // not the output fits.
    bool fits = a.output.empty() || (out && cbOut >= a.output.size());
    if (fits && !a.output.empty()) std::memcpy(out, a.output.data(), a.output.size());
    status = fits || a.status ? a.status : ERROR_INSUFFICIENT_BUFFER;
    return ERROR_SUCCESS;
  }
  // Runs after the lock's scope has ended, since port commands lock for themselves. The result can
  // be ignored: for other commands `status` keeps the ERROR_INVALID_PARAMETER set above.
  PortCommand(h, command, pInput, cbInput, status);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD AddPort(std::u16string_view name, std::u16string_view monitor, std::u16string_view description) {
  if (name.empty() || name.size() > kMaxName) return ERROR_INVALID_PARAMETER;
  {
    SpoolLock lock(true);
    if (lock.Error()) return lock.Error();
    PortRecord port;
    DWORD found = LoadPort(name, port);
    if (found == ERROR_SUCCESS) return ERROR_ALREADY_EXISTS;
    // Only ERROR_UNKNOWN_PORT lets the port be created; another load error might hide an existing
    // record that saving would replace.
    if (found != ERROR_UNKNOWN_PORT) return found;
    port.name = std::u16string(name);
    port.description = std::u16string(description);
    if (!monitor.empty()) {
      MonitorRecord m;
      if (DWORD e = LoadMonitor(monitor, m)) return e;
      port.hasMonitor = true;
      // Keeps the spelling of the monitor's own record, not the caller's. An empty monitor
      // argument leaves hasMonitor alone, and EnumPortsW then reports no monitor for the port.
      port.monitor = m.name;
    }
    if (DWORD e = SavePort(port)) return e;
  }
  // Sent once the port is saved and the lock's scope has ended, so a process woken by it can lock
  // and find the new port.
  NoteChange(u"", PRINTER_CHANGE_ADD_PORT);
  return ERROR_SUCCESS;
}

DWORD DeletePort(std::u16string_view name) {
  {
    SpoolLock lock(true);
    if (lock.Error()) return lock.Error();
    PortRecord port;
    if (DWORD e = LoadPort(name, port)) return e;
    bool used = false;
    if (DWORD e = PortInUse(port.name, used)) return e;
    // A port listed by even one printer stays, or that printer would be left naming a port that is
    // gone.
    if (used) return ERROR_BUSY;
    if (DWORD e = DeletePortFile(port.name)) return e;
  }
  NoteChange(u"", PRINTER_CHANGE_DELETE_PORT);
  return ERROR_SUCCESS;
}

DWORD SetXcvAnswer(std::u16string_view monitor, std::u16string_view command, DWORD status,
                   const std::vector<BYTE>& output) {
  if (command.empty()) return ERROR_INVALID_PARAMETER;
  return ChangeMonitor(monitor, [&](MonitorRecord& m) {
    // Updates the command's entry in place, so there is one per command; Transceive stops at the
    // first match and would not reach a newer duplicate.
    for (auto& a : m.answers) {
      if (a.command != command) continue;
      a.status = status;
      a.output = output;
      return;
    }
    m.answers.push_back({std::u16string(command), status, output});
  });
}

// Clearing a command that has no answer is not an error. Afterwards the port commands fall back to
// PortCommand and others to ERROR_INVALID_PARAMETER.
DWORD ClearXcvAnswer(std::u16string_view monitor, std::u16string_view command) {
  return ChangeMonitor(monitor, [&](MonitorRecord& m) {
    std::erase_if(m.answers, [&](const XcvAnswer& a) { return a.command == command; });
  });
}

DWORD ReadXcvLog(std::vector<XcvCall>& calls) {
  calls.clear();
  std::string text;
  {
    SpoolLock lock(false);
    if (lock.Error()) return lock.Error();
    const int err = zu::store::ReadFile(XcvLogPath(), text, kMaxXcvLog * 2);
    // No log file yet means no calls, so the list stays empty and the read succeeds.
    if (err == ENOENT) return ERROR_SUCCESS;
    if (err) return ERROR_CANTREAD;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t tab1 = line.find('\t');
    // Passes npos on when the first tab is missing, so the single test below covers both and skips
    // the line.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    XcvCall call;
    call.target = zu::ToUtf16(line.substr(0, tab1));
    // In "XcvPort LPT1:", tab, "AddPort", tab, the tabs stand at 13 and 21, and 21 - 13 - 1 = 7 is
    // the length of the command.
    call.command = zu::ToUtf16(line.substr(tab1 + 1, tab2 - tab1 - 1));
    if (FromHex(line.substr(tab2 + 1), call.input)) calls.push_back(std::move(call));
  }
  return ERROR_SUCCESS;
}

DWORD ClearXcvLog() {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  // The log is emptied, not removed; a nonzero result from ReplaceFile is reported as
  // ERROR_CANTWRITE.
  return zu::store::ReplaceFile(XcvLogPath(), "") ? ERROR_CANTWRITE : ERROR_SUCCESS;
}

DWORD SetRestriction(std::u16string_view printer, Restriction restriction) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  // The whole record is loaded and saved again under the same lock, so the printer's other fields
  // go back as they were read.
  PrinterRecord p;
  if (DWORD e = LoadPrinter(printer, p)) return e;
  p.restriction = restriction;
  return SavePrinter(p);
}

}  // namespace zu::spool

using namespace zu::spool;

BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
              DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  auto h = LookupPrinterHandle(hXcv);
  if (!h || (h->kind != PrinterHandle::Kind::XcvPort && h->kind != PrinterHandle::Kind::XcvMonitor))
    return FailBool(ERROR_INVALID_HANDLE);
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus || (!pInputData && cbInputData != 0))
    return FailBool(ERROR_INVALID_PARAMETER);
  // Recorded before the command runs, so calls that Transceive then refuses appear in the log too.
  // Calls turned away by the argument checks above do not.
  RecordXcvCall(*h, pszDataName, pInputData, cbInputData);
  DWORD needed = 0, status = 0;
  if (DWORD e = Transceive(*h, pszDataName, pOutputData, cbOutputData, needed, status, pInputData, cbInputData))
    return FailBool(e);
  *pcbOutputNeeded = needed;
  *pdwStatus = status;
  // TRUE means only that an answer came back; the monitor's own error, if any, is in *pdwStatus.
  // When the call fails, neither output is written.
  return TRUE;
}

BOOL AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  if (Level != 2) return FailBool(ERROR_INVALID_LEVEL);
  if (!pMonitors) return FailBool(ERROR_INVALID_PARAMETER);
  MONITOR_INFO_2W info;
  // Copied because the byte pointer need not be aligned for the structure. The texts inside are
  // still the caller's and are read through its pointers.
  std::memcpy(&info, pMonitors, sizeof info);
  std::u16string name;
  if (DWORD e = AddMonitor(info, name)) return FailBool(e);
  // Monitors are announced with the port bit, so a handle that filters on added ports is signalled
  // for a new monitor as well.
  NoteChange(u"", PRINTER_CHANGE_ADD_PORT);
  return TRUE;
}

BOOL DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  std::u16string env;
  if (DWORD e = CheckEnvironment(pEnvironment, env)) return FailBool(e);
  if (!pMonitorName || !*pMonitorName) return FailBool(ERROR_INVALID_PARAMETER);
  if (DWORD e = DeleteMonitor(pMonitorName)) return FailBool(e);
  NoteChange(u"", PRINTER_CHANGE_DELETE_PORT);
  return TRUE;
}

BOOL EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  size_t size = MonitorRecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  std::vector<MonitorRecord> monitors;
  {
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    // The records are held in a local vector, so the filler's two passes see the same list
    // although the lock is released before packing.
    if (DWORD e = LoadMonitors(monitors)) return FailBool(e);
  }
  return PackResult(pMonitor, cbBuf, pcbNeeded, pcReturned, monitors.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < monitors.size(); ++i) {
      const MonitorRecord& m = monitors[i];
      if (Level == 1) {
        MONITOR_INFO_1W r{pk.String(m.name)};
        pk.Record(i, r);
      } else {
        // Braced initialisers run left to right, so the texts are laid out as name, environment,
        // DLL in both passes. While measuring, each pointer is null and Record writes nothing.
        MONITOR_INFO_2W r{pk.String(m.name), pk.String(m.environment), pk.String(m.dll)};
        pk.Record(i, r);
      }
    }
  });
}

BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  size_t size = PortRecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  std::vector<PortRecord> ports;
  {
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    if (DWORD e = LoadPorts(ports)) return FailBool(e);
  }
  return PackResult(pPort, cbBuf, pcbNeeded, pcReturned, ports.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < ports.size(); ++i) {
      const PortRecord& p = ports[i];
      if (Level == 1) {
        PORT_INFO_1W r{pk.String(p.name)};
        pk.Record(i, r);
      } else {
        PORT_INFO_2W r{};
        r.pPortName = pk.String(p.name);
        // A port without a monitor gets a null pointer, which takes no room in the buffer, whereas
        // an empty description still takes its terminating zero.
        r.pMonitorName = p.hasMonitor ? pk.String(p.monitor) : nullptr;
        r.pDescription = pk.String(p.description);
        r.fPortType = p.type;
        pk.Record(i, r);
      }
    }
  });
}
