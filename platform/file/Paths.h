#pragma once
// Path names: full, long and short forms, the current directory, the temporary folder and temporary names, the
// search path, the Windows folders and free disk space. The string functions return, as Windows does, the length
// without the terminator when the buffer holds the result, else the size needed with the terminator (0 on error).
#include "platform/base/WinTypes.h"

ZU_WINAPI DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
// The name must exist (2/3 otherwise). There are no 8.3 names, so both give the name as written.
ZU_WINAPI DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
ZU_WINAPI DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);

// The current directory is the Linux one (shared by the process's threads, inherited by children).
ZU_WINAPI DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
// 2 for a missing folder, 267 for a file.
ZU_WINAPI BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);

// %TMP%, else %TEMP%, else %USERPROFILE%, else the Windows folder; full form with a trailing "\". The folder is
// created when it is missing, as an installed Windows always has it.
ZU_WINAPI DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// lpTempFileName: MAX_PATH characters. "<path>\<first 3 of prefix><hex>.tmp"; with uUnique 0 the layer picks the
// number and creates the file empty (a name that exists is skipped); otherwise the name is only formed.
// 267 when the folder does not exist.
ZU_WINAPI UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

// Without lpPath: the executable's folder, the current directory, the system folder, the Windows folder, %PATH%.
// A name with a folder part is looked up as it stands. lpExtension is added when the name has none. 2 when not found.
ZU_WINAPI DWORD SearchPathW(LPCWSTR lpPath, LPCWSTR lpFileName, LPCWSTR lpExtension, DWORD nBufferLength,
                            LPWSTR lpBuffer, LPWSTR* lpFilePart);

// "C:\Windows\System32" and "C:\Windows".
ZU_WINAPI UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
ZU_WINAPI UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
ZU_WINAPI UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

// Of the Linux file system under the folder (the current directory for null); 3 when missing, 267 for a file.
ZU_WINAPI BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                   PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
