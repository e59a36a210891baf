#pragma once
// The share record of a file, common to every process of one root. Each open of a file with data access holds
// an open file description of the file's lock file ($ZU_ROOT/.share/<device>-<inode>) with shared OFD locks on
// one byte per access it has (read, write, delete) and one per sharing it refuses. A new open tests the bytes
// that would conflict, under a guard byte that serialises the test and the taking, then takes its own. Closing the
// description (also by the death of the process) releases everything; the last holder removes the lock file.
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace zu::file {

// Data access of an open for share purposes (GENERIC_*/FILE_* rights folded to these).
constexpr unsigned kShareRead = 1, kShareWrite = 2, kShareDelete = 4;
unsigned ShareAccessOf(DWORD desiredAccess);

class ShareRecord {
 public:
  ~ShareRecord();
  ShareRecord(const ShareRecord&) = delete;
  ShareRecord& operator=(const ShareRecord&) = delete;

  // Takes the record of the file (device, inode) for an open with `access` (kShare* bits) and `share`
  // (FILE_SHARE_* bits). Null when the opens of the file refuse it: last error 32; or on a failure of the
  // lock file: last error from errno. An access of 0 gives a record that holds nothing.
  static std::unique_ptr<ShareRecord> Acquire(dev_t device, ino_t inode, unsigned access, DWORD share);

 private:
  ShareRecord(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  int m_fd;
  std::string m_path;
};

}  // namespace zu::file
