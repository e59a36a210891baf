/*
 * Implements the Win32 file calls on Linux descriptors. CreateFileW sends device names to
 * registered openers and maps other names to a Linux path, which OpenFile turns into a FileObject
 * holding the descriptor and its share record behind a kernel handle. ReadFile, WriteFile,
 * FlushFileBuffers and CancelIoEx look up the handle's IoObject, so pipes or devices can serve
 * them too, while the pointer, size and time calls need a FileObject. File transfers finish before
 * the call returns and record their outcome through CompleteOverlapped, which GetOverlappedResult
 * reads back. The list of device openers is shared between threads and guarded by OpenerLock.
 */
#include "platform/file/FileIo.h"

#include "platform/base/Utf.h"
#include "platform/file/FileError.h"
#include "platform/file/FileObject.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zu::file {
namespace {

constexpr std::int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

HANDLE FailHandle(DWORD err) {
  SetLastError(err);
  return INVALID_HANDLE_VALUE;
}

bool WantsRead(DWORD a) {
  return a & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE | MAXIMUM_ALLOWED);
}
bool WantsWrite(DWORD a) { return a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }

bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

bool HasWildcard(std::u16string_view s) { return s.find_first_of(u"*?<>\"") != std::u16string_view::npos; }

std::mutex& OpenerLock() {
  static std::mutex m;
  return m;
}
// Kept in registration order, which decides between overlapping prefixes; hold OpenerLock while
// touching it.
std::vector<std::pair<std::u16string, DeviceOpener>>& Openers() {
  static std::vector<std::pair<std::u16string, DeviceOpener>> v;
  return v;
}

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Fold(s[i]) != Fold(prefix[i])) return false;
  return true;
}

HANDLE OpenDevice(std::u16string_view name, DWORD access, DWORD flags) {
  // The opener is copied out under the lock and called after its release, so a slow opener holds
  // up nobody and one that registers another does not deadlock.
  DeviceOpener opener;
  {
    std::lock_guard<std::mutex> lock(OpenerLock());
    for (auto& [prefix, fn] : Openers())
      if (StartsWithNoCase(name, prefix)) {
        opener = fn;
        break;
      }
  }
  if (!opener) return FailHandle(ERROR_FILE_NOT_FOUND);
  std::shared_ptr<kernel::KernelObject> obj = opener(name, access, flags);
  if (!obj) return INVALID_HANDLE_VALUE;
  HANDLE h = kernel::InsertHandle(std::move(obj));
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

// Folders are opened for reading whatever the access asks, since Linux refuses to open one for
// writing. They get no share record, so share modes do not restrict them.
HANDLE OpenDirectory(const std::string& path, DWORD access, DWORD flags, bool inherit) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FailHandle(Win32FromErrno(errno));
  auto obj = std::make_shared<FileObject>(fd, path, access, flags, nullptr, true);
  HANDLE h = kernel::InsertHandle(obj, inherit);
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

// An access that wants neither reading nor writing still needs a descriptor and gets a read-only
// one; FileObject's own flags then refuse the transfers.
int OpenFlags(DWORD access) {
  const bool r = WantsRead(access), w = WantsWrite(access);
  return (w ? (r ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
}

// The file's descriptor for the disposition, before the share check (so nothing is truncated yet).
int OpenForDisposition(const std::string& path, DWORD access, DWORD disposition, DWORD attributes, bool exists) {
  int flags = OpenFlags(access);
  // O_EXCL makes the open fail if the name has appeared since OpenFile's stat. Success on a
  // missing name thus proves that this call made the file, which OpenFile relies on when it
  // removes it again.
  if (!exists && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) flags |= O_CREAT | O_EXCL;
  // The mode does not limit the descriptor being opened, so a new READONLY file can still be
  // filled through it.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(path.c_str(), flags, mode);
  if (fd < 0 && errno == EACCES && !WantsRead(access) && !WantsWrite(access) && exists)
    fd = open(path.c_str(), O_PATH | O_CLOEXEC);  // attribute-only access to a file without read permission
  return fd;
}

DWORD OpenError(int err, const std::string& path, DWORD disposition) {
  if (err == EEXIST) return disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
  if (err == ENOENT) return MissingError(path.c_str());
  return Win32FromErrno(err);
}

// The order matters: the open may create but does not truncate, the share check needs the open
// descriptor, and the file is emptied after that. An open refused by the share modes therefore
// leaves the old content alone.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags, bool inherit) {
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)
      return FailHandle(ERROR_ACCESS_DENIED);
    return OpenDirectory(path, access, flags, inherit);
  }
  if (exists && disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    return FailHandle(MissingError(path.c_str()));
  const bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  // CREATE_ALWAYS empties the file even when the access is read-only, so truncate counts as
  // writing here.
  if (exists && IsReadOnly(st) && (WantsWrite(access) || truncate)) return FailHandle(ERROR_ACCESS_DENIED);

  int fd = OpenForDisposition(path, access, disposition, flags, exists);
  if (fd < 0) return FailHandle(OpenError(errno, path, disposition));
  const bool created = !exists;
  struct stat opened {};
  fstat(fd, &opened);
  // Device and inode come from the open descriptor, not the earlier stat, so the record belongs to
  // the file really opened, and hard links to one file count as the same file.
  std::unique_ptr<ShareRecord> record = ShareRecord::Acquire(opened.st_dev, opened.st_ino, ShareAccessOf(access), share);
  if (!record) {
    DWORD err = GetLastError();
    close(fd);
    // Undoes the creation, so a refused open leaves no new empty file behind.
    if (created) unlink(path.c_str());
    return FailHandle(err);
  }
  // Without write access the descriptor is read-only and ftruncate would fail, so CREATE_ALWAYS
  // with GENERIC_READ empties the file by its path.
  if (truncate && (WantsWrite(access) ? ftruncate(fd, 0) : ::truncate(path.c_str(), 0)) != 0) {
    DWORD err = Win32FromErrno(errno);
    close(fd);
    return FailHandle(err);
  }
  // The object now owns the descriptor and the share record; if no handle can be made, dropping it
  // releases both.
  auto obj = std::make_shared<FileObject>(fd, path, access, flags, std::move(record), false);
  HANDLE h = kernel::InsertHandle(obj, inherit);
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                     : ERROR_SUCCESS);
  return h;
}

