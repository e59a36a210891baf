// The service table file: parsed whole on each call (it is small), replaced whole on each change.
#include "platform/advapi/ServiceTable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"

namespace zu::services {
namespace {

constexpr size_t kMaxNameLength = 256;
constexpr size_t kFieldCount = 7;

std::string Folder() { return zu::RootDir() + "/services"; }
std::string TablePath() { return Folder() + "/services.txt"; }

// Holds the table's lock file locked for the life of the object.
class TableLock {
 public:
  explicit TableLock(int operation) {
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    m_fd = ::open((Folder() + "/services.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) return;
    while (::flock(m_fd, operation) != 0) {
      if (errno != EINTR) {
        ::close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~TableLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

bool CleanField(std::u16string_view text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool ParseNumber(const std::string& text, DWORD& value) {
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
  return !entry.name.empty() && ParseNumber(fields[2], entry.serviceType) && ParseNumber(fields[3], entry.startType) &&
         ParseNumber(fields[4], entry.errorControl) && ParseNumber(fields[5], entry.currentState);
}

// ERROR_BADDB for a table that cannot be read; a missing table is empty.
DWORD ReadTable(std::vector<ServiceEntry>& entries) {
  entries.clear();
  std::ifstream in(TablePath(), std::ios::binary);
  if (!in) return ERROR_SUCCESS;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ServiceEntry entry;
    if (!ParseLine(line, entry)) return ERROR_BADDB;
    entries.push_back(std::move(entry));
  }
  return in.bad() ? ERROR_BADDB : ERROR_SUCCESS;
}

DWORD WriteTable(const std::vector<ServiceEntry>& entries) {
  std::ostringstream out;
  out << "# name\tdisplay name\ttype\tstart\terror control\tstate\tbinary path\n";
  for (const ServiceEntry& e : entries)
    out << zu::ToUtf8(e.name) << '\t' << zu::ToUtf8(e.displayName) << '\t' << e.serviceType << '\t' << e.startType
        << '\t' << e.errorControl << '\t' << e.currentState << '\t' << zu::ToUtf8(e.binaryPath) << '\n';
  const std::string text = out.str();
  const std::string temp = TablePath() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ERROR_CANTWRITE;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), TablePath().c_str()) != 0) {
    ::unlink(temp.c_str());
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

std::vector<ServiceEntry>::iterator Find(std::vector<ServiceEntry>& entries, std::u16string_view name) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (zu::EqualsNoCase(it->name, name)) return it;
  return entries.end();
}

DWORD Validate(const ServiceEntry& entry) {
  if (entry.name.empty() || entry.name.size() > kMaxNameLength || !CleanField(entry.name) ||
      !CleanField(entry.displayName) || !CleanField(entry.binaryPath))
    return ERROR_INVALID_NAME;
  if (entry.startType > SERVICE_DISABLED || entry.errorControl > SERVICE_ERROR_CRITICAL ||
      entry.currentState < SERVICE_STOPPED || entry.currentState > SERVICE_PAUSED)
    return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD AddService(const ServiceEntry& entry) {
  if (DWORD error = Validate(entry)) return error;
  TableLock lock(LOCK_EX);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  auto it = Find(entries, entry.name);
  if (it == entries.end())
    entries.push_back(entry);
  else
    *it = entry;
  return WriteTable(entries);
}

DWORD RemoveService(std::u16string_view name) {
  TableLock lock(LOCK_EX);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  auto it = Find(entries, name);
  if (it == entries.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
  entries.erase(it);
  return WriteTable(entries);
}

DWORD SetServiceState(std::u16string_view name, DWORD state) {
  if (state < SERVICE_STOPPED || state > SERVICE_PAUSED) return ERROR_INVALID_PARAMETER;
  return UpdateService(name, [state](ServiceEntry& entry) -> DWORD {
    entry.currentState = state;
    return ERROR_SUCCESS;
  });
}

bool FindService(std::u16string_view name, ServiceEntry& entry) {
  TableLock lock(LOCK_SH);
  std::vector<ServiceEntry> entries;
  if (ReadTable(entries) != ERROR_SUCCESS) return false;
  auto it = Find(entries, name);
  if (it == entries.end()) return false;
  entry = *it;
  return true;
}

std::vector<ServiceEntry> ListServices() {
  TableLock lock(LOCK_SH);
  std::vector<ServiceEntry> entries;
  ReadTable(entries);
  return entries;
}

namespace detail {

DWORD UpdateService(std::u16string_view name, Change change, void* context) {
  TableLock lock(LOCK_EX);
  if (!lock.Held()) return ERROR_CANTOPEN;
  std::vector<ServiceEntry> entries;
  if (DWORD error = ReadTable(entries)) return error;
  auto it = Find(entries, name);
  if (it == entries.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
  ServiceEntry changed = *it;
  if (DWORD error = change(changed, context)) return error;
  if (DWORD error = Validate(changed)) return error;
  *it = std::move(changed);
  return WriteTable(entries);
}

}  // namespace detail

}  // namespace zu::services
