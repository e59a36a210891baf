/*
 * Wraps the Windows file calls for listing, testing, creating, moving and deleting, with retries
 * where a folder operation may fail for a moment only. The listings and DeleteDirectory walk a
 * folder through StartSearch, whose handle closes itself on every way out. Deleting a tree is a
 * mutual recursion: DeleteDirectory passes each entry to DeleteEntry, which removes links itself,
 * sends folders back to DeleteDirectory and files to DeleteFileW. Last-error values are read right
 * after the call that set them, since a trace line or another system call may replace them.
 */
#include "foundation/utils/FileUtils.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/WinError.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Find.h"
#include "platform/file/Paths.h"
#include "platform/kernel/Time.h"

#include <memory>
#include <new>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr DWORD kFullPathBuffer = 32000;
constexpr int kRemoveAttempts = 4;
constexpr DWORD kRemoveRetryMs = 500;
constexpr int kCreateAttempts = 2;
constexpr DWORD kCreateRetryMs = 250;

// Closes a search however the walk ends.
struct FindCloser {
  void operator()(HANDLE hFind) const { ::FindClose(hFind); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

FindHandle StartSearch(const std::u16string& wsSearch, WIN32_FIND_DATAW& data) {
  HANDLE hFind = ::FindFirstFileW(wsSearch.c_str(), &data);
  // A failed search gives INVALID_HANDLE_VALUE, which is not null: unchanged, it would pass the
  // callers' test for an empty handle and be given to FindClose.
  return FindHandle(hFind == INVALID_HANDLE_VALUE ? nullptr : hFind);
}

bool IsDotEntry(const WIN32_FIND_DATAW& data) {
  const std::u16string_view name(data.cFileName);
  return name == u"." || name == u"..";
}

bool IsFolder(DWORD dwAttributes) { return (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD dwAttributes) { return (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// "\\?\" in front of a local path; a network path ("\\server…", also one already prefixed) stays as it is.
std::u16string LongForm(const std::u16string& wsPath) {
  // "C:\a" becomes "\\?\C:\a", while "\\server\a" and "\\?\C:\a" come back unchanged, so applying
  // this twice adds no second prefix.
  if (wsPath.size() > 2 && wsPath.compare(0, 2, u"\\\\") == 0) return wsPath;
  return u"\\\\?\\" + wsPath;
}

bool RemoveFolder(const std::u16string& wsDirectory) {
  for (int attempt = 1;; ++attempt) {
    if (::RemoveDirectoryW(wsDirectory.c_str())) return true;
    // Tested before the sleep, so a folder that cannot be removed costs three waits, 1.5 seconds
    // in all, and none after the last attempt.
    if (attempt == kRemoveAttempts) return false;
    ::Sleep(kRemoveRetryMs);
  }
}

// A link goes as a link: its target is neither entered nor changed.
bool RemoveLink(const std::u16string& wsPath, DWORD dwAttributes) {
  if (IsFolder(dwAttributes)) return ::RemoveDirectoryW(wsPath.c_str()) != FALSE;
  return ::DeleteFileW(wsPath.c_str()) != FALSE;
}

bool DeleteEntry(const std::u16string& wsPath, DWORD dwAttributes, bool bRemoveSelf) {
  // The link test must come first. A link to a folder carries both attributes, and DeleteDirectory
  // hands links back to this function, so testing for a folder first would make the two call each
  // other without end.
  if (IsLink(dwAttributes)) {
    // Emptying keeps a link to a folder as it keeps folders; a link to a file goes like a file.
    if (IsFolder(dwAttributes) && !bRemoveSelf) return true;
    return RemoveLink(wsPath, dwAttributes);
  }
  if (IsFolder(dwAttributes)) return CFileUtils::DeleteDirectory(wsPath, bRemoveSelf);
  return CFileUtils::DeleteFileW(wsPath);  // clears a read-only attribute first
}

}  // namespace

void CFileUtils::EnumerateFiles(const std::u16string& wsDirectory, const std::u16string& wsPattern,
                                std::vector<std::u16string>& files) {
  ZU_LOG_FUNCTION(u"ZuUtils::CFileUtils::EnumerateFiles");
  if (wsDirectory.empty()) return;
  const std::u16string wsSearch = wsPattern.empty() ? wsDirectory : CPathUtils::CombinePath(wsDirectory, wsPattern);
  ZU_LOG(ZuLogging::kLogInfo, u"Searching for %s", wsSearch.c_str());
  WIN32_FIND_DATAW data{};
  FindHandle hFind = StartSearch(wsSearch, data);
  if (!hFind) {
    const DWORD dwError = GetLastError();
    // The -1 is written out because StartSearch has already turned the failed handle into null.
    ZU_LOG(ZuLogging::kLogInfo, u"No files found, fileHandle = %d, GetLastError = %d", -1, dwError);
    return;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"Found a file %s", data.cFileName);
  // StartSearch has already filled data with the first match, so the entry is handled before the
  // next one is fetched.
  do {
    if (!IsFolder(data.dwFileAttributes)) files.push_back(CPathUtils::CombinePath(wsDirectory, data.cFileName));
  } while (::FindNextFileW(hFind.get(), &data));
}

void CFileUtils::EnumerateDirectories(const std::u16string& wsDirectory, std::vector<std::u16string>& directories) {
  if (wsDirectory.empty()) return;
  WIN32_FIND_DATAW data{};
  FindHandle hFind = StartSearch(CPathUtils::CombinePath(wsDirectory, u"*"), data);
  if (!hFind) return;
  do {
    if (IsFolder(data.dwFileAttributes)) directories.push_back(CPathUtils::CombinePath(wsDirectory, data.cFileName));
  } while (::FindNextFileW(hFind.get(), &data));
}

bool CFileUtils::FileExists(const std::u16string& wsPath) {
  std::u16string wsFull = LongForm(wsPath);
  std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[kFullPathBuffer]);
  if (!buffer) return false;
  const DWORD dwLength = ::GetFullPathNameW(wsFull.c_str(), kFullPathBuffer, buffer.get(), nullptr);
  // On success the result is the length without the terminator. A result of 0 means failure and
  // one of at least the buffer size means the path did not fit; both leave wsFull in its prefixed
  // form for the attribute query.
  if (dwLength != 0 && dwLength < kFullPathBuffer) wsFull.assign(buffer.get(), dwLength);
  const DWORD dwAttributes = ::GetFileAttributesW(wsFull.c_str());
  return dwAttributes != INVALID_FILE_ATTRIBUTES && !IsFolder(dwAttributes);
}

bool CFileUtils::DeleteDirectory(const std::u16string& wsDirectory, bool bRemoveSelf) {
  if (wsDirectory.empty()) return false;
  // A link given as the directory is not entered either.
  const DWORD dwAttributes = ::GetFileAttributesW(wsDirectory.c_str());
  // A path whose attributes cannot be read goes on to the search, which then decides whether the
  // call fails.
  if (dwAttributes != INVALID_FILE_ATTRIBUTES && IsLink(dwAttributes))
    return DeleteEntry(wsDirectory, dwAttributes, bRemoveSelf);
  WIN32_FIND_DATAW data{};
  FindHandle hFind = StartSearch(CPathUtils::CombinePath(wsDirectory, u"*"), data);
  if (!hFind) return false;
  do {
    // "." and ".." are recognised by name: their place in the listing is not relied on.
    if (IsDotEntry(data)) continue;
    // bRemoveSelf goes down unchanged, so one value holds for the whole tree: with true, a folder
    // holding a.txt and sub loses the file, then sub with its contents, then goes itself; with
    // false, sub stays, emptied.
    if (!DeleteEntry(CPathUtils::CombinePath(wsDirectory, data.cFileName), data.dwFileAttributes, bRemoveSelf))
      return false;
  } while (::FindNextFileW(hFind.get(), &data));
  // FindNextFileW returns false at the end of the listing and on an error alike; only this code
  // proves that every entry was seen. It must be read before another system call.
  if (GetLastError() != ERROR_NO_MORE_FILES) return false;
  // The open search holds a handle on this folder, which would get in the way of removing it, so
  // it is closed first.
  hFind.reset();
  return bRemoveSelf ? RemoveFolder(wsDirectory) : true;
}

bool CFileUtils::CreateDirectoryW(const std::u16string& wsPath) {
  ZU_LOG_FUNCTION(u"ZuUtils::CFileUtils::CreateDirectoryW");
  // A network path is used as it stands, as in FileExists.
  const std::u16string wsLong = LongForm(wsPath);
  const int nLength = static_cast<int>(wsPath.size());
  for (int attempt = 1;; ++attempt) {
    if (::CreateDirectoryW(wsLong.c_str(), nullptr)) return true;
    const DWORD dwError = GetLastError();
    // The name may belong to a file, so the folder itself is checked. The error was copied to
    // dwError beforehand because this check may change it.
    if (dwError == ERROR_ALREADY_EXISTS && CPathUtils::DirectoryExists(wsLong)) {
      SetLastError(0);
      return true;
    }
    if (dwError != ERROR_ACCESS_DENIED) {
      // 183 here means a file holds the name: no folder exists, so that is no success.
      ZU_LOG(ZuLogging::kLogError, u"::CreateDirectory(%s, len=%d), error=%d", wsPath.c_str(), nLength, dwError);
      SetLastError(dwError);
      return false;
    }
    ZU_LOG(ZuLogging::kLogError, u"::CreateDirectory(%s, len=%d), error=%d. Sleeping ...", wsPath.c_str(), nLength,
           dwError);
    ::Sleep(kCreateRetryMs);
    // Only access denied gets this far. The wait comes before this test, so two refusals take
    // about 500 ms before false is returned.
    if (attempt == kCreateAttempts) {
      SetLastError(dwError);
      return false;
    }
  }
}

bool CFileUtils::DeleteFileW(const std::u16string& wsPath) {
  ZU_LOG_FUNCTION(u"ZuUtils::CFileUtils::DeleteFileW");
  const DWORD dwAttributes = ::GetFileAttributesW(wsPath.c_str());
  if (dwAttributes == INVALID_FILE_ATTRIBUTES) return false;
  // A link's read-only state is its target's: clearing it would change the target.
  if ((dwAttributes & FILE_ATTRIBUTE_READONLY) && !IsLink(dwAttributes)) {
    // Only the read-only bit is dropped and the other attributes are kept: 0x21 becomes 0x20.
    // Windows refuses to delete a file while that bit is set.
    const DWORD dwWritable = dwAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (!::SetFileAttributesW(wsPath.c_str(), dwWritable)) {
      ZU_LOG(ZuLogging::kLogError, u"::SetFileAttributes(%s, 0x%X), error=%d", wsPath.c_str(), dwWritable,
             GetLastError());
      return false;
    }
  }
  // The leading :: is essential: without it the name finds this class's own DeleteFileW, the
  // pointer converts to a string and the function calls itself. The same holds for MoveFileW
  // below.
  if (!::DeleteFileW(wsPath.c_str())) {
    ZU_LOG(ZuLogging::kLogError, u"::DeleteFile(%s), error=%d", wsPath.c_str(), GetLastError());
    return false;
  }
  return true;
}

bool CFileUtils::MoveFileW(const std::u16string& wsExisting, const std::u16string& wsNew) {
  ZU_LOG_FUNCTION(u"ZuUtils::CFileUtils::MoveFileW");
  // An empty name or a missing source gives false without a trace line; a source that is a folder
  // passes this test too.
  if (wsExisting.empty() || wsNew.empty() || ::GetFileAttributesW(wsExisting.c_str()) == INVALID_FILE_ATTRIBUTES)
    return false;
  if (!::MoveFileW(wsExisting.c_str(), wsNew.c_str())) {
    ZU_LOG(ZuLogging::kLogError, u"::MoveFile(Existing file %s to new file = %s), error=%d", wsExisting.c_str(),
           wsNew.c_str(), GetLastError());
    return false;
  }
  return true;
}

}  // namespace ZuUtils
