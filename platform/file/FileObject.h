/*
 * Presents an open file or folder to three sides at once: the handle table as a kernel object,
 * waits as a waitable, and the I/O calls as an object with a descriptor.
 */
#pragma once
// Internal: the kernel object behind a handle from CreateFileW.
#include "platform/file/FileIo.h"
#include "platform/file/ShareMode.h"

#include <memory>
#include <string>

namespace zu::file {

class FileObject : public kernel::KernelObject, public kernel::Waitable, public IoObject {
 public:
  FileObject(int fd, std::string linuxPath, DWORD access, DWORD flags, std::unique_ptr<ShareRecord> share,
             bool directory);
  ~FileObject() override;

  kernel::Waitable* AsWaitable() override { return this; }
  int FileDescriptor() override { return m_fd; }
  // Reports signalled whatever the file is doing, so a wait on a file handle tells nothing about
  // whether a transfer has ended.
  kernel::WaitState Test() override { return kernel::WaitState::Signalled; }

  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) override;
  BOOL Flush() override;
  DWORD FileType() override { return FILE_TYPE_DISK; }
  BOOL Cancel(OVERLAPPED*) override;

  int Fd() const { return m_fd; }
  const std::string& LinuxPath() const { return m_path; }
  bool CanRead() const { return m_canRead; }
  bool CanWrite() const { return m_canWrite; }
  bool IsDirectory() const { return m_directory; }

 private:
  int m_fd;
  std::string m_path;
  DWORD m_flags;
  bool m_canRead, m_canWrite, m_directory;
  // Sole owner of the record: it is destroyed together with this object at the latest.
  std::unique_ptr<ShareRecord> m_share;
};

// The file object of a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<FileObject> LookupFile(HANDLE h);

}  // namespace zu::file
