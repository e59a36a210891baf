#pragma once
// Files as kernel objects: CreateFileW, reading, writing, the file pointer, sizes, times and overlapped results.
//
// Share modes hold between all processes of one root (platform/file/ShareMode.h): an open that the share modes
// of the other opens of the same file refuse fails with 32 (ERROR_SHARING_VIOLATION), and so does DeleteFileW or
// MoveFileExW of a file open without FILE_SHARE_DELETE. An open asking for no data access (0, attribute rights
// only) neither checks nor restricts. READONLY is the absence of the owner's write bit, checked by the layer even
// for root. Overlapped handles complete every transfer at once (the event is set, ReadFile/WriteFile return TRUE).
//
// Other families whose handles carry data (pipes, sockets, devices) derive their object from zu::file::IoObject:
// ReadFile, WriteFile, FlushFileBuffers, GetFileType, CancelIo(Ex) and GetOverlappedResult then work on them.
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handle.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Access rights of files (GENERIC_*, DELETE, SYNCHRONIZE come with platform/kernel/Handle.h).
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_ADD_FILE = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_EA = 0x0008;
constexpr DWORD FILE_WRITE_EA = 0x0010;
constexpr DWORD FILE_EXECUTE = 0x0020;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
constexpr DWORD FILE_ALL_ACCESS = 0x001F01FF;
constexpr DWORD FILE_GENERIC_READ = 0x00120089;
constexpr DWORD FILE_GENERIC_WRITE = 0x00120116;

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_POSIX_SEMANTICS = 0x01000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr DWORD FILE_TYPE_UNKNOWN = 0x0000;
constexpr DWORD FILE_TYPE_DISK = 0x0001;
constexpr DWORD FILE_TYPE_CHAR = 0x0002;
constexpr DWORD FILE_TYPE_PIPE = 0x0003;

// Status values in OVERLAPPED::Internal: 0 done, STATUS_PENDING while in flight; a failure is
// ZU_STATUS_WIN32_BASE | the Win32 error (the layer's own form, read back by GetOverlappedResult).
constexpr ULONG_PTR STATUS_PENDING = 0x00000103;
constexpr ULONG_PTR ZU_STATUS_WIN32_BASE = 0xC0070000u;

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
};
static_assert(sizeof(OVERLAPPED) == 32);
using LPOVERLAPPED = OVERLAPPED*;

constexpr bool HasOverlappedIoCompleted(const OVERLAPPED* o) { return o->Internal != STATUS_PENDING; }

ZU_WINAPI HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                             LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                             DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
ZU_WINAPI BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                        LPOVERLAPPED lpOverlapped);
ZU_WINAPI BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                         LPOVERLAPPED lpOverlapped);
ZU_WINAPI DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
ZU_WINAPI BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                DWORD dwMoveMethod);
ZU_WINAPI BOOL SetEndOfFile(HANDLE hFile);
ZU_WINAPI BOOL FlushFileBuffers(HANDLE hFile);
ZU_WINAPI DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
ZU_WINAPI BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
ZU_WINAPI DWORD GetFileType(HANDLE hFile);
// Creation time is the birth time where the file system keeps one, else the last write time.
ZU_WINAPI BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                           LPFILETIME lpLastWriteTime);
// The creation time cannot be set on Linux and is ignored.
ZU_WINAPI BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                           const FILETIME* lpLastWriteTime);
ZU_WINAPI BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                   BOOL bWait);
ZU_WINAPI BOOL CancelIo(HANDLE hFile);
ZU_WINAPI BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);

namespace zu::file {

// What ReadFile & co. call on a handle's object. The object decides whether a transfer with an OVERLAPPED
// completes at once (fill it with CompleteOverlapped, return TRUE) or later (BeginOverlapped, return FALSE with
// ERROR_IO_PENDING, then CompleteOverlapped from whatever finishes it).
class IoObject {
 public:
  virtual ~IoObject() = default;
  virtual BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) = 0;
  virtual BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov) = 0;
  virtual BOOL Flush() { return TRUE; }
  virtual DWORD FileType() { return FILE_TYPE_UNKNOWN; }
  // Ends the transfers in flight (all of them for a null ov) with ERROR_OPERATION_ABORTED. FALSE with
  // ERROR_NOT_FOUND when there was none (what CancelIoEx reports).
  virtual BOOL Cancel(OVERLAPPED* ov);
};

// Marks a transfer as in flight: Internal STATUS_PENDING, the event reset.
void BeginOverlapped(OVERLAPPED* ov);
// Records the outcome (0 or a Win32 error, and the bytes moved) and sets the event.
void CompleteOverlapped(OVERLAPPED* ov, DWORD win32Error, DWORD bytes);

// Opens the "\\.\" and "\\?\" device names (see zu::IsDevicePath) that a family serves, e.g. USB device paths:
// the handler returns the object, or null with the last error set. A name no handler takes fails with 2.
using DeviceOpener = std::function<std::shared_ptr<kernel::KernelObject>(std::u16string_view name, DWORD access,
                                                                         DWORD flags)>;
// Handlers are asked in order of registration; the prefix is compared without regard to case ("\\?\usb#").
void RegisterDeviceOpener(std::u16string prefix, DeviceOpener opener);

// The Linux path behind a file handle (empty when the handle is not a file of this library).
std::string LinuxPathOfHandle(HANDLE file);

// FILETIME (100 ns since 1601) from and to Linux times.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
void UnixFromFileTime(const FILETIME& ft, std::int64_t& seconds, std::int64_t& nanoseconds);

}  // namespace zu::file
