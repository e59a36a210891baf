// Printers: OpenPrinterW, ClosePrinter, AddPrinterW, DeletePrinter, EnumPrintersW, GetPrinterW, SetPrinterW and
// the default printer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/WideString.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/DevMode.h"
#include "platform/spooler/Marshal.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolText.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Implements the printer calls of the spooler API over records kept by the spool store. Each
// exported call checks its arguments, resolves a handle to a PrinterHandle where it takes one, and
// works under a SpoolLock, taken with true where records change and false where they are only
// read. A handle keeps just the printer's name, so the record is loaded afresh on each use and a
// deleted printer shows up as a load failure. The default printer is held in the server record,
// not in the printer's attributes, and is merged in when attributes are reported. Reads go through
// PrinterView and FillPrinter, and writes through ApplyInfo2 or ControlPrinter, then SavePrinter.
constexpr size_t kMaxPrinterName = 220;
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00040000;
// The trailing space belongs to the prefix: what follows it is taken whole as the monitor or port
// name.
constexpr std::u16string_view kXcvMonitor = u",XcvMonitor ";
constexpr std::u16string_view kXcvPort = u",XcvPort ";

// Makes null and empty the same, so OpenPrinterW with either one opens the server and
// SetDefaultPrinterW with either one picks a printer itself.
std::u16string Text(LPCWSTR s) {
  return s ? std::u16string(s) : std::u16string();
}

bool ValidPrinterName(std::u16string_view name) {
  // A backslash would make a server path of it, a comma an option ("Fax,Job 3").
  return !name.empty() && name.size() <= kMaxPrinterName && name.find_first_of(u"\\,") == std::u16string_view::npos;
}

// Succeeds only if each listed port loads, and stops at the first that does not, returning its
// error.
DWORD CheckPorts(std::u16string_view ports) {
  // A printer may print to several ports ("LPT1:,LPT2:").
  size_t start = 0;
  do {
    size_t end = ports.find(u',', start);
    if (end == std::u16string_view::npos) end = ports.size();
    PortRecord port;
    if (DWORD e = LoadPort(ports.substr(start, end - start), port)) return e;
    // Steps over the comma. For "LPT1:,LPT2:" (11 characters) start goes 0, 6, 12 and the loop
    // ends. The test is <= so that an empty string or a trailing comma still gets its empty last
    // name looked up instead of being skipped.
    start = end + 1;
  } while (start <= ports.size());
  return ERROR_SUCCESS;
}

// The granted rights of a printer handle; ERROR_ACCESS_DENIED when the restriction forbids the ask.
DWORD GrantPrinterAccess(const PrinterRecord& p, DWORD desired, DWORD& granted) {
  const DWORD kAdmin = PRINTER_ACCESS_ADMINISTER | WRITE_DAC | WRITE_OWNER | DELETE;
  bool restricted = p.restriction != Restriction::None;
  // MAXIMUM_ALLOWED is never refused: a restricted printer yields use only, any other yields full
  // access. Other bits in the request are ignored on this path.
  if (desired & MAXIMUM_ALLOWED) {
    granted = restricted ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  // Generic rights are turned into printer rights before the restriction test, so GENERIC_ALL on a
  // restricted printer is refused just like an explicit request to administer.
  if (desired & GENERIC_ALL) desired |= PRINTER_ALL_ACCESS;
  if (desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) desired |= PRINTER_ACCESS_USE;
  if (restricted && (desired & kAdmin)) return ERROR_ACCESS_DENIED;
  // Bits that are not printer rights are dropped, and the right to use the printer is added
  // whatever was asked. CanAdminister later reads this mask, so a handle opened for use only
  // cannot change the printer.
  granted = (desired & (PRINTER_ALL_ACCESS | PRINTER_ACCESS_MANAGE_LIMITED)) | PRINTER_ACCESS_USE;
  return ERROR_SUCCESS;
}

// The empty test keeps "no default" from being compared with a printer name at all.
bool IsDefault(const ServerRecord& server, const PrinterRecord& p) {
  return !server.defaultPrinter.empty() && SameName(server.defaultPrinter, p.name);
}

// Everything FillPrinter needs for one printer, gathered beforehand. The printer pointer is
// borrowed: the record must stay alive and in place until packing is done.
struct PrinterView {
  const PrinterRecord* printer;
  DWORD jobs;
  bool isDefault;
  std::vector<BYTE> devMode;
};

// Called with the spool lock held, so that the job count, the default mark and the record belong
// to the same state.
PrinterView ViewOf(const PrinterRecord& p, const ServerRecord& server) {
  return {&p, static_cast<DWORD>(JobCount(p.name)), IsDefault(server, p),
          CurrentDevMode(p.devMode, p.name, p.driver)};
}

// The stored default bit is masked out and set again from the server record, so at most the
// current default carries it, whatever an old printer record says.
DWORD AttributesOf(const PrinterView& v) {
  DWORD a = v.printer->attributes & ~PRINTER_ATTRIBUTE_DEFAULT;
  return v.isDefault ? a | PRINTER_ATTRIBUTE_DEFAULT : a;
}

// Zero means an unsupported level; EnumPrintersW and GetPrinterW use it as their level check
// before they load anything.
size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    default: return 0;
  }
}

