/*
 * Answers the Windows path calls by mapping names to Linux paths, asking the file system about
 * them and handing Windows-form text back. Linux paths serve only the system calls inside; results
 * reach the caller's buffer through CopyOut, or through CopyPathOut where a file part is wanted,
 * and failures go through Fail or FailErrno. The functions keep no state of their own, but several
 * depend on the process's current directory or environment, so a change to either alters later
 * results.
 */
#include "platform/file/Paths.h"

#include "platform/base/Utf.h"
#include "platform/file/Environment.h"
#include "platform/file/FileError.h"
#include "platform/file/FileInternal.h"
#include "platform/file/PathMap.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using zu::file::CopyOut;
using zu::file::Fail;

constexpr char16_t kWindowsDir[] = u"C:\\Windows";
constexpr char16_t kSystemDir[] = u"C:\\Windows\\System32";

// CopyOut, and the file part: the name after the last backslash (null when the path ends with one).
DWORD CopyPathOut(const std::u16string& path, LPWSTR buffer, DWORD capacity, LPWSTR* filePart) {
  DWORD n = CopyOut(path, buffer, capacity);
  // A result below the capacity means the text was written. For "C:\a" a capacity of 5 returns 4,
  // while a capacity of 4 returns the needed 5 and leaves filePart untouched.
  if (filePart && n < capacity && buffer) {
    size_t slash = path.rfind(u'\\');
    *filePart = slash == path.size() - 1 ? nullptr : buffer + (slash == std::u16string::npos ? 0 : slash + 1);
  }
  return n;
}

// Folders count as well as files. stat follows links, so a dangling link does not exist here, and
// neither does a name that cannot be mapped.
bool Exists(std::u16string_view windowsPath) {
  std::string path;
  struct stat st {};
  return zu::MapToLinuxPath(windowsPath, path) == 0 && stat(path.c_str(), &st) == 0;
}

std::u16string Joined(std::u16string dir, std::u16string_view name) {
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  return dir + std::u16string(name);
}

std::u16string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::u16string exe = zu::ToWindowsPath(std::string(buf, static_cast<size_t>(n)));
  size_t slash = exe.rfind(u'\\');
  // A backslash at index 2 belongs to a drive root and is kept: "C:\app.exe" gives "C:\",
  // "C:\bin\app.exe" gives "C:\bin".
  return slash == std::u16string::npos ? std::u16string() : exe.substr(0, slash == 2 ? 3 : slash);
}

