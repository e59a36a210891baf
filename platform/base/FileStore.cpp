/*
 * Stores whole files so that a reader opening the path finds either the old contents or the new.
 * ReplaceFile writes a temporary file in the same folder, optionally syncs it, and renames it over
 * the target. Functions return 0 or an errno value, while Lock keeps its error in a member.
 * ReadFile and ReplaceFile take no lock themselves; a caller that passes `locked` must already
 * hold one that keeps other writers out.
 */
#include "platform/base/FileStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zu::store {
namespace {

std::atomic<void (*)()> g_beforeRename{nullptr};
// Together with the process id this gives each unlocked writer its own name, also between threads
// of one process.
std::atomic<unsigned> g_tempSerial{0};

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can always be opened as
// a folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that makes no progress is reported as a full disk; otherwise the loop would not end.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A rename changes the folder, so the folder itself needs fsync before the new name is sure to
// survive a crash.
int SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return err;
}

// A temporary file of its own beside `path`, created new. With the store's lock held a leftover of a writer that
// died (or a planted link) is removed first; unlink never follows a link.
int CreateTemp(const std::string& path, bool locked, std::string& temp, int& fd) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (locked) {
      // The fixed name is usable only under the lock: without it, one writer would unlink
      // another's unfinished file.
      temp = path + ".tmp";
      if (unlink(temp.c_str()) != 0 && errno != ENOENT) return errno;
    } else {
      temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(g_tempSerial++);
    }
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

int MakeFolders(const std::string& folder) {
  // Starting at 1 keeps a leading slash from giving an empty part: "/a/b" makes "/a", then "/a/b".
  // An empty name succeeds without doing anything.
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    std::string part = folder.substr(0, pos);
    if (mkdir(part.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return errno;
    // EEXIST also comes for a file of that name, in which nothing can be stored.
    struct stat st {};
    if (stat(part.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

Lock::Lock(const std::string& path, bool exclusive) {
  m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // O_CREAT makes the file but not its folders, so ENOENT leads to making them and one more try.
  if (m_fd < 0 && errno == ENOENT && MakeFolders(FolderOf(path)) == 0)
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    m_error = errno;
    return;
  }
  while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    m_error = errno;
    close(m_fd);
    // Marks the lock as not held, so the destructor does not close the descriptor a second time.
    m_fd = -1;
    return;
  }
}

Lock::~Lock() {
  // Closing releases the flock. The lock file stays, so later users lock the same file.
  if (m_fd >= 0) close(m_fd);
}

int ReadFile(const std::string& path, std::string& out, size_t cap) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > cap) {
    close(fd);
    return EFBIG;
  }
  std::string data;
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    // Checked again while reading, because a file can grow after fstat and a pipe or device has no
    // useful size.
    if (data.size() + static_cast<size_t>(n) > cap) {
      err = EFBIG;
      break;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // On failure the caller's string keeps its former contents.
  if (!err) out = std::move(data);
  return err;
}

int ReplaceFile(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  struct stat old {};
  const bool exists = options.keepMode && stat(path.c_str(), &old) == 0;
  std::string temp;
  int fd = -1;
  if (int err = CreateTemp(path, options.locked, temp, fd)) return err;
  int err = WriteAll(fd, bytes);
  // The mode given to open is cut by the umask, so the old permissions are set explicitly, before
  // the file becomes visible under its final name.
  if (!err && exists && fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (!err && options.sync && fdatasync(fd) != 0) err = errno;
  // Close can report a late write error, but an earlier error takes precedence.
  if (close(fd) != 0 && !err) err = errno;
  if (!err) {
    if (auto hook = g_beforeRename.load()) hook();
    if (rename(temp.c_str(), path.c_str()) != 0) err = errno;
  }
  if (err) {
    unlink(temp.c_str());
    return err;
  }
  // An error from here comes after the rename, so the new contents are already in place.
  return options.sync ? SyncFolder(FolderOf(path)) : 0;
}

int WriteFileWhole(const std::string& path, std::string_view bytes, bool sync) {
  return ReplaceFile(path, bytes, {.locked = false, .sync = sync, .keepMode = false});
}

int SyncFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is no error: its folder is still synced, which makes a removal durable.
  if (fd < 0 && errno != ENOENT) return errno;
  if (fd >= 0) {
    int err = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (err) return err;
  }
  int err = SyncFolder(FolderOf(path));
  return err == ENOENT ? 0 : err;
}

void SetBeforeRenameHook(void (*hook)()) {
  g_beforeRename = hook;
}

}  // namespace zu::store