// Strings and the DEVMODE go through the packer first, since the fixed record needs their pointers
// before it is placed at index. The final branch is level 5, because RecordSize has already turned
// away the rest.
void FillPrinter(DWORD level, const PrinterView& v, size_t index, Packer& pk) {
  const PrinterRecord& p = *v.printer;
  if (level == 1) {
    PRINTER_INFO_1W r{};
    r.Flags = PRINTER_ENUM_ICON8;
    // The description joins name, driver and location: "Office", "Generic" and "Room 2" give
    // "Office,Generic,Room 2". Empty parts keep their commas.
    r.pDescription = pk.String(p.name + u"," + p.driver + u"," + p.location);
    r.pName = pk.String(p.name);
    r.pComment = pk.String(p.comment);
    pk.Record(index, r);
  } else if (level == 2) {
    PRINTER_INFO_2W r{};
    r.pServerName = nullptr;  // a local printer
    r.pPrinterName = pk.String(p.name);
    r.pShareName = pk.String(p.shareName);
    r.pPortName = pk.String(p.port);
    r.pDriverName = pk.String(p.driver);
    r.pComment = pk.String(p.comment);
    r.pLocation = pk.String(p.location);
    r.pDevMode = reinterpret_cast<LPDEVMODEW>(pk.Bytes(v.devMode));
    r.pSepFile = pk.String(p.sepFile);
    r.pPrintProcessor = pk.String(p.printProcessor);
    r.pDatatype = pk.String(p.datatype);
    r.pParameters = pk.String(p.parameters);
    r.pSecurityDescriptor = nullptr;
    r.Attributes = AttributesOf(v);
    r.Priority = p.priority;
    r.DefaultPriority = p.defaultPriority;
    r.StartTime = p.startTime;
    r.UntilTime = p.untilTime;
    r.Status = p.status;
    r.cJobs = v.jobs;
    r.AveragePPM = 0;
    pk.Record(index, r);
  } else if (level == 4) {
    PRINTER_INFO_4W r{};
    r.pPrinterName = pk.String(p.name);
    r.pServerName = nullptr;
    r.Attributes = AttributesOf(v);
    pk.Record(index, r);
  } else {
    PRINTER_INFO_5W r{};
    r.pPrinterName = pk.String(p.name);
    r.pPortName = pk.String(p.port);
    r.Attributes = AttributesOf(v);
    r.DeviceNotSelectedTimeout = 15000;
    r.TransmissionRetryTimeout = 45000;
    pk.Record(index, r);
  }
}