// Reads or writes all of `size` unless the end of the file or an error comes first.
template <class Fn>
ssize_t Transfer(Fn fn, size_t size) {
  // fn gets the count moved so far. An error after some bytes gives the short count instead of -1:
  // if 4096 of 10000 bytes are written and the next write fails, the result is 4096 and Write
  // reports ERROR_DISK_FULL.
  size_t total = 0;
  while (total < size) {
    ssize_t n = fn(total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return total ? static_cast<ssize_t>(total) : -1;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

std::uint64_t OffsetOf(const OVERLAPPED* ov) {
  return (static_cast<std::uint64_t>(ov->OffsetHigh) << 32) | ov->Offset;
}

HANDLE EventOf(const OVERLAPPED* ov) {
  // The low bit of hEvent asks Windows not to post to a completion port; it is not part of the handle.
  return reinterpret_cast<HANDLE>(reinterpret_cast<UINT_PTR>(ov->hEvent) & ~static_cast<UINT_PTR>(1));
}

// Ends a transfer: the overlapped record, the caller's count and the BOOL result.
BOOL Finish(OVERLAPPED* ov, DWORD* done, DWORD err, DWORD bytes) {
  if (done) *done = bytes;
  if (ov) CompleteOverlapped(ov, err, bytes);
  if (err) return Fail(err);
  return TRUE;
}

// IoObject is a base separate from KernelObject, hence the dynamic_cast; a null lookup also ends
// as ERROR_INVALID_HANDLE. The result shares ownership with keep, so the object stays alive if
// another thread closes the handle during a transfer.
std::shared_ptr<IoObject> LookupIo(HANDLE h, std::shared_ptr<kernel::KernelObject>& keep) {
  keep = kernel::LookupHandle(h);
  IoObject* io = dynamic_cast<IoObject*>(keep.get());
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::shared_ptr<IoObject>(keep, io);
}

}  // namespace

// Takes over fd. The rights are fixed from the access asked for, because the descriptor may allow
// more: an access of 0 usually has a readable one.
FileObject::FileObject(int fd, std::string linuxPath, DWORD access, DWORD flags, std::unique_ptr<ShareRecord> share,
                       bool directory)
    : KernelObject(kernel::ObjectKind::File),
      m_fd(fd),
      m_path(std::move(linuxPath)),
      m_flags(flags),
      m_canRead(WantsRead(access)),
      m_canWrite(WantsWrite(access)),
      m_directory(directory),
      m_share(std::move(share)) {}

// m_share is destroyed after this body, so a delete-on-close file loses its name while its share
// record is still held.
FileObject::~FileObject() {
  close(m_fd);
  if (m_flags & FILE_FLAG_DELETE_ON_CLOSE) (m_directory ? rmdir : unlink)(m_path.c_str());
}

BOOL FileObject::Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
  if (m_directory) return Finish(ov, done, ERROR_INVALID_FUNCTION, 0);
  if (!m_canRead) return Finish(ov, done, ERROR_ACCESS_DENIED, 0);
  if ((m_flags & FILE_FLAG_OVERLAPPED) && !ov) return Fail(ERROR_INVALID_PARAMETER);
  char* out = static_cast<char*>(buffer);
  ssize_t n;
  if (ov) {
    const std::uint64_t at = OffsetOf(ov);
    n = Transfer([&](size_t k) { return pread(m_fd, out + k, size - k, static_cast<off_t>(at + k)); }, size);
    // pread leaves the file pointer alone, so a handle without FILE_FLAG_OVERLAPPED has it moved
    // here: 20 bytes read at offset 100 leave it at 120.
    if (n >= 0 && !(m_flags & FILE_FLAG_OVERLAPPED)) lseek(m_fd, static_cast<off_t>(at + n), SEEK_SET);
  } else {
    n = Transfer([&](size_t k) { return read(m_fd, out + k, size - k); }, size);
  }
  if (n < 0) return Finish(ov, done, Win32FromErrno(errno), 0);
  // Reading at the end succeeds with 0 bytes, except through an OVERLAPPED, which reports the end as an error.
  if (ov && n == 0 && size > 0) return Finish(ov, done, ERROR_HANDLE_EOF, 0);
  return Finish(ov, done, 0, static_cast<DWORD>(n));
}

BOOL FileObject::Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) {
  if (m_directory) return Finish(ov, done, ERROR_INVALID_FUNCTION, 0);
  if (!m_canWrite) return Finish(ov, done, ERROR_ACCESS_DENIED, 0);
  if ((m_flags & FILE_FLAG_OVERLAPPED) && !ov) return Fail(ERROR_INVALID_PARAMETER);
  const char* in = static_cast<const char*>(buffer);
  ssize_t n;
  // Both halves must be 0xFFFFFFFF to mean append; that value in Offset alone is an ordinary
  // position just below 4 GB.
  if (ov && !(ov->Offset == 0xFFFFFFFFu && ov->OffsetHigh == 0xFFFFFFFFu)) {
    const std::uint64_t at = OffsetOf(ov);
    n = Transfer([&](size_t k) { return pwrite(m_fd, in + k, size - k, static_cast<off_t>(at + k)); }, size);
    if (n >= 0 && !(m_flags & FILE_FLAG_OVERLAPPED)) lseek(m_fd, static_cast<off_t>(at + n), SEEK_SET);
  } else {
    if (ov) lseek(m_fd, 0, SEEK_END);  // offset 0xFFFFFFFF:0xFFFFFFFF appends
    n = Transfer([&](size_t k) { return write(m_fd, in + k, size - k); }, size);
  }
  if (n < 0) return Finish(ov, done, Win32FromErrno(errno), 0);
  // A short count means a later write failed or moved nothing; the caller gets the bytes stored so
  // far together with the error.
  if (static_cast<DWORD>(n) < size) return Finish(ov, done, ERROR_DISK_FULL, static_cast<DWORD>(n));
  return Finish(ov, done, 0, static_cast<DWORD>(n));
}

