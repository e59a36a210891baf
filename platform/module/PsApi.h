#pragma once
// The process-status functions (psapi; kernel32 also exports them with a K32 prefix).
#include "platform/base/WinTypes.h"

// Identifiers of every process; *lpcbNeeded gets the bytes written (cb full means: try a larger buffer).
ZU_WINAPI BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
// The modules of this process, the executable first; *lpcbNeeded gets the bytes all of them need. Other
// processes: ERROR_CALL_NOT_IMPLEMENTED.
ZU_WINAPI BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded);
// As GetModuleFileNameW. For another process only its executable (hModule null) is known.
ZU_WINAPI DWORD GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
ZU_WINAPI DWORD GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize);