// Copies a registry tree (printer data, on a rename).
DWORD CopyTree(HKEY from, HKEY to) {
  for (DWORD i = 0;; ++i) {
    WCHAR name[ZU_REG_MAX_VALUE_NAME + 1];
    DWORD cch = ZU_REG_MAX_VALUE_NAME + 1, type = 0, cb = 0;
    LSTATUS e = RegEnumValueW(from, i, name, &cch, nullptr, &type, nullptr, &cb);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e) return static_cast<DWORD>(e);
    std::vector<BYTE> data(cb);
    // The sizing call replaced cch with the length of the name, so the full buffer size has to be
    // restored before the second call.
    cch = ZU_REG_MAX_VALUE_NAME + 1;
    if ((e = RegEnumValueW(from, i, name, &cch, nullptr, &type, data.data(), &cb))) return static_cast<DWORD>(e);
    if ((e = RegSetValueExW(to, name, 0, type, data.data(), cb))) return static_cast<DWORD>(e);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[ZU_REG_MAX_KEY_NAME + 1];
    DWORD cch = ZU_REG_MAX_KEY_NAME + 1;
    LSTATUS e = RegEnumKeyExW(from, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e) return static_cast<DWORD>(e);
    HKEY a = nullptr, b = nullptr;
    if ((e = RegOpenKeyExW(from, name, 0, KEY_READ, &a))) return static_cast<DWORD>(e);
    e = RegCreateKeyExW(to, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, nullptr);
    // If the target key could not be created, b is still null, so the recursion is skipped; a is
    // closed on both paths.
    DWORD r = e ? static_cast<DWORD>(e) : CopyTree(a, b);
    RegCloseKey(a);
    if (b) RegCloseKey(b);
    if (r) return r;
  }
  return ERROR_SUCCESS;
}