BOOL FileObject::Flush() {
  if (!m_canWrite) return Fail(ERROR_ACCESS_DENIED);
  // fsync gives EINVAL for descriptors that do not support syncing, which counts as nothing to
  // flush.
  if (fsync(m_fd) != 0 && errno != EINVAL) return FailErrno();
  return TRUE;
}

BOOL FileObject::Cancel(OVERLAPPED*) { return Fail(ERROR_NOT_FOUND); }  // nothing is ever in flight

// Default for objects that keep no transfers in flight; one that returns ERROR_IO_PENDING has to
// override it.
BOOL IoObject::Cancel(OVERLAPPED*) { return Fail(ERROR_NOT_FOUND); }

std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto f = kernel::LookupHandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Call this before handing the work to whatever finishes it; a later call could overwrite the
// outcome with STATUS_PENDING and reset the event.
void BeginOverlapped(OVERLAPPED* ov) {
  ov->InternalHigh = 0;
  __atomic_store_n(&ov->Internal, STATUS_PENDING, __ATOMIC_RELEASE);
  if (HANDLE e = EventOf(ov)) ResetEvent(e);
}

// The count is stored before the status, whose release store pairs with the acquire load in
// GetOverlappedResult, so whoever sees the final status sees the count too. The event comes last,
// so a thread it wakes finds the transfer finished.
void CompleteOverlapped(OVERLAPPED* ov, DWORD win32Error, DWORD bytes) {
  ov->InternalHigh = bytes;
  __atomic_store_n(&ov->Internal, win32Error ? (ZU_STATUS_WIN32_BASE | win32Error) : 0, __ATOMIC_RELEASE);
  if (HANDLE e = EventOf(ov)) SetEvent(e);
}

