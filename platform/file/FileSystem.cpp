/*
 * Carries out Windows calls that work on file names by means of Linux system calls. The exported
 * calls map their names with MapName, and those that depend on the entry's state stat it before
 * they change anything. Deleting, moving and copying also take ShareRecords, kept in local
 * variables so that they last until the call returns. Copies, and moves between file systems, meet
 * in CopyFileData, which hands back an error code that its callers pass to Fail.
 */
#include "platform/file/FileSystem.h"

#include "platform/base/Utf.h"
#include "platform/file/FileError.h"
#include "platform/file/FileInternal.h"
#include "platform/file/FileIo.h"
#include "platform/file/PathMap.h"
#include "platform/file/ShareMode.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zu::file {

// On failure the last error is already set, so callers just return their own failure value.
bool MapName(LPCWSTR name, std::string& linuxPath, bool allowWildcards) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view n(name);
  if (n.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (DWORD err = MapToLinuxPath(n, linuxPath)) return Fail(err);
  // A "\\?\" prefix has its own "?" at index 2; the search starts after those four characters so
  // that the prefix is not taken for a wildcard.
  if (!allowWildcards && n.substr(n.size() > 4 && n[2] == u'?' ? 4 : 0).find_first_of(u"*?<>\"") != n.npos)
    return Fail(ERROR_INVALID_NAME);
  return true;
}

// Looks at the owner's write bit alone: mode 0464 counts as read-only although the group may
// write. Folders never count, whatever their mode.
bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

