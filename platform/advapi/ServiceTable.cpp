// The service table file: parsed whole on each call (it is small), replaced whole on each change.
#include "platform/advapi/ServiceTable.h"

#include <cerrno>
#include <sstream>

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"

namespace zu::services {
namespace {

// The functions here keep a list of services in one tab-separated text file. Each public call
// takes the table's lock, loads the file into a vector of entries, looks up one by name and, when
// it changes something, writes the vector back before the lock is released. That order matters: a
// change built on a table read outside the lock could overwrite another process's update. Nothing
// is cached between calls, so the file is the one shared state. Entries pass Validate before they
// are written, which keeps the separators out of the text fields.
constexpr size_t kMaxNameLength = 256;
constexpr size_t kFieldCount = 7;

std::string Folder() {
  return zu::RootDir() + "/services";
}
std::string TablePath() {
  return Folder() + "/services.txt";
}

constexpr size_t kMaxTableSize = 16 * 1024 * 1024;

// Holds the table's lock file locked for the life of the object.
class TableLock {
 public:
  explicit TableLock(bool exclusive) : m_lock(Folder() + "/services.lock", exclusive) {}
  bool Held() const { return m_lock.Error() == 0; }

 private:
  zu::store::Lock m_lock;
};

// Tab and line feed lie below 0x20, so text that passes here cannot split a field or a line when
// ParseLine reads it back.
bool CleanField(std::u16string_view text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool ParseNumber(const std::string& text, DWORD& value) {
  // Ten digits are enough for 4294967295, and they cap the sum at 9999999999, so the 64-bit value
  // cannot overflow before the range check below. "4294967296" gets through here and is refused
  // there.
  if (text.empty() || text.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<DWORD>(v);
  return true;
}

// Splits at every tab and keeps empty fields, so an empty display name or binary path still counts
// towards the seven. On failure the entry may be partly filled, and ReadTable drops it.
bool ParseLine(const std::string& line, ServiceEntry& entry) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != kFieldCount) return false;
  entry.name = zu::ToUtf16(fields[0]);
  entry.displayName = zu::ToUtf16(fields[1]);
  entry.binaryPath = zu::ToUtf16(fields[6]);
  return !entry.name.empty() && ParseNumber(fields[2], entry.serviceType) &&
         ParseNumber(fields[3], entry.startType) && ParseNumber(fields[4], entry.errorControl) &&
         ParseNumber(fields[5], entry.currentState);
}

// ERROR_BADDB for a table that cannot be read; a missing table is empty.
DWORD ReadTable(std::vector<ServiceEntry>& entries) {
  entries.clear();
  std::string text;
  // ENOENT is the fresh-root case: the caller gets an empty vector and success, so the first
  // AddService can create the table.
  if (int err = zu::store::ReadFile(TablePath(), text, kMaxTableSize))
    return err == ENOENT ? ERROR_SUCCESS : ERROR_BADDB;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ServiceEntry entry;
    // One malformed line fails the whole read. Skipping it instead would make the next WriteTable
    // delete that line for good.
    if (!ParseLine(line, entry)) return ERROR_BADDB;
    entries.push_back(std::move(entry));
  }
  return ERROR_SUCCESS;
}

// Under the table's exclusive lock.
DWORD WriteTable(const std::vector<ServiceEntry>& entries) {
  std::ostringstream out;
  // ReadTable skips this heading because of its "#". The column order below must match the field
  // indexes in ParseLine.
  out << "# name\tdisplay name\ttype\tstart\terror control\tstate\tbinary path\n";
  for (const ServiceEntry& e : entries)
    out << zu::ToUtf8(e.name) << '\t' << zu::ToUtf8(e.displayName) << '\t' << e.serviceType << '\t' << e.startType
        << '\t' << e.errorControl << '\t' << e.currentState << '\t' << zu::ToUtf8(e.binaryPath) << '\n';
  return zu::store::ReplaceFile(TablePath(), out.str()) ? ERROR_CANTWRITE : ERROR_SUCCESS;
}

// Returns an iterator into the caller's vector, or its end when no name matches. Adding or erasing
// entries may invalidate it.
std::vector<ServiceEntry>::iterator Find(std::vector<ServiceEntry>& entries, std::u16string_view name) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (zu::EqualsNoCase(it->name, name)) return it;
  return entries.end();
}

DWORD Validate(const ServiceEntry& entry) {
  if (entry.name.empty() || entry.name.size() > kMaxNameLength || !CleanField(entry.name) ||
      !CleanField(entry.displayName) || !CleanField(entry.binaryPath))
    return ERROR_INVALID_NAME;
  // Start type and error control are unsigned and begin at 0, so an upper bound is enough. States
  // begin at 1 (SERVICE_STOPPED), so 0 needs its own check.
  if (entry.startType > SERVICE_DISABLED || entry.errorControl > SERVICE_ERROR_CRITICAL ||
      entry.currentState < SERVICE_STOPPED || entry.currentState > SERVICE_PAUSED)
    return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD AddService(const ServiceEntry& entry) {
  if (DWORD error = Validate(entry)) return error;
  TableLock lock(true);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  // The match ignores case, so adding "SPOOLER" over "Spooler" replaces that entry in place,
  // spelling included, and leaves one line.
  auto it = Find(entries, entry.name);
  if (it == entries.end())
    entries.push_back(entry);
  else
    *it = entry;
  return WriteTable(entries);
}

DWORD RemoveService(std::u16string_view name) {
  TableLock lock(true);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  auto it = Find(entries, name);
  if (it == entries.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
  entries.erase(it);
  return WriteTable(entries);
}

DWORD SetServiceState(std::u16string_view name, DWORD state) {
  // Checked before the table is opened, so a bad state gives ERROR_INVALID_PARAMETER even when the
  // name is unknown.
  if (state < SERVICE_STOPPED || state > SERVICE_PAUSED) return ERROR_INVALID_PARAMETER;
  return UpdateService(name, [state](ServiceEntry& entry) -> DWORD {
    entry.currentState = state;
    return ERROR_SUCCESS;
  });
}

bool FindService(std::u16string_view name, ServiceEntry& entry) {
  TableLock lock(false);
  std::vector<ServiceEntry> entries;
  if (ReadTable(entries) != ERROR_SUCCESS) return false;
  auto it = Find(entries, name);
  if (it == entries.end()) return false;
  // The output is assigned on a match alone; on a false return the caller's entry is as it was.
  entry = *it;
  return true;
}

std::vector<ServiceEntry> ListServices() {
  TableLock lock(false);
  std::vector<ServiceEntry> entries;
  ReadTable(entries);
  return entries;
}

namespace detail {

DWORD UpdateService(std::u16string_view name, Change change, void* context) {
  TableLock lock(true);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  auto it = Find(entries, name);
  if (it == entries.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
  // The callback edits a copy. If it returns an error, or its result fails Validate, the function
  // leaves before WriteTable and the file stays as it was.
  ServiceEntry changed = *it;
  if (DWORD error = change(changed, context)) return error;
  if (DWORD error = Validate(changed)) return error;
  *it = std::move(changed);
  return WriteTable(entries);
}

}  // namespace detail

}  // namespace zu::services