std::vector<std::u16string> SearchFolders(LPCWSTR lpPath) {
  std::vector<std::u16string> out;
  std::u16string list;
  // A given list replaces the standard folders and PATH entirely.
  if (lpPath) {
    list = lpPath;
  } else {
    for (const std::u16string& d : {ExecutableFolder(), zu::CurrentWindowsDirectory(), std::u16string(kSystemDir),
                                    std::u16string(kWindowsDir)})
      if (!d.empty()) out.push_back(d);
    list = zu::GetEnvironmentValue(u"PATH").value_or(u"");
  }
  size_t i = 0;
  while (i <= list.size()) {
    size_t j = list.find(u';', i);
    if (j == std::u16string::npos) j = list.size();
    // Empty entries, as in "a;;b", are skipped.
    if (j > i) out.push_back(list.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Names that Windows takes as they stand rather than searching for them.
bool HasOwnFolder(std::u16string_view name) {
  // A name like "sub\a.txt" passes none of these tests and is still searched for below each
  // folder.
  if (name.size() >= 2 && name[1] == u':') return true;
  if (!name.empty() && (name[0] == u'\\' || name[0] == u'/')) return true;
  return name.substr(0, 2) == u".\\" || name.substr(0, 3) == u"..\\" || name.substr(0, 2) == u"./" ||
         name.substr(0, 3) == u"../";
}

UINT UniqueSeed() {
  std::random_device rd;
  return rd() & 0xFFFF;
}

std::u16string Hex(UINT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return zu::ToUtf16(buf);
}

}  // namespace

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string full;
  if (DWORD err = zu::GetFullWindowsPath(lpFileName, full)) return Fail(err);
  return CopyPathOut(full, lpBuffer, nBufferLength, lpFilePart);
}

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  std::string path;
  if (!zu::file::MapName(lpszShortPath, path)) return 0;
  struct stat st {};
  // ENOENT does not tell a missing file from a missing folder, so MissingError works out which
  // code applies.
  if (stat(path.c_str(), &st) != 0)
    return Fail(errno == ENOENT ? zu::file::MissingError(path.c_str()) : zu::file::Win32FromErrno(errno));
  return CopyOut(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return GetLongPathNameW(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string cur = zu::CurrentWindowsDirectory();
  // The text is empty only when getcwd failed, so errno gives the reason.
  if (cur.empty()) return zu::file::FailErrno();
  return CopyOut(cur, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  if (!zu::file::MapName(lpPathName, path)) return FALSE;
  if (chdir(path.c_str()) == 0) return TRUE;
  // chdir gives ENOTDIR both when the target is a file and when a parent is one. stat succeeds
  // only in the first case, which separates 267 from 3.
  if (errno == ENOTDIR) {
    struct stat st {};
    return Fail(stat(path.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
  }
  return Fail(errno == ENOENT ? zu::file::MissingError(path.c_str()) : zu::file::Win32FromErrno(errno));
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string dir;
  for (const char16_t* name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
    dir = zu::GetEnvironmentValue(name).value_or(u"");
    if (!dir.empty()) break;
  }
  if (dir.empty()) dir = kWindowsDir;
  std::u16string full;
  // A variable may hold text that is no valid path; the Windows folder then takes its place.
  if (zu::GetFullWindowsPath(dir, full) != 0) full = kWindowsDir;
  if (full.back() != u'\\') full += u'\\';
  std::string linuxPath;
  std::error_code ec;
  // Creating the folder is a best effort: ec takes the error instead of an exception, and the
  // caller gets the path either way.
  if (zu::MapToLinuxPath(full, linuxPath) == 0) std::filesystem::create_directories(linuxPath, ec);
  return CopyOut(full, lpBuffer, nBufferLength);
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string dir;
  struct stat st {};
  if (!zu::file::MapName(lpPathName, dir)) return 0;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  const std::u16string base = Joined(lpPathName, std::u16string_view(lpPrefixString ? lpPrefixString : u"").substr(0, 3));
  // Leaves room for four hex digits and ".tmp". A base of 251 characters gives at most 259 plus
  // the terminator, which just fits MAX_PATH; 252 is refused.
  if (base.size() + 4 + 4 >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW);
  if (uUnique) {
    // The name uses the low 16 bits, but the caller's number is returned whole: 0x12345 gives
    // "2345.tmp" after the prefix and returns 0x12345.
    CopyOut(base + Hex(uUnique & 0xFFFF) + u".tmp", lpTempFileName, MAX_PATH);
    return uUnique;
  }
  // A random start makes it unlikely that programs sharing a folder try the same numbers; the mask
  // wraps the count so that the whole range is covered.
  const UINT seed = UniqueSeed();
  for (UINT i = 0; i < 0x10000; ++i) {
    const UINT number = (seed + i) & 0xFFFF;
    // Zero is the failure result, so it cannot be a number handed out.
    if (!number) continue;
    const std::u16string name = base + Hex(number) + u".tmp";
    std::string path;
    if (DWORD err = zu::MapToLinuxPath(name, path)) return Fail(err);
    // O_EXCL makes the test and the creation one step, so two processes cannot both get the name.
    // As the mapping ignores case, an existing "1af.tmp" also blocks "1AF.tmp".
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return zu::file::FailErrno();
    close(fd);
    CopyOut(name, lpTempFileName, MAX_PATH);
    return number;
  }
  return Fail(ERROR_FILE_EXISTS);
}

DWORD SearchPathW(LPCWSTR lpPath, LPCWSTR lpFileName, LPCWSTR lpExtension, DWORD nBufferLength, LPWSTR lpBuffer,
                  LPWSTR* lpFilePart) {
  if (!lpFileName || !*lpFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name = lpFileName;
  const size_t lastSep = name.find_last_of(u"\\/");
  // Only the last component is searched for a dot, so "dir.d\tool" still gets the extension. This
  // view points into name and must not be used once name has grown.
  const std::u16string_view last = std::u16string_view(name).substr(lastSep == std::u16string::npos ? 0 : lastSep + 1);
  if (lpExtension && last.find(u'.') == std::u16string_view::npos) name += lpExtension;
  std::vector<std::u16string> candidates;
  if (HasOwnFolder(name)) {
    candidates.push_back(name);
  } else {
    for (const auto& dir : SearchFolders(lpPath)) candidates.push_back(Joined(dir, name));
  }
  // The first candidate that exists wins, so the order of SearchFolders decides.
  for (const auto& c : candidates) {
    std::u16string full;
    if (Exists(c) && zu::GetFullWindowsPath(c, full) == 0) return CopyPathOut(full, lpBuffer, nBufferLength, lpFilePart);
  }
  return Fail(ERROR_FILE_NOT_FOUND);
}

// These three take the buffer before the size, the reverse of GetCurrentDirectoryW.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(kSystemDir, lpBuffer, uSize); }
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(kWindowsDir, lpBuffer, uSize); }
UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(kWindowsDir, lpBuffer, uSize); }

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFree, PULARGE_INTEGER lpTotal,
                         PULARGE_INTEGER lpTotalFree) {
  std::string dir = ".";
  if (lpDirectoryName && !zu::file::MapName(lpDirectoryName, dir)) return FALSE;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return Fail(ERROR_PATH_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  struct statvfs vfs {};
  if (statvfs(dir.c_str(), &vfs) != 0) return zu::file::FailErrno();
  // f_bavail leaves out blocks reserved for privileged users, while f_bfree includes them, so the
  // two free figures can differ. The cast widens before multiplying.
  if (lpFree) lpFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  if (lpTotal) lpTotal->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  if (lpTotalFree) lpTotalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}
