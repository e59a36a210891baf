// Ports and port monitors: EnumPortsW, EnumMonitorsW, AddMonitorW, DeleteMonitorW, XcvDataW, and the set-up of
// SpoolAdmin.h (ports, scripted monitor answers, restrictions).
#include <cstring>

#include "platform/spooler/Marshal.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolText.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

constexpr size_t kMaxName = 259;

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
  std::vector<PrinterRecord> printers;
  used = false;
  if (DWORD e = LoadPrinters(printers)) return e;
  for (const auto& p : printers)
    if (UsesPort(p, port)) used = true;
  return ERROR_SUCCESS;
}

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
  for (const auto& port : mine) {
    bool used = false;
    if (DWORD e = PortInUse(port.name, used)) return e;
    if (used) return ERROR_PRINT_MONITOR_IN_USE;
  }
  // Its ports go with it.
  for (const auto& port : mine)
    if (DWORD e = DeletePortFile(port.name)) return e;
  return DeleteMonitorFile(m.name);
}

template <class Change>
DWORD ChangeMonitor(std::u16string_view name, Change change) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  MonitorRecord m;
  if (DWORD e = LoadMonitor(name, m)) return e;
  change(m);
  return SaveMonitor(m);
}

DWORD Transceive(const PrinterHandle& h, std::u16string_view command, PBYTE out, DWORD cbOut, DWORD& needed,
                 DWORD& status) {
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
  for (const auto& a : m.answers) {
    if (a.command != command) continue;
    needed = static_cast<DWORD>(a.output.size());
    bool fits = a.output.empty() || (out && cbOut >= a.output.size());
    if (fits && !a.output.empty()) std::memcpy(out, a.output.data(), a.output.size());
    status = fits || a.status ? a.status : ERROR_INSUFFICIENT_BUFFER;
    break;
  }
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
    if (found != ERROR_UNKNOWN_PORT) return found;
    port.name = std::u16string(name);
    port.description = std::u16string(description);
    if (!monitor.empty()) {
      MonitorRecord m;
      if (DWORD e = LoadMonitor(monitor, m)) return e;
      port.hasMonitor = true;
      port.monitor = m.name;
    }
    if (DWORD e = SavePort(port)) return e;
  }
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
    for (auto& a : m.answers) {
      if (a.command != command) continue;
      a.status = status;
      a.output = output;
      return;
    }
    m.answers.push_back({std::u16string(command), status, output});
  });
}

DWORD ClearXcvAnswer(std::u16string_view monitor, std::u16string_view command) {
  return ChangeMonitor(monitor, [&](MonitorRecord& m) {
    std::erase_if(m.answers, [&](const XcvAnswer& a) { return a.command == command; });
  });
}

DWORD SetRestriction(std::u16string_view printer, Restriction restriction) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  PrinterRecord p;
  if (DWORD e = LoadPrinter(printer, p)) return e;
  p.restriction = restriction;
  return SavePrinter(p);
}

}  // namespace zu::spool

using namespace zu::spool;

BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE, DWORD, PBYTE pOutputData, DWORD cbOutputData,
              PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  auto h = LookupPrinterHandle(hXcv);
  if (!h || (h->kind != PrinterHandle::Kind::XcvPort && h->kind != PrinterHandle::Kind::XcvMonitor))
    return FailBool(ERROR_INVALID_HANDLE);
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus) return FailBool(ERROR_INVALID_PARAMETER);
  DWORD needed = 0, status = 0;
  if (DWORD e = Transceive(*h, pszDataName, pOutputData, cbOutputData, needed, status)) return FailBool(e);
  *pcbOutputNeeded = needed;
  *pdwStatus = status;
  return TRUE;
}

BOOL AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  if (Level != 2) return FailBool(ERROR_INVALID_LEVEL);
  if (!pMonitors) return FailBool(ERROR_INVALID_PARAMETER);
  MONITOR_INFO_2W info;
  std::memcpy(&info, pMonitors, sizeof info);
  std::u16string name;
  if (DWORD e = AddMonitor(info, name)) return FailBool(e);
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
    if (DWORD e = LoadMonitors(monitors)) return FailBool(e);
  }
  return PackResult(pMonitor, cbBuf, pcbNeeded, pcReturned, monitors.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < monitors.size(); ++i) {
      const MonitorRecord& m = monitors[i];
      if (Level == 1) {
        MONITOR_INFO_1W r{pk.String(m.name)};
        pk.Record(i, r);
      } else {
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
        r.pMonitorName = p.hasMonitor ? pk.String(p.monitor) : nullptr;
        r.pDescription = pk.String(p.description);
        r.fPortType = p.type;
        pk.Record(i, r);
      }
    }
  });
}