void RegisterDeviceOpener(std::u16string prefix, DeviceOpener opener) {
  std::lock_guard<std::mutex> lock(OpenerLock());
  Openers().emplace_back(std::move(prefix), std::move(opener));
}

std::string LinuxPathOfHandle(HANDLE file) {
  auto f = kernel::LookupHandleAs<FileObject>(file);
  return f ? f->LinuxPath() : std::string();
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Moves the epoch first, then counts in 100 ns units: 0 s and 250 ns give 116444736000000002,
  // the last 50 ns being dropped. Times before 1601 become 0.
  std::int64_t t = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
  if (t < 0) t = 0;
  return {static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32)};
}

void UnixFromFileTime(const FILETIME& ft, std::int64_t& seconds, std::int64_t& nanoseconds) {
  const std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Dividing the unsigned count before moving the epoch keeps nanoseconds between 0 and 999999900,
  // as timespec requires, even when seconds turn negative for times before 1970.
  seconds = static_cast<std::int64_t>(t / 10000000ULL) - kEpochDifference;
  nanoseconds = static_cast<std::int64_t>(t % 10000000ULL) * 100;
}

}  // namespace zu::file

using zu::file::Fail;
using zu::file::FailErrno;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  using namespace zu::file;
  if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    return FailHandle(ERROR_INVALID_PARAMETER);
  if (dwCreationDisposition == TRUNCATE_EXISTING && !WantsWrite(dwDesiredAccess))
    return FailHandle(ERROR_INVALID_PARAMETER);
  std::u16string_view name(lpFileName);
  if (name.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);
  if (zu::IsDevicePath(name)) return OpenDevice(name, dwDesiredAccess, dwFlagsAndAttributes);
  std::string path;
  if (DWORD err = zu::MapToLinuxPath(name, path)) return FailHandle(err);
  if (HasWildcard(name.substr(name.size() > 4 && name[2] == u'?' ? 4 : 0))) return FailHandle(ERROR_INVALID_NAME);
  return OpenFile(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes,
                  sa && sa->bInheritHandle);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD n, LPDWORD lpRead, LPOVERLAPPED ov) {
  // The count pointer may be null when there is an OVERLAPPED to hold the count. It is zeroed
  // before the later checks, so a failed call does not leave an old count behind.
  if (!lpRead && !ov) return Fail(ERROR_INVALID_PARAMETER);
  if (lpRead) *lpRead = 0;
  if (!lpBuffer && n) return Fail(ERROR_NOACCESS);
  std::shared_ptr<zu::kernel::KernelObject> keep;
  auto io = zu::file::LookupIo(hFile, keep);
  return io ? io->Read(lpBuffer, n, lpRead, ov) : FALSE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD n, LPDWORD lpWritten, LPOVERLAPPED ov) {
  if (!lpWritten && !ov) return Fail(ERROR_INVALID_PARAMETER);
  if (lpWritten) *lpWritten = 0;
  if (!lpBuffer && n) return Fail(ERROR_NOACCESS);
  std::shared_ptr<zu::kernel::KernelObject> keep;
  auto io = zu::file::LookupIo(hFile, keep);
  return io ? io->Write(lpBuffer, n, lpWritten, ov) : FALSE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER dist, PLARGE_INTEGER lpNew, DWORD method) {
  auto f = zu::file::LookupFile(hFile);
  if (!f) return FALSE;
  if (method > FILE_END) return Fail(ERROR_INVALID_PARAMETER);
  // The target is worked out and checked before the pointer moves. With a size of 100, FILE_END
  // and -10 give 90, while -101 fails with ERROR_NEGATIVE_SEEK and the pointer stays.
  off_t base = 0;
  if (method == FILE_CURRENT) base = lseek(f->Fd(), 0, SEEK_CUR);
  if (method == FILE_END) {
    struct stat st {};
    if (fstat(f->Fd(), &st) != 0) return FailErrno();
    base = st.st_size;
  }
  if (base < 0) return FailErrno();
  const LONGLONG target = static_cast<LONGLONG>(base) + dist.QuadPart;
  if (target < 0 || (dist.QuadPart < 0 && target > base) || (dist.QuadPart > 0 && target < base))
    return Fail(ERROR_NEGATIVE_SEEK);
  if (lseek(f->Fd(), static_cast<off_t>(target), SEEK_SET) < 0) return FailErrno();
  if (lpNew) lpNew->QuadPart = target;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistance, PLONG lpHigh, DWORD method) {
  LARGE_INTEGER dist;
  // With a high part, the halves form one signed 64-bit distance whose low half is unsigned: -1
  // and 0xFFFFFFF6 mean -10. Without one, the low part is sign-extended.
  dist.QuadPart = lpHigh ? static_cast<LONGLONG>((static_cast<std::uint64_t>(static_cast<DWORD>(*lpHigh)) << 32) |
                                                 static_cast<DWORD>(lDistance))
                         : static_cast<LONGLONG>(lDistance);
  auto f = zu::file::LookupFile(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  if (!lpHigh) {
    // Without a high part the new position must fit in 32 bits; test before moving.
    const off_t cur = lseek(f->Fd(), 0, SEEK_CUR);
    struct stat st {};
    fstat(f->Fd(), &st);
    const LONGLONG base = method == FILE_CURRENT ? cur : method == FILE_END ? st.st_size : 0;
    const LONGLONG target = base + dist.QuadPart;
    // 0xFFFFFFFF itself is refused too, since it is the failure value. A negative target goes on
    // to SetFilePointerEx, which reports ERROR_NEGATIVE_SEEK.
    if (target > 0xFFFFFFFELL && target >= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(hFile, dist, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (lpHigh) *lpHigh = static_cast<LONG>(pos.u.HighPart);
  // A position such as 0x1FFFFFFFF has the failure value as its low half; last error 0 lets the
  // caller tell it from a failure.
  if (pos.u.LowPart == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return pos.u.LowPart;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto f = zu::file::LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  // The file is cut at the pointer, or extended with zeros when the pointer lies beyond the end.
  const off_t pos = lseek(f->Fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->Fd(), pos) != 0) return FailErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  std::shared_ptr<zu::kernel::KernelObject> keep;
  auto io = zu::file::LookupIo(hFile, keep);
  return io ? io->Flush() : FALSE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = zu::file::LookupFile(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st {};
  if (fstat(f->Fd(), &st) != 0) return FailErrno();
  lpFileSize->QuadPart = f->IsDirectory() ? 0 : st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpHigh) *lpHigh = static_cast<DWORD>(size.u.HighPart);
  if (size.u.LowPart == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return size.u.LowPart;
}

DWORD GetFileType(HANDLE hFile) {
  auto obj = zu::kernel::LookupHandle(hFile);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  auto* io = dynamic_cast<zu::file::IoObject*>(obj.get());
  // FILE_TYPE_UNKNOWN is also a valid answer, for an object that is not an IoObject; last error 0
  // sets it apart from a bad handle.
  SetLastError(ERROR_SUCCESS);
  return io ? io->FileType() : FILE_TYPE_UNKNOWN;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreation, LPFILETIME lpAccess, LPFILETIME lpWrite) {
  auto f = zu::file::LookupFile(hFile);
  if (!f) return FALSE;
  struct statx sx {};
  // fstat has no birth time, hence statx. The empty path with AT_EMPTY_PATH makes it examine the
  // descriptor itself, which also works for one opened with O_PATH.
  if (statx(f->Fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailErrno();
  using zu::file::FileTimeFromUnix;
  const FILETIME write = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  if (lpWrite) *lpWrite = write;
  if (lpAccess) *lpAccess = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  if (lpCreation)
    *lpCreation = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : write;
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpAccess, const FILETIME* lpWrite) {
  auto f = zu::file::LookupFile(hFile);
  if (!f) return FALSE;
  struct timespec times[2];
  // futimens fixes this order: access time first, then write time.
  const FILETIME* given[2] = {lpAccess, lpWrite};
  for (int i = 0; i < 2; ++i) {
    // A null pointer, a zero time or the "stop updating" value all leave the time alone.
    const FILETIME* t = given[i];
    if (!t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0) ||
        (t->dwLowDateTime == 0xFFFFFFFFu && t->dwHighDateTime == 0xFFFFFFFFu)) {
      times[i].tv_sec = 0;
      times[i].tv_nsec = UTIME_OMIT;
      continue;
    }
    std::int64_t s, ns;
    zu::file::UnixFromFileTime(*t, s, ns);
    times[i].tv_sec = static_cast<time_t>(s);
    times[i].tv_nsec = static_cast<long>(ns);
  }
  // futimens fails on an O_PATH descriptor, which OpenForDisposition may have opened, so the path
  // is tried next.
  if (futimens(f->Fd(), times) != 0 && utimensat(AT_FDCWD, f->LinuxPath().c_str(), times, 0) != 0)
    return FailErrno();
  return TRUE;
}

BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED ov, LPDWORD lpTransferred, BOOL bWait) {
  if (!ov || !lpTransferred) return Fail(ERROR_INVALID_PARAMETER);
  // The status is checked again after the wait, because a signalled event or handle does not prove
  // that this transfer is finished; the yield softens the spin while it stays signalled.
  while (__atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING) {
    if (!bWait) return Fail(ERROR_IO_INCOMPLETE);
    HANDLE e = zu::file::EventOf(ov);
    if (WaitForSingleObject(e ? e : hFile, INFINITE) == WAIT_FAILED) return FALSE;
    if (__atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING) std::this_thread::yield();
  }
  *lpTransferred = static_cast<DWORD>(ov->InternalHigh);
  const ULONG_PTR status = ov->Internal;
  if (status == 0) return TRUE;
  // Undoes the packing in CompleteOverlapped: ERROR_HANDLE_EOF (38) was stored as 0xC0070026 and
  // comes back as 38. The count has been filled in for failures too.
  if ((status & 0xFFFF0000u) == ZU_STATUS_WIN32_BASE) return Fail(static_cast<DWORD>(status & 0xFFFF));
  return Fail(ERROR_GEN_FAILURE);
}

BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED ov) {
  std::shared_ptr<zu::kernel::KernelObject> keep;
  auto io = zu::file::LookupIo(hFile, keep);
  return io ? io->Cancel(ov) : FALSE;
}

BOOL CancelIo(HANDLE hFile) {
  // Failures other than ERROR_NOT_FOUND, such as a bad handle, still come back as FALSE.
  if (CancelIoEx(hFile, nullptr)) return TRUE;
  // Nothing in flight is success for CancelIo.
  return GetLastError() == ERROR_NOT_FOUND ? TRUE : FALSE;
}
