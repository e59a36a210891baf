// Printer data: GetPrinterDataExW and SetPrinterDataExW, kept in the registry where Windows keeps it.
#include <cstring>

#include "platform/registry/Registry.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Reads and writes a printer's data values, which sit in the registry below a key named after the
// printer. The exported calls start from a printer handle and the zu::spool functions from a
// printer name, but both first load the printer's record and then pass its stored name to Query or
// Store. The spool lock is held only while the record loads, not during the registry work. Results
// come back as error codes, and a successful write is followed by NoteChange.
constexpr std::u16string_view kPrinters = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";

// A key name the registry takes as one path below the printer's key.
bool ValidKeyName(std::u16string_view key) {
  // The callers join the key to the printer's path with a backslash, so an empty name or a leading
  // one would leave an empty path component.
  return !key.empty() && key.front() != u'\\';
}

// Asks for the size first, then reads into a vector of that size; with a null data pointer only
// type and size are filled. A missing key or value comes back as the registry's own error.
DWORD Query(std::u16string_view printer, std::u16string_view key, LPCWSTR value, DWORD& type,
            std::vector<BYTE>* data, DWORD& size) {
  std::u16string path = PrinterDataKey(printer) + u"\\" + std::u16string(key);
  HKEY k = nullptr;
  LSTATUS e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &k);
  if (e == ERROR_BAD_PATHNAME) return ERROR_INVALID_PARAMETER;
  if (e) return static_cast<DWORD>(e);
  size = 0;
  e = RegQueryValueExW(k, value, nullptr, &type, nullptr, &size);
  if (!e && data) {
    data->resize(size);
    e = RegQueryValueExW(k, value, nullptr, &type, data->data(), &size);
    // Size now holds what the second read reported; keeping the vector equal to it lets
    // GetPrinterDataExW copy size bytes from data.
    data->resize(size);
  }
  RegCloseKey(k);
  return static_cast<DWORD>(e);
}

// RegCreateKeyExW opens the key or creates it with any missing parents, so the first value under a
// nested name such as "A\B" needs no preparation.
DWORD Store(std::u16string_view printer, std::u16string_view key, LPCWSTR value, DWORD type, const BYTE* data,
            DWORD size) {
  std::u16string path = PrinterDataKey(printer) + u"\\" + std::u16string(key);
  HKEY k = nullptr;
  LSTATUS e = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (e == ERROR_BAD_PATHNAME) return ERROR_INVALID_PARAMETER;
  if (e) return static_cast<DWORD>(e);
  e = RegSetValueExW(k, value, 0, type, data, size);
  RegCloseKey(k);
  return static_cast<DWORD>(e);
}

DWORD ExistingPrinter(std::u16string_view name, PrinterRecord& p) {
  SpoolLock lock(false);
  return lock.Error() ? lock.Error() : LoadPrinter(name, p);
}

}  // namespace

std::u16string PrinterDataKey(std::u16string_view printer) {
  return std::u16string(kPrinters) + std::u16string(printer);
}

// Validates the key before touching the store, and writes under p.name, the spelling in the
// record, rather than the caller's.
DWORD SetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value, DWORD type,
                     const std::vector<BYTE>& data) {
  if (!ValidKeyName(key)) return ERROR_INVALID_PARAMETER;
  PrinterRecord p;
  if (DWORD e = ExistingPrinter(printer, p)) return e;
  std::u16string name(value);
  if (DWORD e = Store(p.name, key, name.c_str(), type, data.data(), static_cast<DWORD>(data.size()))) return e;
  NoteChange(p.name, PRINTER_CHANGE_SET_PRINTER);
  return ERROR_SUCCESS;
}

DWORD GetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value, DWORD& type,
                     std::vector<BYTE>& data) {
  if (!ValidKeyName(key)) return ERROR_INVALID_PARAMETER;
  PrinterRecord p;
  if (DWORD e = ExistingPrinter(printer, p)) return e;
  std::u16string name(value);
  DWORD size = 0;
  return Query(p.name, key, name.c_str(), type, &data, size);
}

}  // namespace zu::spool

using namespace zu::spool;

// Returns the error code itself and does not set the last error. For a 10-byte value and nSize 4,
// type and *pcbNeeded = 10 are set and ERROR_MORE_DATA returned, so a call with nSize 0 serves as
// a size query.
DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h || h->kind != PrinterHandle::Kind::Printer) return ERROR_INVALID_HANDLE;
  if (!pKeyName || !ValidKeyName(pKeyName) || !pValueName || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  PrinterRecord p;
  {
    SpoolLock lock(false);
    if (lock.Error()) return lock.Error();
    if (DWORD e = PrinterOf(*h, p)) return e;
  }
  // A restricted printer can still be opened for use, so reading its data is refused here and not
  // at open time.
  if (p.restriction == Restriction::Data) return ERROR_ACCESS_DENIED;
  DWORD type = 0, size = 0;
  std::vector<BYTE> data;
  if (DWORD e = Query(p.name, pKeyName, pValueName, type, &data, size)) return e;
  if (pType) *pType = type;
  *pcbNeeded = size;
  if (nSize < size) return ERROR_MORE_DATA;
  if (size) {
    // Checked only once there are bytes to copy: an empty value succeeds with a null buffer.
    if (!pData) return ERROR_INVALID_PARAMETER;
    std::memcpy(pData, data.data(), size);
  }
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                        DWORD cbData) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h || h->kind != PrinterHandle::Kind::Printer) return ERROR_INVALID_HANDLE;
  // A null pData is accepted when cbData is 0, which stores an empty value.
  if (!pKeyName || !ValidKeyName(pKeyName) || !pValueName || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  PrinterRecord p;
  {
    SpoolLock lock(false);
    if (lock.Error()) return lock.Error();
    if (DWORD e = PrinterOf(*h, p)) return e;
  }
  // Changing a printer's data is an administrator's right.
  if (!CanAdminister(*h)) return ERROR_ACCESS_DENIED;
  if (DWORD e = Store(p.name, pKeyName, pValueName, Type, pData, cbData)) return e;
  NoteChange(p.name, PRINTER_CHANGE_SET_PRINTER);
  return ERROR_SUCCESS;
}
