#pragma once
// Searching a folder with a Windows pattern. The pattern is the last component: "?" and "*" with the DOS rules
// Windows applies (a "?" before a dot or at the end may match nothing, "*." matches names without a dot, "x.*"
// matches "x" too, "*.*" matches every name), compared without regard to letter case. Entries come in order of
// their upper-case names, "." and ".." first for folders other than a drive or share root. The folder is read
// when the search starts. No match: 2; a missing folder: 3; the end: 18.
#include "platform/base/WinTypes.h"

#include <string_view>

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

ZU_WINAPI HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
ZU_WINAPI BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
ZU_WINAPI BOOL FindClose(HANDLE hFindFile);

namespace zu::file {

// The pattern test FindFirstFileW applies to one name.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace zu::file
