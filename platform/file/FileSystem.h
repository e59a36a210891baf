#pragma once
// Attributes, folders, deleting, moving and copying files by name.
//
// Attributes: DIRECTORY for folders, READONLY for files without the owner's write bit, HIDDEN for names that begin
// with "." (the Linux convention; it cannot be set or cleared), REPARSE_POINT for symbolic links (whose other
// attributes are the target's, or none for a dangling link), NORMAL when none of these applies. SetFileAttributesW
// changes READONLY only (it clears or restores the write bits); the other bits are accepted and ignored.
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handle.h"

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// INVALID_FILE_ATTRIBUTES with 2 (missing), 3 (a folder on the way missing) or 123 (wildcards, bad names).
ZU_WINAPI DWORD GetFileAttributesW(LPCWSTR lpFileName);
ZU_WINAPI BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                    LPVOID lpFileInformation);
ZU_WINAPI BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

// 183 when the name exists (folder or file), 3 when the parent is missing.
ZU_WINAPI BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// 145 when not empty, 267 for a file, 2 when missing. A symbolic link to a folder is removed as the link.
ZU_WINAPI BOOL RemoveDirectoryW(LPCWSTR lpPathName);
// 5 for a folder or a read-only file, 32 while an open refuses to share delete access, 2/3 when missing.
ZU_WINAPI BOOL DeleteFileW(LPCWSTR lpFileName);
// Renames files and folders, across folders too. An existing target gives 183 unless MOVEFILE_REPLACE_EXISTING
// (files only: a folder target or a read-only one gives 5). Between Linux file systems a file is copied when
// MOVEFILE_COPY_ALLOWED is given (else 17); folders never move between them. MOVEFILE_DELAY_UNTIL_REBOOT: 50.
ZU_WINAPI BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// MoveFileExW with MOVEFILE_COPY_ALLOWED.
ZU_WINAPI BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// Copies data, the read-only attribute and the last write time. With bFailIfExists an existing target gives 80.
// The copy is made in a temporary file beside the target and renamed into place, so a failure leaves no part.
ZU_WINAPI BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
