#include "platform/registry/HiveStore.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/base/WinError.h"
#include "platform/registry/HiveFile.h"
#include "platform/registry/RegError.h"

namespace zu::reg {
namespace {

// Closes a descriptor at scope exit.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool ReadAll(int fd, std::string& out, size_t size) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::uint64_t NewGeneration() {
  std::uint64_t g = 0;
  if (getrandom(&g, sizeof g, 0) != static_cast<ssize_t>(sizeof g))
    g = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32);
  return g ? g : 1;
}

}  // namespace

HiveStore& HiveStore::For(HiveId id) {
  // Never destroyed: code running from static destructors may still read the registry.
  static auto* mutex = new std::mutex;
  static auto* stores = new std::map<std::string, std::unique_ptr<HiveStore>>;
  std::string folder = RootDir() + "/registry";
  std::string name = id == HiveId::Machine ? "HKLM" : "HKCU";
  std::lock_guard<std::mutex> guard(*mutex);
  auto& slot = (*stores)[folder + "/" + name];
  if (!slot) slot = std::make_unique<HiveStore>(folder, name);
  return *slot;
}

HiveStore::HiveStore(const std::string& folder, const std::string& name)
    : m_file(folder + "/" + name + ".hive"), m_lock(folder + "/" + name + ".lock") {}

DWORD HiveStore::Refresh() {
  Fd fd(open(m_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT) return Win32FromErrno(errno, ERROR_CANTREAD);
    // No file yet: an empty hive.
    if (!m_valid || m_hive.generation != 0) m_hive = Hive();
    m_valid = true;
    return ERROR_SUCCESS;
  }
  std::string head;
  HiveHeader header;
  if (!ReadAll(fd.get(), head, kHiveHeaderSize) || !ParseHiveHeader(head, header)) {
    m_valid = false;
    return ERROR_BADDB;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Win32FromErrno(errno, ERROR_CANTREAD);
  auto size = static_cast<size_t>(st.st_size);
  if (m_valid && header.generation == m_hive.generation && header.sequence == m_hive.sequence && size == m_fileSize)
    return ERROR_SUCCESS;
  std::string bytes;
  Hive fresh;
  if (size != kHiveHeaderSize + static_cast<size_t>(header.payloadSize) || !ReadAll(fd.get(), bytes, size) ||
      !ParseHive(bytes, fresh)) {
    m_valid = false;
    return ERROR_BADDB;
  }
  m_hive = std::move(fresh);
  m_fileSize = size;
  m_valid = true;
  return ERROR_SUCCESS;
}

DWORD HiveStore::Read(const std::function<DWORD(const Hive&)>& read) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (DWORD e = Refresh()) return e;
  return read(m_hive);
}

DWORD HiveStore::Write(const std::function<DWORD(Hive&, bool& changed)>& change) {
  std::lock_guard<std::mutex> guard(m_mutex);
  store::Lock lock(m_lock, true);  // makes the folder (and the root) when missing
  if (lock.Error()) return Win32FromErrno(lock.Error(), ERROR_CANTWRITE);
  if (DWORD e = Refresh()) return e;
  // The change is made on the copy in place (a hive of thousands of values is not copied for one set). A change
  // that fails half-way, or whose file cannot be written, leaves the file as it was: the copy is dropped then and
  // read again from the file.
  bool changed = false;
  DWORD e = change(m_hive, changed);
  if (!changed) return e;
  if (!e) {
    if (m_hive.generation == 0) m_hive.generation = NewGeneration();
    ++m_hive.sequence;
    size_t size = 0;
    e = Store(m_hive, size);
    m_fileSize = size;
  }
  if (e) m_valid = false;
  return e;
}

DWORD HiveStore::Store(const Hive& hive, size_t& size) {
  std::string bytes = SerializeHive(hive, m_fileSize + 4096);
  size = bytes.size();
  if (int err = store::ReplaceFile(m_file, bytes)) return Win32FromErrno(err, ERROR_CANTWRITE);
  return ERROR_SUCCESS;
}

DWORD HiveStore::Flush() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (int err = store::SyncFile(m_file)) return Win32FromErrno(err, ERROR_CANTWRITE);
  return ERROR_SUCCESS;
}

}  // namespace zu::reg
