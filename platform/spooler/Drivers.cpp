// Printer drivers: AddPrinterDriverW, GetPrinterDriverW, EnumPrinterDriversW, DeletePrinterDriverExW and
// GetPrinterDriverDirectoryW. Driver files stay where the caller names them; the stand-in keeps the record only.
#include <sys/stat.h>

#include <cstring>

#include "platform/file/PathMap.h"
#include "platform/spooler/Marshal.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolText.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Keeps printer drivers as records and converts between them and the DRIVER_INFO structures of
// callers. Adding runs from ReadDriverInfo to SaveDriver, while the get and enum calls load
// records and hand them to FillDriver through the packer. Environment names are brought to one
// spelling by CheckEnvironment before they are stored or compared. Records are read under a shared
// spool lock and changed under an exclusive one; packing and change notices come after the lock is
// released.
constexpr std::u16string_view kX64 = u"Windows x64";
constexpr std::u16string_view kX86 = u"Windows NT x86";

// A null pointer and an empty string are stored alike.
std::u16string Text(const WCHAR* s) {
  return s ? std::u16string(s) : std::u16string();
}

// Reads strings laid end to end until an empty one: "a.dll", "b.dll" and a further zero give two
// items. A list that starts with a zero is empty.
std::vector<std::u16string> MultiText(const WCHAR* s) {
  std::vector<std::u16string> out;
  if (!s) return out;
  while (*s) {
    std::u16string item(s);
    // The 1 steps over the terminator; the move below must come after, as it leaves item's size
    // unspecified.
    s += item.size() + 1;
    out.push_back(std::move(item));
  }
  return out;
}

// Zero stands for a level that is not offered, which the callers report as ERROR_INVALID_LEVEL.
size_t DriverRecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(DRIVER_INFO_1W);
    case 2: return sizeof(DRIVER_INFO_2W);
    case 3: return sizeof(DRIVER_INFO_3W);
    case 6: return sizeof(DRIVER_INFO_6W);
    default: return 0;
  }
}

// An empty list becomes a null pointer instead of a list without strings.
LPWSTR Multi(Packer& pk, const std::vector<std::u16string>& list) {
  return list.empty() ? nullptr : pk.MultiString(list);
}

// Fills a level 6 record step by step and leaves as soon as the asked level is complete, so
// strings that the level has no field for are not packed. The index is the record's place in the
// caller's array.
void FillDriver(DWORD level, const DriverRecord& d, size_t index, Packer& pk) {
  if (level == 1) {
    DRIVER_INFO_1W r{pk.String(d.name)};
    pk.Record(index, r);
    return;
  }
  DRIVER_INFO_6W r{};
  r.cVersion = d.version;
  r.pName = pk.String(d.name);
  r.pEnvironment = pk.String(d.environment);
  r.pDriverPath = pk.String(d.driverPath);
  r.pDataFile = pk.String(d.dataFile);
  r.pConfigFile = pk.String(d.configFile);
  if (level == 2) {
    DRIVER_INFO_2W two{r.cVersion, r.pName, r.pEnvironment, r.pDriverPath, r.pDataFile, r.pConfigFile};
    pk.Record(index, two);
    return;
  }
  r.pHelpFile = pk.String(d.helpFile);
  r.pDependentFiles = Multi(pk, d.dependentFiles);
  r.pMonitorName = pk.String(d.monitor);
  r.pDefaultDataType = pk.String(d.defaultDatatype);
  if (level == 3) {
    DRIVER_INFO_3W three;
    std::memcpy(&three, &r, sizeof three);  // the first fields of level 6 are level 3
    pk.Record(index, three);
    return;
  }
  r.pszzPreviousNames = Multi(pk, d.previousNames);
  // A FILETIME is two 32-bit halves: 0x0000000500000007 is stored as low 7 and high 5.
  // ReadDriverInfo joins them again.
  r.ftDriverDate.dwLowDateTime = static_cast<DWORD>(d.date);
  r.ftDriverDate.dwHighDateTime = static_cast<DWORD>(d.date >> 32);
  r.dwlDriverVersion = d.driverVersion;
  r.pszMfgName = pk.String(d.manufacturer);
  r.pszOEMUrl = pk.String(d.oemUrl);
  r.pszHardwareID = pk.String(d.hardwareId);
  r.pszProvider = pk.String(d.provider);
  pk.Record(index, r);
}