// Not found counts as success at both steps: a printer may never have had data, and the tree
// delete may already have taken the key itself.
DWORD DeletePrinterData(std::u16string_view printer) {
  std::u16string key = PrinterDataKey(printer);
  LSTATUS e = RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  if (e == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (e) return static_cast<DWORD>(e);
  e = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(e);
}

// Copies and then deletes, as the source must survive until the copy is complete. A printer
// without a data key has nothing to move, which is success.
DWORD MovePrinterData(std::u16string_view from, std::u16string_view to) {
  HKEY a = nullptr, b = nullptr;
  std::u16string fromKey = PrinterDataKey(from), toKey = PrinterDataKey(to);
  LSTATUS e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, fromKey.c_str(), 0, KEY_READ, &a);
  if (e == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (e) return static_cast<DWORD>(e);
  e = RegCreateKeyExW(HKEY_LOCAL_MACHINE, toKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, nullptr);
  DWORD r = e ? static_cast<DWORD>(e) : CopyTree(a, b);
  RegCloseKey(a);
  if (b) RegCloseKey(b);
  if (r) {
    // Removes the partial copy, so a failed move leaves the data under the old name only.
    DeletePrinterData(to);
    return r;
  }
  return DeletePrinterData(from);
}

// Moves all that is filed under the printer's name: registry data, spool directory, jobs and the
// default setting. It changes p.name but does not save p; SetPrinter does that afterwards. The
// caller must hold the lock for writing throughout.
DWORD Rename(PrinterRecord& p, std::u16string_view newName) {
  if (!ValidPrinterName(newName)) return ERROR_INVALID_PRINTER_NAME;
  std::u16string oldName = p.name;
  std::vector<JobRecord> jobs;
  // The jobs are read while they can still be found under the old name, before the directory
  // moves.
  if (DWORD e = LoadJobs(oldName, jobs)) return e;
  // Two spellings that map to the same file name share one directory, so there is nothing to move
  // and no other printer to collide with; only the stored names below change.
  if (FileNameOf(oldName) != FileNameOf(newName)) {
    PrinterRecord other;
    DWORD found = LoadPrinter(newName, other);
    if (found == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
    // ERROR_INVALID_PRINTER_NAME is the load result for "no such printer" and is the one that lets
    // the rename go on. Any other error may mean a record exists, and its files must not be
    // deleted.
    if (found != ERROR_INVALID_PRINTER_NAME) return found;
    DeletePrinterFiles(newName);  // leftovers of a printer that was never completed
    if (DWORD e = MovePrinterData(oldName, newName)) return e;
    if (std::rename(PrinterDir(oldName).c_str(), PrinterDir(newName).c_str()) != 0) {
      // The directory stayed where it was, so the registry data is moved back to match it.
      MovePrinterData(newName, oldName);
      return ERROR_WRITE_FAULT;
    }
  }
  p.name = std::u16string(newName);
  for (JobRecord& j : jobs) {
    j.printer = p.name;
    SaveJob(j);
  }
  ServerRecord server;
  // The default is stored by name, so it has to follow the rename or it would point at a printer
  // that no longer exists.
  if (LoadServer(server) == ERROR_SUCCESS && SameName(server.defaultPrinter, oldName)) {
    server.defaultPrinter = p.name;
    SaveServer(server);
  }
  return ERROR_SUCCESS;
}

// Checks and applies a PRINTER_INFO_2W. A null pointer leaves its field as it was, while the plain
// numbers and attributes are taken as given. Driver and port are assigned before later checks can
// fail, so p is partly changed on an error: callers pass a copy or a new record and discard it
// then.
DWORD ApplyInfo2(PrinterRecord& p, const PRINTER_INFO_2W& info) {
  if (info.pDriverName) {
    DriverRecord d;
    if (DWORD e = LoadDriver(info.pDriverName, d)) return e;
    // Takes the driver's own stored name instead of the caller's spelling.
    p.driver = d.name;
  }
  if (info.pPortName) {
    if (DWORD e = CheckPorts(info.pPortName)) return e;
    p.port = info.pPortName;
  }
  // Only "winprint" is accepted, and the name is not stored. For print processor and data type an
  // empty string means the same as null: no change.
  if (info.pPrintProcessor && *info.pPrintProcessor && !SameName(info.pPrintProcessor, u"winprint"))
    return ERROR_UNKNOWN_PRINTPROCESSOR;
  if (info.pDatatype && *info.pDatatype && !KnownDatatype(info.pDatatype)) return ERROR_INVALID_DATATYPE;
  std::vector<BYTE> dm;
  if (info.pDevMode && !CopyDevMode(info.pDevMode, dm)) return ERROR_INVALID_PARAMETER;
  if (info.pShareName) p.shareName = info.pShareName;
  if (info.pComment) p.comment = info.pComment;
  if (info.pLocation) p.location = info.pLocation;
  if (info.pSepFile) p.sepFile = info.pSepFile;
  if (info.pDatatype && *info.pDatatype) p.datatype = info.pDatatype;
  if (info.pParameters) p.parameters = info.pParameters;
  if (!dm.empty()) {
    // Settings are merged over the current ones, not swapped in. This comes after the driver
    // assignment, so the base is built for the new driver when both change in one call.
    std::vector<BYTE> merged = CurrentDevMode(p.devMode, p.name, p.driver);
    MergeDevMode(merged, dm);
    p.devMode = merged;
  }
  // The default bit is not stored with a printer; AttributesOf works it out from the server
  // record.
  p.attributes = info.Attributes & ~PRINTER_ATTRIBUTE_DEFAULT;
  p.priority = info.Priority;
  p.defaultPriority = info.DefaultPriority;
  p.startTime = info.StartTime;
  p.untilTime = info.UntilTime;
  return ERROR_SUCCESS;
}

// Removes every job of the printer; jobs still being written or printed are marked and go when that ends.
DWORD PurgeJobs(const PrinterRecord& p) {
  std::vector<JobRecord> jobs;
  if (DWORD e = LoadJobs(p.name, jobs)) return e;
  for (JobRecord& j : jobs) {
    // A job in either state is still in use, so its files stay and only the deleting mark is
    // saved.
    if (j.status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING)) {
      j.status |= JOB_STATUS_DELETING;
      SaveJob(j);
    } else {
      DeleteJobFiles(p.name, j.id);
    }
  }
  return ERROR_SUCCESS;
}

// Changes only the record in memory, apart from a purge, which acts on the jobs at once;
// SetPrinter saves p afterwards. The change flags add up: a purge reports both the deleted jobs
// and the printer change.
DWORD ControlPrinter(PrinterRecord& p, DWORD command, LPBYTE pPrinter, DWORD& change) {
  switch (command) {
    case PRINTER_CONTROL_PAUSE: p.status |= PRINTER_STATUS_PAUSED; break;
    case PRINTER_CONTROL_RESUME: p.status &= ~PRINTER_STATUS_PAUSED; break;
    case PRINTER_CONTROL_PURGE:
      if (DWORD e = PurgeJobs(p)) return e;
      change |= PRINTER_CHANGE_DELETE_JOB;
      break;
    case PRINTER_CONTROL_SET_STATUS: {
      if (!pPrinter) return ERROR_INVALID_PARAMETER;
      DWORD status = 0;
      // Here pPrinter points to a status word and not to a printer record. The value replaces the
      // whole status, so a pause set earlier is lost unless its bit is included.
      std::memcpy(&status, pPrinter, sizeof status);
      p.status = status;
      break;
    }
    default: return ERROR_INVALID_PRINTER_COMMAND;
  }
  change |= PRINTER_CHANGE_SET_PRINTER;
  return ERROR_SUCCESS;
}

// Carries out SetPrinterW under the lock its caller holds. A non-zero command wins and the level
// is then ignored. oldName is set before any change, so that the caller can tell a rename from
// other changes by comparing it with h.name.
DWORD SetPrinter(PrinterHandle& h, DWORD level, LPBYTE pPrinter, DWORD command, DWORD& change,
                 std::u16string& oldName) {
  PrinterRecord p;
  if (DWORD e = PrinterOf(h, p)) return e;
  if (!CanAdminister(h)) return ERROR_ACCESS_DENIED;
  oldName = p.name;
  if (command) {
    if (DWORD e = ControlPrinter(p, command, pPrinter, change)) return e;
  } else if (!pPrinter) {
    return ERROR_INVALID_PARAMETER;
  } else if (level == 2) {
    PRINTER_INFO_2W info;
    std::memcpy(&info, pPrinter, sizeof info);
    // Works on a copy, so an error in ApplyInfo2 or Rename returns before p or the handle changes.
    PrinterRecord updated = p;
    if (DWORD e = ApplyInfo2(updated, info)) return e;
    // The comparison is exact, so a change of case alone also goes through Rename.
    if (info.pPrinterName && std::u16string_view(info.pPrinterName) != p.name) {
      if (DWORD e = Rename(updated, info.pPrinterName)) return e;
      // This handle follows the new name. Other handles opened under the old name keep it and look
      // the printer up by it.
      h.name = updated.name;
    }
    p = updated;
    change |= PRINTER_CHANGE_SET_PRINTER;
  } else if (level == 4 || level == 5) {
    DWORD attributes = 0;
    LPWSTR port = nullptr;
    if (level == 4) {
      attributes = reinterpret_cast<PRINTER_INFO_4W*>(pPrinter)->Attributes;
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_5W*>(pPrinter);
      attributes = info->Attributes;
      port = info->pPortName;
    }
    if (port) {
      if (DWORD e = CheckPorts(port)) return e;
      p.port = port;
    }
    // Levels 4 and 5 replace the attributes as a whole; a null port in level 5 leaves the port
    // alone.
    p.attributes = attributes & ~PRINTER_ATTRIBUTE_DEFAULT;
    change |= PRINTER_CHANGE_SET_PRINTER;
  } else {
    return ERROR_INVALID_LEVEL;
  }
  return SavePrinter(p);
}

// Handles names such as ",XcvMonitor Local Port", where the text after the prefix must be a known
// monitor or port. The prefix match is exact in case. For a monitor any load error becomes
// ERROR_INVALID_PRINTER_NAME, while a port's load error is passed on as it is.
DWORD OpenSpecial(std::u16string_view name, PrinterHandle& h) {
  if (name.substr(0, kXcvMonitor.size()) == kXcvMonitor) {
    MonitorRecord m;
    if (LoadMonitor(name.substr(kXcvMonitor.size()), m)) return ERROR_INVALID_PRINTER_NAME;
    h.kind = PrinterHandle::Kind::XcvMonitor;
    h.name = h.monitor = m.name;
    return ERROR_SUCCESS;
  }
  if (name.substr(0, kXcvPort.size()) == kXcvPort) {
    PortRecord port;
    if (DWORD e = LoadPort(name.substr(kXcvPort.size()), port)) return e;
    h.kind = PrinterHandle::Kind::XcvPort;
    h.name = port.name;
    // A port may have no monitor, in which case the handle's monitor stays empty.
    h.monitor = port.hasMonitor ? port.monitor : u"";
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PRINTER_NAME;
}

// Fills h according to the form of the name: empty is the server, a leading comma is an Xcv name,
// anything else is a printer. The defaults are checked before the lock is taken. On an error h may
// be half filled, and OpenPrinterW then drops it without giving it a handle.
DWORD Open(LPCWSTR pPrinterName, const PRINTER_DEFAULTSW* pDefault, PrinterHandle& h) {
  std::u16string name = Text(pPrinterName);
  DWORD desired = pDefault ? pDefault->DesiredAccess : 0;
  if (pDefault && pDefault->pDevMode) {
    if (!CopyDevMode(pDefault->pDevMode, h.devMode)) return ERROR_INVALID_PARAMETER;
    h.hasDevMode = true;
  }
  if (pDefault && pDefault->pDatatype) {
    if (!KnownDatatype(pDefault->pDatatype)) return ERROR_INVALID_DATATYPE;
    h.datatype = pDefault->pDatatype;
  }
  SpoolLock lock(false);
  if (lock.Error()) return lock.Error();
  if (name.empty()) {
    h.kind = PrinterHandle::Kind::Server;
    h.access = desired ? desired : SERVER_ACCESS_ENUMERATE;
    return ERROR_SUCCESS;
  }
  // Has to come before ValidPrinterName, which rejects any name with a comma.
  if (name[0] == u',') {
    h.access = desired;
    return OpenSpecial(name, h);
  }
  // "\\server\queue": there is no other machine to ask.
  if (!ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  PrinterRecord p;
  if (DWORD e = LoadPrinter(name, p)) return e;
  // Asking for no rights is treated as asking to use the printer.
  if (DWORD e = GrantPrinterAccess(p, desired ? desired : PRINTER_ACCESS_USE, h.access)) return e;
  h.kind = PrinterHandle::Kind::Printer;
  h.name = p.name;
  return ERROR_SUCCESS;
}

// Creates a printer and fills p for the caller. The lock is held from the check for an existing
// name to the save, so the answer still holds when the record is written.
DWORD AddPrinter(const PRINTER_INFO_2W& info, PrinterRecord& p) {
  std::u16string name = Text(info.pPrinterName);
  if (!ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  if (!info.pDriverName || !*info.pDriverName) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!info.pPortName || !*info.pPortName) return ERROR_UNKNOWN_PORT;
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  PrinterRecord existing;
  DWORD found = LoadPrinter(name, existing);
  if (found == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
  // A damaged record is a printer still: its jobs and data are not swept away as leftovers.
  if (found != ERROR_INVALID_PRINTER_NAME) return found;
  p.name = name;
  p.port = info.pPortName;
  // Runs before anything on disk is touched, so a bad driver, port or DEVMODE leaves no trace.
  if (DWORD e = ApplyInfo2(p, info)) return e;
  // Zero is raised to 1, so a new printer is not stored with priority 0.
  if (p.priority == 0) p.priority = 1;
  DeletePrinterFiles(name);  // leftovers of a printer that was never completed
  if (DWORD e = SavePrinter(p)) {
    // A failed save must not leave a half-made printer behind.
    DeletePrinterFiles(name);
    return e;
  }
  if (info.Attributes & PRINTER_ATTRIBUTE_DEFAULT) {
    ServerRecord server;
    LoadServer(server);  // a damaged record is replaced by this explicit choice
    server.defaultPrinter = p.name;
    SaveServer(server);
  }
  return ERROR_SUCCESS;
}

// Checks the handle and its rights, then removes files, registry data and the default setting in
// one locked stretch. name receives the stored name of the printer.
DWORD DeleteOne(const PrinterHandle& h, std::u16string& name) {
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  PrinterRecord p;
  if (DWORD e = PrinterOf(h, p)) return e;
  if (!CanAdminister(h)) return ERROR_ACCESS_DENIED;
  name = p.name;
  // The notice is given while the printer's record still exists; after the next step its name no
  // longer loads.
  NoteChange(p.name, PRINTER_CHANGE_DELETE_PRINTER);
  if (DWORD e = DeletePrinterFiles(p.name)) return e;
  DeletePrinterData(p.name);
  ServerRecord server;
  if (LoadServer(server) == ERROR_SUCCESS && SameName(server.defaultPrinter, p.name)) {
    // No other printer is promoted: GetDefaultPrinterW reports ERROR_FILE_NOT_FOUND until a new
    // default is set.
    server.defaultPrinter.clear();
    SaveServer(server);
  }
  return ERROR_SUCCESS;
}

}  // namespace

bool KnownDatatype(std::u16string_view type) {
  static const std::u16string_view kTypes[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]",
                                               u"NT EMF 1.003", u"NT EMF 1.006",      u"NT EMF 1.007",
                                               u"NT EMF 1.008", u"TEXT",              u"XPS_PASS",
                                               u"XPS2GDI"};
  // The whole name has to match, so "NT EMF" without a version is not known.
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](auto t) { return SameName(t, type); });
}