DWORD AttributesOf(const struct stat& st, std::string_view name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
  // "." and ".." begin with a dot but are not hidden names; the length test rules out the first,
  // the comparison the second.
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL is valid only by itself, so it is returned just when no other bit was set.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// On success `st` describes the target of a link, or the link itself when the target cannot be
// reached. On failure errno is that of lstat, which StatEntryNamed relies on.
bool StatEntry(const std::string& path, struct stat& st, bool& link) {
  if (lstat(path.c_str(), &st) != 0) return false;
  link = S_ISLNK(st.st_mode);
  struct stat target {};
  if (link && stat(path.c_str(), &target) == 0) st = target;
  return true;
}

DWORD EntryAttributes(const struct stat& st, bool link, std::string_view name) {
  DWORD a = AttributesOf(st, name);
  if (!link) return a;
  // NORMAL may not stand beside another bit, so it is dropped before REPARSE_POINT is added: a
  // link to a plain writable file gives REPARSE_POINT alone.
  return (a == FILE_ATTRIBUTE_NORMAL ? 0 : a) | FILE_ATTRIBUTE_REPARSE_POINT;
}

// Returns the length without the terminator when the text fits, otherwise the size needed with it,
// leaving the buffer untouched. For "abc" a capacity of 4 returns 3, and a capacity of 3 returns
// 4.
DWORD CopyOut(std::u16string_view text, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

namespace {

// `linuxPath` with its last name spelt as the Windows path `name` writes it.
std::string RespeltLastName(const std::string& linuxPath, LPCWSTR name) {
  std::u16string full;
  size_t cut = linuxPath.find_last_of('/');
  // The mapped path is returned as it is when there is no full Windows path to take the spelling
  // from, or no last name to replace.
  if (GetFullWindowsPath(name, full) != 0 || cut == std::string::npos || cut + 1 == linuxPath.size()) return linuxPath;
  size_t sep = full.find_last_of(u"\\/");
  // Only the part after the last separator changes: "/d/readme" with the name "C:\d\README" gives
  // "/d/README".
  return linuxPath.substr(0, cut + 1) + ToUtf8(std::u16string_view(full).substr(sep == full.npos ? 0 : sep + 1));
}

// Trailing slashes are dropped first, so "/a/b/" gives "b"; "/" gives an empty name. Without any
// slash, rfind returns npos, and adding 1 wraps to 0, which keeps the whole string.
std::string LastName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.substr(p.rfind('/') + 1);
}

// stat of a named entry with the Windows error for a missing one.
bool StatNamed(const std::string& path, struct stat& st) {
  // stat follows links, so a dangling link counts as missing here, while StatEntryNamed accepts
  // it.
  if (stat(path.c_str(), &st) == 0) return true;
  return Fail(errno == ENOENT ? MissingError(path.c_str()) : Win32FromErrno(errno));
}

// StatEntry with the Windows error for a missing one.
bool StatEntryNamed(const std::string& path, struct stat& st, bool& link) {
  if (StatEntry(path, st, link)) return true;
  return Fail(errno == ENOENT ? MissingError(path.c_str()) : Win32FromErrno(errno));
}

// A share record that stands for the delete access a rename or a deletion needs.
std::unique_ptr<ShareRecord> DeleteAccess(const struct stat& st) {
  // A folder's record asks for no access at all; the delete access is claimed for other entries
  // only. Callers take null as a refusal with the last error set.
  if (S_ISDIR(st.st_mode)) return ShareRecord::Acquire(st.st_dev, st.st_ino, 0, 0);
  return ShareRecord::Acquire(st.st_dev, st.st_ino, kShareDelete,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

// Data from one descriptor to another; false with errno set.
bool CopyData(int in, int out) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // write may take fewer bytes than asked, so the rest is offered again until the whole block is
    // out.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

// Copies `from` to a temporary beside `to` and renames it into place (without replacing when `replace` is false).
// Returns 0 or the Win32 error; nothing is left behind on failure.
DWORD CopyFileData(const std::string& from, const struct stat& src, const std::string& to, bool replace) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Win32FromErrno(errno);
  std::string dir = to.substr(0, to.rfind('/'));
  // The temporary must lie in the target's own folder, as rename works only within one file
  // system. For "/x" the folder part is empty and the name becomes "/.zu-copy-XXXXXX".
  std::string temp = (dir.empty() ? std::string() : dir) + "/.zu-copy-XXXXXX";
  // mkostemp replaces the X characters inside `temp`, which from here on holds the real name for
  // the rename and the unlink.
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    // The error is taken before close(in), which could overwrite errno.
    DWORD err = errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32FromErrno(errno);
    close(in);
    return err;
  }
  DWORD err = 0;
  if (!CopyData(in, out)) err = Win32FromErrno(errno);
  // The times are set after the data, since writing would move the last write time again.
  struct timespec times[2] = {src.st_atim, src.st_mtim};
  if (!err) futimens(out, times);
  // The mode comes late because it may lack write permission; the open descriptor is not affected
  // by that. Until then the file has the private mode mkostemp gives it.
  if (!err && fchmod(out, src.st_mode & 07777) != 0) err = Win32FromErrno(errno);
  close(in);
  // close can report a delayed write error, so its result counts, but an earlier error is kept.
  if (close(out) != 0 && !err) err = Win32FromErrno(errno);
  if (!err) {
    // RENAME_NOREPLACE makes the test for an existing target and the rename one step, so a file
    // that appeared during the copy is not overwritten.
    int rc = replace ? rename(temp.c_str(), to.c_str()) : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(),
                                                                    RENAME_NOREPLACE);
    if (rc != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : Win32FromErrno(errno);
  }
  if (err) unlink(temp.c_str());
  return err;
}

// Checks a target that a move or copy would replace; 0 when it may go.
DWORD CheckReplaceable(const struct stat& dst, std::unique_ptr<ShareRecord>& record) {
  if (S_ISDIR(dst.st_mode) || IsReadOnly(dst)) return ERROR_ACCESS_DENIED;
  // The record goes out through the reference so that the caller holds it until the replacement is
  // done.
  record = DeleteAccess(dst);
  return record ? 0 : GetLastError();
}

}  // namespace
}  // namespace zu::file

