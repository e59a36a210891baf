#pragma once
// The Global and Local heap functions (one heap, as on current Windows). A fixed block's handle is its address;
// a moveable block's handle is not, and GlobalLock gives the address. Unknown handles never crash: they fail
// with ERROR_INVALID_HANDLE.
#include "platform/base/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

ZU_WINAPI HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Moveable blocks keep their handle; a fixed block moves only with GMEM_MOVEABLE (else ERROR_NOT_ENOUGH_MEMORY
// when it would have to grow).
ZU_WINAPI HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
ZU_WINAPI LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while still locked; FALSE with last error NO_ERROR when the lock count reaches 0.
ZU_WINAPI BOOL GlobalUnlock(HGLOBAL hMem);
// Null on success; the handle back on failure.
ZU_WINAPI HGLOBAL GlobalFree(HGLOBAL hMem);
ZU_WINAPI SIZE_T GlobalSize(HGLOBAL hMem);
// The handle of a block from the address GlobalLock gave.
ZU_WINAPI HGLOBAL GlobalHandle(LPCVOID pMem);

ZU_WINAPI HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
ZU_WINAPI HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
ZU_WINAPI LPVOID LocalLock(HLOCAL hMem);
ZU_WINAPI BOOL LocalUnlock(HLOCAL hMem);
ZU_WINAPI HLOCAL LocalFree(HLOCAL hMem);
ZU_WINAPI SIZE_T LocalSize(HLOCAL hMem);
