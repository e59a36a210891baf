#pragma once
// File mappings and their views. A mapping without a file (INVALID_HANDLE_VALUE) is memory of its own; a named
// one is shared by every process below one ZU_ROOT (its data lives in $ZU_ROOT/kernel). A mapping of a file handle
// maps that file (the file family's CreateFileW handles); a named file mapping is visible to other processes
// of the root as well. Names follow the rules of platform/kernel/Sync.h (one namespace with events and mutexes).
// A view keeps its mapping alive after the mapping's last handle is closed, as on Windows.
#include "platform/base/Export.h"
#include "platform/kernel/Handle.h"

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;
constexpr DWORD SEC_IMAGE = 0x01000000;
constexpr DWORD SEC_RESERVE = 0x04000000;
constexpr DWORD SEC_COMMIT = 0x08000000;

constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_EXECUTE = 0x0020;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Views start at multiples of this (else ERROR_MAPPED_ALIGNMENT).
constexpr DWORD ZU_ALLOCATION_GRANULARITY = 0x10000;

// Size 0 without a file: ERROR_INVALID_PARAMETER; size 0 with an empty file: ERROR_FILE_INVALID. A size beyond
// the file's end grows a file mapped PAGE_READWRITE. For an existing name the existing size holds.
ZU_WINAPI HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                    DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
ZU_WINAPI HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// Bytes 0 maps to the end of the mapping; a view past the end, or a write view of a read-only mapping, fails
// with ERROR_ACCESS_DENIED.
ZU_WINAPI LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                               DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// An address that is not the base of a view: ERROR_INVALID_ADDRESS.
ZU_WINAPI BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
// Any address inside a view; bytes 0 flushes to the end of the view. Only a view of a mapped file writes to its
// disk (and waits for that); a section's views share their memory with every other view already, as on Windows,
// where a pagefile-backed section has nothing to flush.
ZU_WINAPI BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

namespace zu::kernel {
// Whether a flush of the view holding this address writes to a file's disk; false for an address in no view.
ZU_API bool FlushOfViewReachesAFile(LPCVOID address);
}  // namespace zu::kernel