using namespace zu::file;

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path;
  struct stat st {};
  bool link = false;
  if (!MapName(lpFileName, path) || !StatEntryNamed(path, st, link)) return INVALID_FILE_ATTRIBUTES;
  return EntryAttributes(st, link, LastName(path));
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  struct stat st {};
  bool link = false;
  if (!MapName(lpFileName, path) || !StatEntryNamed(path, st, link)) return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  data->dwFileAttributes = EntryAttributes(st, link, LastName(path));
  data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  // The last write time stands in for the creation time where the file system records no birth
  // time.
  data->ftCreationTime = data->ftLastWriteTime;
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    data->ftCreationTime = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  // The size is split into two halves: 5 GiB is 0x140000000, so High is 1 and Low is 0x40000000.
  // Folders report 0.
  const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD attributes) {
  std::string path;
  struct stat st {};
  if (!MapName(lpFileName, path) || !StatNamed(path, st)) return FALSE;
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Setting READONLY clears all three write bits, but removing it restores only the owner's: 0666
  // becomes 0444 and then 0644.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) return FailErrno();
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  std::string path;
  if (!MapName(lpPathName, path)) return FALSE;
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  // ENOTDIR means that a file stands where a parent folder should be, which is reported like a
  // missing parent.
  if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
  return FailErrno();
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  struct stat st {};
  bool link = false;
  if (!MapName(lpPathName, path) || !StatEntryNamed(path, st, link)) return FALSE;
  // For a link `st` is the target's, so a link to a folder passes, while a dangling link or a link
  // to a file is refused.
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // A link to a folder goes as the link itself, as Windows removes a directory symbolic link.
  if (link) return unlink(path.c_str()) == 0 ? TRUE : FailErrno();
  if (rmdir(path.c_str()) == 0) return TRUE;
  // POSIX lets rmdir report a folder with entries by either of these codes.
  if (errno == EEXIST || errno == ENOTEMPTY) return Fail(ERROR_DIR_NOT_EMPTY);
  return FailErrno();
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  std::string path;
  struct stat st {};
  if (!MapName(lpFileName, path)) return FALSE;
  // lstat rather than stat: a link is judged and deleted as itself, even when it points to a
  // folder or to nothing.
  if (lstat(path.c_str(), &st) != 0) return Fail(errno == ENOENT ? MissingError(path.c_str()) : Win32FromErrno(errno));
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) return Fail(ERROR_ACCESS_DENIED);
  // Must stay in scope until unlink has run, as the claim on the file ends with the record.
  std::unique_ptr<ShareRecord> record = DeleteAccess(st);
  if (!record) return FALSE;
  if (unlink(path.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExisting, LPCWSTR lpNew, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  std::string from, to;
  struct stat src {}, dst {};
  if (!MapName(lpExisting, from) || !MapName(lpNew, to) || !StatNamed(from, src)) return FALSE;
  if (from == to) {
    // The new name finds the file itself, as names match without regard to case: a rename that changes case only.
    std::string respelt = RespeltLastName(to, lpNew);
    if (respelt == to) return TRUE;
    to = std::move(respelt);
  }
  std::unique_ptr<ShareRecord> held = DeleteAccess(src), replaced;
  if (!held) return FALSE;
  const bool exists = lstat(to.c_str(), &dst) == 0;
  // A target with the source's device and inode is the same file under another spelling or a hard
  // link, not something to be replaced.
  if (exists && (dst.st_dev != src.st_dev || dst.st_ino != src.st_ino)) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (DWORD err = CheckReplaceable(dst, replaced)) return Fail(err);
  }
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  // Without the replace flag the kernel checks the target again during the rename, which covers a
  // name created after the lstat above.
  int rc = replace ? rename(from.c_str(), to.c_str())
                   : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc == 0) return TRUE;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);  // the source was checked: the target's folder is missing
  if (errno != EXDEV) return FailErrno();
  // EXDEV means that the two names lie on different file systems, where only a copy can help, and
  // that is done for files alone.
  if (S_ISDIR(src.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE);
  if (DWORD err = CopyFileData(from, src, to, replace)) return Fail(err);
  // The source goes only after the complete copy stands under its new name, so a failed copy
  // leaves it in place.
  if (unlink(from.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExisting, LPCWSTR lpNew) { return MoveFileExW(lpExisting, lpNew, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileW(LPCWSTR lpExisting, LPCWSTR lpNew, BOOL bFailIfExists) {
  std::string from, to;
  struct stat src {}, dst {};
  if (!MapName(lpExisting, from) || !MapName(lpNew, to) || !StatNamed(from, src)) return FALSE;
  if (S_ISDIR(src.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // Claims read access and shares reading and deleting, but not writing, for as long as the copy
  // runs.
  std::unique_ptr<ShareRecord> reading =
      ShareRecord::Acquire(src.st_dev, src.st_ino, kShareRead, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (!reading) return FALSE;
  std::unique_ptr<ShareRecord> replaced;
  if (stat(to.c_str(), &dst) == 0) {
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    // Both names lead to one file, so there is nothing to copy. Tested before CheckReplaceable,
    // which would claim delete access to the file being read.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    if (DWORD err = CheckReplaceable(dst, replaced)) return Fail(err);
  }
  // With bFailIfExists the final rename refuses to replace, so a target created since the stat
  // still gives ERROR_FILE_EXISTS.
  if (DWORD err = CopyFileData(from, src, to, !bFailIfExists)) return Fail(err);
  return TRUE;
}