// The reverse of FillDriver, except that level 1 is refused: it carries nothing but a name. On an
// error d may be partly filled, so the caller must drop it.
DWORD ReadDriverInfo(DWORD level, const BYTE* info, DriverRecord& d) {
  if (level != 2 && level != 3 && level != 6) return ERROR_INVALID_LEVEL;
  DRIVER_INFO_6W r{};
  // Levels 2 and 3 are leading parts of level 6. Copying just the size of the given level avoids
  // reading past the caller's structure, and the remaining fields stay zero.
  std::memcpy(&r, info, level == 2 ? sizeof(DRIVER_INFO_2W) : level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof r);
  if (!r.pName || !*r.pName) return ERROR_INVALID_PARAMETER;
  d.version = r.cVersion;
  d.name = r.pName;
  // A null or empty environment passes and becomes x64.
  if (DWORD e = CheckEnvironment(r.pEnvironment, d.environment)) return e;
  d.driverPath = Text(r.pDriverPath);
  d.dataFile = Text(r.pDataFile);
  d.configFile = Text(r.pConfigFile);
  if (level == 2) return ERROR_SUCCESS;
  d.helpFile = Text(r.pHelpFile);
  d.dependentFiles = MultiText(r.pDependentFiles);
  d.monitor = Text(r.pMonitorName);
  d.defaultDatatype = Text(r.pDefaultDataType);
  if (level == 3) return ERROR_SUCCESS;
  d.previousNames = MultiText(r.pszzPreviousNames);
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  d.date = (static_cast<std::uint64_t>(r.ftDriverDate.dwHighDateTime) << 32) | r.ftDriverDate.dwLowDateTime;
  d.driverVersion = r.dwlDriverVersion;
  d.manufacturer = Text(r.pszMfgName);
  d.oemUrl = Text(r.pszOEMUrl);
  d.hardwareId = Text(r.pszHardwareID);
  d.provider = Text(r.pszProvider);
  return ERROR_SUCCESS;
}

DWORD DeleteDriver(std::u16string_view name) {
  // Exclusive from the check to the deletion, so that no printer can be given this driver between
  // the two.
  SpoolLock lock(true);
  if (lock.Error()) return lock.Error();
  DriverRecord d;
  if (DWORD e = LoadDriver(name, d)) return e;
  std::vector<PrinterRecord> printers;
  if (DWORD e = LoadPrinters(printers)) return e;
  // A single printer that names the driver is enough to keep it.
  for (const auto& p : printers)
    if (SameName(p.driver, d.name)) return ERROR_PRINTER_DRIVER_IN_USE;
  return DeleteDriverFile(d.name);
}

}  // namespace

// Callers get the constant's spelling, whichever way the name was written, so it can be stored and
// compared directly. On an error out is left untouched.
DWORD CheckEnvironment(const WCHAR* environment, std::u16string& out) {
  std::u16string_view env = environment ? environment : u"";
  if (env.empty() || SameName(env, kX64)) {
    out = kX64;
  } else if (SameName(env, kX86)) {
    out = kX86;
  } else {
    return ERROR_INVALID_ENVIRONMENT;
  }
  return ERROR_SUCCESS;
}

}  // namespace zu::spool

using namespace zu::spool;

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  size_t size = DriverRecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
  std::u16string env;
  if (DWORD e = CheckEnvironment(pEnvironment, env)) return FailBool(e);
  // Declared outside the lock's block because the record is packed after the lock is gone.
  DriverRecord d;
  {
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    PrinterRecord p;
    if (DWORD e = PrinterOf(*h, p)) return FailBool(e);
    if (DWORD e = LoadDriver(p.driver, d)) return FailBool(e);
  }
  // A record belongs to one environment, so asking for x86 on a printer whose driver is stored as
  // x64 fails even though the driver exists.
  if (!SameName(d.environment, env)) return FailBool(ERROR_UNKNOWN_PRINTER_DRIVER);
  DWORD e = Pack(pDriverInfo, cbBuf, size, *pcbNeeded, [&](Packer& pk) { FillDriver(Level, d, 0, pk); });
  return e ? FailBool(e) : TRUE;
}

BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  // A non-empty name would mean another server; null and "" both mean this machine.
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  if (!pDriverInfo) return FailBool(ERROR_INVALID_PARAMETER);
  DriverRecord d;
  // The caller's structure is checked and copied before the lock is taken, so bad input does not
  // hold up others.
  if (DWORD e = ReadDriverInfo(Level, pDriverInfo, d)) return FailBool(e);
  {
    // A driver of the same name is replaced, as an update of the driver.
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    DriverRecord old;
    // A driver that is found keeps its stored name, so the save goes to the existing record
    // whatever spelling the caller used.
    if (LoadDriver(d.name, old) == ERROR_SUCCESS) d.name = old.name;
    if (DWORD e = SaveDriver(d)) return FailBool(e);
  }
  // Sent once the record is saved and the lock released; the empty printer name fits a change that
  // concerns no single printer.
  NoteChange(u"", PRINTER_CHANGE_ADD_PRINTER_DRIVER);
  return TRUE;
}

BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD, DWORD) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  std::u16string env;
  if (DWORD e = CheckEnvironment(pEnvironment, env)) return FailBool(e);
  if (!pDriverName || !*pDriverName) return FailBool(ERROR_UNKNOWN_PRINTER_DRIVER);
  // DeleteDriver takes and releases the lock itself, so the notice below follows a finished
  // deletion.
  if (DWORD e = DeleteDriver(pDriverName)) return FailBool(e);
  NoteChange(u"", PRINTER_CHANGE_DELETE_PRINTER_DRIVER);
  return TRUE;
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  if (Level != 1) return FailBool(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
  std::u16string env;
  if (DWORD e = CheckEnvironment(pEnvironment, env)) return FailBool(e);
  std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\";
  // CheckEnvironment has already settled the spelling, so a plain comparison will do.
  dir += env == u"Windows x64" ? u"x64" : u"W32X86";
  // The folder exists on every Windows machine; make it so that callers can use it at once.
  std::string linux;
  if (zu::MapToLinuxPath(dir, linux) == ERROR_SUCCESS) {
    // Makes each parent in turn: for /a/b/c it calls mkdir on /a, /a/b and /a/b/c. Starting at 1
    // skips the root, and results are ignored because folders that exist already fail harmlessly.
    for (size_t pos = 1; pos <= linux.size(); ++pos)
      if (pos == linux.size() || linux[pos] == '/') mkdir(linux.substr(0, pos).c_str(), 0777);
  }
  // Bytes with the terminator: the x64 path has 37 characters, so 38 * 2 = 76. The need is stored
  // before the buffer is tested, so a caller can ask with a null buffer, allocate and call again.
  DWORD need = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  *pcbNeeded = need;
  if (!pDriverDirectory || cbBuf < need) return FailBool(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDriverDirectory, dir.c_str(), need);
  return TRUE;
}

BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pName && *pName) return FailBool(ERROR_INVALID_NAME);
  size_t size = DriverRecordSize(Level);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  // "all" lists every environment; none lists this machine's.
  bool all = pEnvironment && SameName(pEnvironment, u"all");
  std::u16string env;
  // With "all" the name is not checked, as it is no environment, and env stays unused.
  if (!all)
    if (DWORD e = CheckEnvironment(pEnvironment, env)) return FailBool(e);
  std::vector<DriverRecord> drivers;
  {
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    std::vector<DriverRecord> stored;
    if (DWORD e = LoadDrivers(stored)) return FailBool(e);
    // Filtering comes before packing, so the count and the needed size cover the listed drivers
    // alone.
    for (auto& d : stored)
      if (all || SameName(d.environment, env)) drivers.push_back(std::move(d));
  }
  return PackResult(pDriverInfo, cbBuf, pcbNeeded, pcReturned, drivers.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < drivers.size(); ++i) FillDriver(Level, drivers[i], i, pk);
  });
}
