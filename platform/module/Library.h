#pragma once
// Modules: shared objects loaded as Windows DLLs, and pseudo-modules of the Windows system libraries.
//
// A module's HMODULE is the address it is mapped at. LoadLibraryW of a full Windows path loads the mapped file,
// "X.dll" being X.so beside it; a bare (or relative) name is looked for in the folder of the module that calls,
// never in the current directory or a search path. The names of Windows system libraries give pseudo-modules
// (platform/module/PseudoModule.h), unless a stand-in is registered for them (platform/module/StandIn.h).
// A module's exported DllMain gets DLL_PROCESS_ATTACH on its first load and DLL_PROCESS_DETACH on its last
// FreeLibrary; thread notifications are not sent.
#include <string>

#include "platform/base/Export.h"
#include "platform/base/WinError.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

using PDLL_MAIN = BOOL (*)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;  // load without calling DllMain
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;     // not supported: ERROR_CALL_NOT_IMPLEMENTED
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_IGNORE_CODE_AUTHZ_LEVEL = 0x00000010;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;      // not supported
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;  // not supported
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x00000200;
constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x00000400;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;


// Errors: ERROR_MOD_NOT_FOUND (no such file), ERROR_BAD_EXE_FORMAT (not a loadable object), ERROR_PROC_NOT_FOUND
// (an import the object needs is missing), ERROR_DLL_INIT_FAILED (DllMain answered FALSE).
ZU_WINAPI HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// hFile must be null; the search flags change nothing (the caller's folder is the only place looked in).
ZU_WINAPI HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
ZU_WINAPI BOOL FreeLibrary(HMODULE hLibModule);
// By name, or by ordinal (MAKEINTRESOURCEA) for pseudo-modules; a shared object has no ordinals. Only the
// module's own symbols count, not those of the libraries it uses.
ZU_WINAPI FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Null: the main executable. A name finds a module in the process by its file name (full path or bare name,
// without case, ".dll" assumed) or a pseudo-module. No reference is added.
ZU_WINAPI HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
ZU_WINAPI BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
// The Windows form with the Windows extension: "Z:\…\DovecastRenderPlugin.dll", "…\name.exe". A buffer too small
// gets nSize - 1 characters and the terminator; the result is then nSize with ERROR_INSUFFICIENT_BUFFER.
ZU_WINAPI DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

namespace zu {

// LoadLibraryExW on behalf of the module that holds `callerAddress` (a bare name is looked for in its folder),
// for wrappers that forward a load and know their own caller.
ZU_API HMODULE LoadLibraryFromCaller(LPCWSTR lpLibFileName, DWORD dwFlags, const void* callerAddress);

// A GetProcAddress result as the function type it has, without the compiler's warning about the cast.
template <class F>
F ProcAs(FARPROC proc) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// The Linux file of a loaded module (the executable for null); empty for pseudo-modules and unknown handles.
ZU_API std::string ModuleLinuxPath(HMODULE module);

}  // namespace zu