DWORD PrinterOf(const PrinterHandle& handle, PrinterRecord& out) {
  if (handle.kind != PrinterHandle::Kind::Printer) return ERROR_INVALID_HANDLE;
  // Every load error is folded into one, so callers cannot tell a deleted printer from a record
  // that fails to load.
  return LoadPrinter(handle.name, out) ? ERROR_PRINTER_NOT_FOUND : ERROR_SUCCESS;
}

}  // namespace zu::spool

using namespace zu::spool;

// The handle is entered in the table and written to *phPrinter only after the open has succeeded;
// on failure *phPrinter is left untouched.
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return FailBool(ERROR_INVALID_PARAMETER);
  auto h = std::make_shared<PrinterHandle>();
  if (DWORD e = Open(pPrinterName, pDefault, *h)) return FailBool(e);
  HANDLE handle = InsertPrinterHandle(std::move(h));
  *phPrinter = handle;
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  // A document left open is ended, as the spooler does for a handle that goes away.
  if (h->jobId) EndDocPrinter(hPrinter);
  RemovePrinterHandle(hPrinter);
  return TRUE;
}

// Accepts only level 2 and an empty or null server name. The structure is copied out of the
// caller's byte buffer, so that buffer needs no special alignment.
HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (pName && *pName) return Fail<HANDLE>(ERROR_INVALID_NAME, nullptr);
  if (Level != 2) return Fail<HANDLE>(ERROR_INVALID_LEVEL, nullptr);
  if (!pPrinter) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
  PRINTER_INFO_2W info;
  std::memcpy(&info, pPrinter, sizeof info);
  PrinterRecord p;
  if (DWORD e = AddPrinter(info, p)) return Fail<HANDLE>(e, nullptr);
  NoteChange(p.name, PRINTER_CHANGE_ADD_PRINTER);
  auto h = std::make_shared<PrinterHandle>();
  h->kind = PrinterHandle::Kind::Printer;
  h->name = p.name;
  // The creator gets full access directly, without passing through GrantPrinterAccess. The handle
  // must be closed with ClosePrinter like one from OpenPrinterW.
  h->access = PRINTER_ALL_ACCESS;
  return InsertPrinterHandle(std::move(h));
}

