// Registered window messages: one number per name (case-insensitive) for every process below one ZU_ROOT, kept in
// a file of the root that grows by one record per new name, under an exclusive lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/ErrnoMap.h"
#include "platform/base/Root.h"
#include "platform/user/Message.h"
#include "platform/user/NameFold.h"
#include "platform/user/UserError.h"

namespace {

using zu::user::Fail;

constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kRegisteredCount = 0x4000;
constexpr size_t kMaxNameLength = 255;

std::mutex g_cacheLock;
// Root -> folded name -> number; a number once given never changes, so hits need no file access.
std::unordered_map<std::string, std::unordered_map<std::u16string, UINT>> g_cache;

class LockedFile {
 public:
  explicit LockedFile(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~LockedFile() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd = -1;
};

bool ReadAll(int fd, std::vector<unsigned char>& out) {
  out.clear();
  unsigned char buffer[8192];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), buffer, buffer + n);
    offset += n;
  }
}

// Record: 16-bit length (1..255, little endian), then the name's UTF-16LE units. Parsing stops at the first record
// that is cut short or out of range (a writer that died mid-record); `validEnd` is where the good records end.
std::vector<std::u16string> ParseNames(const std::vector<unsigned char>& data, size_t& validEnd) {
  std::vector<std::u16string> names;
  size_t pos = 0;
  while (pos + 2 <= data.size()) {
    const size_t length = data[pos] | (data[pos + 1] << 8);
    if (length == 0 || length > kMaxNameLength || pos + 2 + length * 2 > data.size()) break;
    std::u16string name(length, u'\0');
    for (size_t i = 0; i < length; ++i)
      name[i] = static_cast<char16_t>(data[pos + 2 + i * 2] | (data[pos + 3 + i * 2] << 8));
    names.push_back(std::move(name));
    pos += 2 + length * 2;
  }
  validEnd = pos;
  return names;
}

bool AppendName(int fd, size_t validEnd, std::u16string_view name) {
  std::vector<unsigned char> record;
  record.push_back(static_cast<unsigned char>(name.size() & 0xFF));
  record.push_back(static_cast<unsigned char>(name.size() >> 8));
  for (char16_t c : name) {
    record.push_back(static_cast<unsigned char>(c & 0xFF));
    record.push_back(static_cast<unsigned char>(c >> 8));
  }
  if (ftruncate(fd, static_cast<off_t>(validEnd)) != 0) return false;
  if (pwrite(fd, record.data(), record.size(), static_cast<off_t>(validEnd)) == static_cast<ssize_t>(record.size()))
    return true;
  const int err = errno;
  (void)!ftruncate(fd, static_cast<off_t>(validEnd));  // leave no half record behind
  errno = err ? err : ENOSPC;
  return false;
}

std::string TablePath(const std::string& root) {
  const std::string dir = root + "/user";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir + "/WindowMessages.dat";
}

// The number for a folded name from the shared file, adding the name when it is new; 0 and the last error on
// failure.
UINT LookUpOrAdd(const std::string& root, std::u16string_view name, const std::u16string& folded) {
  LockedFile file(TablePath(root));
  if (file.fd() < 0) return Fail<UINT>(zu::Win32FromErrno(errno));
  std::vector<unsigned char> data;
  if (!ReadAll(file.fd(), data)) return Fail<UINT>(zu::Win32FromErrno(errno));
  size_t validEnd = 0;
  const std::vector<std::u16string> names = ParseNames(data, validEnd);
  for (size_t i = 0; i < names.size() && i < kRegisteredCount; ++i)
    if (zu::user::FoldName(names[i]) == folded) return kFirstRegistered + static_cast<UINT>(i);
  if (names.size() >= kRegisteredCount) return Fail<UINT>(ERROR_NOT_ENOUGH_MEMORY);
  if (!AppendName(file.fd(), validEnd, name)) return Fail<UINT>(zu::Win32FromErrno(errno));
  return kFirstRegistered + static_cast<UINT>(names.size());
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR lpString) {
  if (!lpString) return Fail<UINT>(ERROR_INVALID_PARAMETER);
  const std::u16string_view name(lpString);
  if (name.empty() || name.size() > kMaxNameLength) return Fail<UINT>(ERROR_INVALID_PARAMETER);
  const std::u16string folded = zu::user::FoldName(name);
  const std::string root = zu::RootDir();
  std::lock_guard<std::mutex> guard(g_cacheLock);
  auto& known = g_cache[root];
  if (auto it = known.find(folded); it != known.end()) return it->second;
  const UINT number = LookUpOrAdd(root, name, folded);
  if (number) known.emplace(folded, number);
  return number;
}
