#include "platform/file/ShareMode.h"

#include "platform/base/Root.h"
#include "platform/file/FileError.h"
#include "platform/file/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zu::file {
namespace {

// Byte k holds the opens with access k; byte kDeny + k the opens that refuse to share k.
constexpr off_t kDeny = 3;
constexpr off_t kUsed = 8;  // bytes 0 .. kUsed-1 carry records
constexpr off_t kGuard = 16;

int Lock(int fd, int cmd, short type, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  int rc;
  do rc = fcntl(fd, cmd, &fl);
  while (rc != 0 && errno == EINTR);
  return rc;
}

// True when a description other than fd holds a lock in the range.
bool Held(int fd, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: refuse rather than allow
  return fl.l_type != F_UNLCK;
}

std::string LockPath(dev_t device, ino_t inode) {
  char name[64];
  std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(device),
                static_cast<unsigned long long>(inode));
  return RootDir() + "/.share" + name;
}

// Opens the lock file and takes its guard; retries while the file it opened was removed by a last holder.
int OpenGuarded(const std::string& path) {
  std::string dir = path.substr(0, path.rfind('/'));
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
      mkdir(RootDir().c_str(), 0777);
      if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return -1;
      continue;
    }
    if (fd < 0) return -1;
    if (Lock(fd, F_OFD_SETLKW, F_WRLCK, kGuard, 1) != 0) {
      int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return fd;
    close(fd);
  }
  errno = EBUSY;
  return -1;
}

bool Conflicts(int fd, unsigned access, unsigned refused) {
  for (unsigned k = 0; k < 3; ++k) {
    if ((access & (1u << k)) && Held(fd, kDeny + k, 1)) return true;
    if ((refused & (1u << k)) && Held(fd, k, 1)) return true;
  }
  return false;
}

bool Take(int fd, unsigned access, unsigned refused) {
  for (unsigned k = 0; k < 3; ++k) {
    if ((access & (1u << k)) && Lock(fd, F_OFD_SETLK, F_RDLCK, k, 1) != 0) return false;
    if ((refused & (1u << k)) && Lock(fd, F_OFD_SETLK, F_RDLCK, kDeny + k, 1) != 0) return false;
  }
  return true;
}

}  // namespace

unsigned ShareAccessOf(DWORD a) {
  unsigned out = 0;
  if (a & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE)) out |= kShareRead;
  if (a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) out |= kShareWrite;
  if (a & (DELETE | GENERIC_ALL)) out |= kShareDelete;
  return out;
}

std::unique_ptr<ShareRecord> ShareRecord::Acquire(dev_t device, ino_t inode, unsigned access, DWORD share) {
  if (!access) return std::unique_ptr<ShareRecord>(new ShareRecord(-1, {}));
  const unsigned refused = ~share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  std::string path = LockPath(device, inode);
  int fd = OpenGuarded(path);
  if (fd < 0) {
    FailErrno();
    return nullptr;
  }
  std::unique_ptr<ShareRecord> record(new ShareRecord(fd, path));
  if (Conflicts(fd, access, refused)) {
    Fail(ERROR_SHARING_VIOLATION);
    return nullptr;  // the destructor gives the guard back and tidies the lock file
  }
  if (!Take(fd, access, refused)) {
    FailErrno();
    return nullptr;
  }
  Lock(fd, F_OFD_SETLK, F_UNLCK, kGuard, 1);
  return record;
}

ShareRecord::~ShareRecord() {
  if (m_fd < 0) return;
  // Under the guard, so that nobody takes the file between the test and the removal; a process that opened the
  // file meanwhile sees it gone once it holds the guard and opens a new one.
  if (Lock(m_fd, F_OFD_SETLKW, F_WRLCK, kGuard, 1) == 0) {
    Lock(m_fd, F_OFD_SETLK, F_UNLCK, 0, kUsed);
    if (!Held(m_fd, 0, kUsed)) unlink(m_path.c_str());
  }
  close(m_fd);
}

}  // namespace zu::file