// Deletes the printer but not the handle: hPrinter stays in the table, later calls that load its
// printer fail with ERROR_PRINTER_NOT_FOUND, and ClosePrinter is still needed.
BOOL DeletePrinter(HANDLE hPrinter) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  std::u16string name;
  if (DWORD e = DeleteOne(*h, name)) return FailBool(e);
  return TRUE;
}

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  size_t size = RecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  // Only this machine's printers exist; another server or provider name is unknown.
  if (Name && *Name) return FailBool(ERROR_INVALID_NAME);
  SpoolLock lock(false);
  if (lock.Error()) return FailBool(lock.Error());
  ServerRecord server;
  LoadServer(server);  // damaged: no printer is marked the default
  std::vector<PrinterRecord> printers;
  // Local or name flags list all printers and take precedence over the default flag. With none of
  // these flags the list stays empty, which is not an error here.
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
    if (DWORD e = LoadPrinters(printers)) return FailBool(e);
  } else if (Flags & PRINTER_ENUM_DEFAULT) {
    PrinterRecord p;
    if (!server.defaultPrinter.empty() && LoadPrinter(server.defaultPrinter, p) == ERROR_SUCCESS)
      printers.push_back(p);
  }
  std::vector<PrinterView> views;
  // The views point into printers, so this loop may start only once that vector has stopped
  // growing; a later push_back could move the records.
  for (const auto& p : printers) views.push_back(ViewOf(p, server));
  return PackResult(pPrinterEnum, cbBuf, pcbNeeded, pcReturned, views.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < views.size(); ++i) FillPrinter(Level, views[i], i, pk);
  });
}

// Handles of the server, a port or a monitor pass the first lookup but are refused by PrinterOf
// with ERROR_INVALID_HANDLE.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  size_t size = RecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
  SpoolLock lock(false);
  if (lock.Error()) return FailBool(lock.Error());
  PrinterRecord p;
  if (DWORD e = PrinterOf(*h, p)) return FailBool(e);
  ServerRecord server;
  LoadServer(server);
  PrinterView v = ViewOf(p, server);
  // The single record goes to index 0, and Pack sets *pcbNeeded, which is why a null pcbNeeded was
  // refused above.
  DWORD e = Pack(pPrinter, cbBuf, size, *pcbNeeded, [&](Packer& pk) { FillPrinter(Level, v, 0, pk); });
  return e ? FailBool(e) : TRUE;
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  DWORD change = 0;
  std::u16string name;
  {
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    if (DWORD e = SetPrinter(*h, Level, pPrinter, Command, change, name)) return FailBool(e);
  }
  // Notices follow after the lock is released. When "A" is renamed to "B", h->name is already "B"
  // and name is "A", so the change is noted under both.
  NoteChange(h->name, change);
  if (name != h->name) NoteChange(name, change);
  return TRUE;
}

BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) return FailBool(ERROR_INVALID_PARAMETER);
  std::u16string name;
  {
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    PrinterRecord p;
    ServerRecord server;
    if (DWORD e = LoadServer(server)) return FailBool(e);  // damaged: the default is unknown, not "none"
    // A default whose printer no longer loads is reported just like no default at all.
    if (server.defaultPrinter.empty() || LoadPrinter(server.defaultPrinter, p)) return FailBool(ERROR_FILE_NOT_FOUND);
    name = p.name;
  }
  // Counts characters including the terminator: "Fax" needs 4. *pcchBuffer is set to this on
  // success and when the buffer is too small, so a call with a null buffer gets the size.
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (!pszBuffer || *pcchBuffer < need) {
    *pcchBuffer = need;
    return FailBool(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(pszBuffer, name.c_str(), need * sizeof(WCHAR));
  *pcchBuffer = need;
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR pszPrinter) {
  std::u16string name = Text(pszPrinter);
  {
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    ServerRecord server;
    LoadServer(server);  // a damaged record is replaced by this explicit choice
    PrinterRecord p;
    if (name.empty()) {
      // No name: keep a default that exists, else take the first printer.
      if (!server.defaultPrinter.empty() && LoadPrinter(server.defaultPrinter, p) == ERROR_SUCCESS) return TRUE;
      std::vector<PrinterRecord> all;
      if (DWORD e = LoadPrinters(all)) return FailBool(e);
      if (all.empty()) return FailBool(ERROR_INVALID_PRINTER_NAME);
      p = all.front();
    } else if (!ValidPrinterName(name) || LoadPrinter(name, p)) {
      return FailBool(ERROR_INVALID_PRINTER_NAME);
    }
    // Stores the name as the printer's record spells it, not as the caller typed it.
    server.defaultPrinter = p.name;
    if (DWORD e = SaveServer(server)) return FailBool(e);
    name = p.name;
  }
  // Given after the lock's scope has ended, and only when the new default was saved.
  NoteChange(name, PRINTER_CHANGE_SET_PRINTER);
  return TRUE;
}
