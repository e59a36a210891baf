/*
 * Carries calls made through IKernelApi to the global Win32 and C runtime functions, so that code
 * using g_pKernelApi depends on an interface instead of on the platform. Three functions take
 * another path: they ask ResolveOptional for an entry point, which checks a process-wide atomic
 * cache and, when that is empty, opens the library through Kernel32() and looks the name up. An
 * entry point that cannot be found ends in NotImplemented, which sets the last error and returns
 * zero. The plain forwarders run nothing after the global call, so the caller can read the last
 * error that the call left.
 */
#include "foundation/winapi/KernelApi.h"

#include <cstring>

#include "foundation/winapi/StaticInstance.h"
#include "platform/advapi/Token.h"
#include "platform/file/ComputerName.h"
#include "platform/file/DeviceIo.h"
#include "platform/file/Environment.h"
#include "platform/file/Paths.h"
#include "platform/file/Pipe.h"
#include "platform/kernel/Mapping.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/module/CommandLine.h"
#include "platform/module/Library.h"
#include "platform/module/PsApi.h"
#include "platform/user/Message.h"
#include "platform/user/SystemInfo.h"

namespace ZuWinApi {
namespace {

using PFN_GetProcessId = DWORD (*)(HANDLE);
using PFN_GetProductInfo = BOOL (*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
using PFN_GetUserGeoID = GEOID (*)(GEOCLASS);

// Shared by every CKernelApi: an entry point, once found, is the same for all of them.
constinit std::atomic<FARPROC> s_pfnGetProcessId{nullptr};
// Null stands for an entry point not found so far, which is why the caches need no separate flag.
constinit std::atomic<FARPROC> s_pfnGetProductInfo{nullptr};
constinit std::atomic<FARPROC> s_pfnGetUserGeoID{nullptr};

// constinit makes the build fail if the object ever needs run-time initialisation, so initialisers
// in other translation units can already call through it.
constinit detail::StaticInstance<CKernelApi> s_kernelApi;

// Gives the run-time resolved functions one way to fail: the last error is set and T{} returned,
// which is 0 for DWORD, BOOL and GEOID alike.
template <class T>
T NotImplemented() {
  ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return T{};
}

}  // namespace

// Filled in before any dynamic initialisation runs, so there is no moment at start-up when it is
// null.
constinit IKernelApi* g_pKernelApi = &s_kernelApi.object;

// Releases only this object's handle; the shared entry-point caches keep their values, because
// they belong to the process and not to one object.
CKernelApi::~CKernelApi() {
  // The handle is null when no lookup through this object ever needed the library, or when loading
  // it failed.
  if (m_hKernel32) {
    ::FreeLibrary(m_hKernel32);
    m_hKernel32 = nullptr;
  }
}

// call_once lets one thread load while other first callers wait, and its completion makes the
// write to m_hKernel32 visible to them, so the plain member needs no lock or atomic. A failed load
// counts as done too: the handle then stays null for the life of the object, and the load is not
// tried again.
HMODULE CKernelApi::Kernel32() {
  std::call_once(m_kernel32Loaded, [this] {
    // Loading happens inside whichever call first needs it; that call's caller must not see the loader's error.
    DWORD lastError = ::GetLastError();
    // Takes a reference of its own on the module, which the destructor gives back.
    m_hKernel32 = ::LoadLibraryW(u"Kernel32.dll");
    ::SetLastError(lastError);
  });
  return m_hKernel32;
}

// Two threads that find the cache empty may both do the lookup; they store the same address, so
// the second store changes nothing. Null comes back both when the library could not be loaded and
// when it lacks the name, and the callers treat the two alike.
FARPROC CKernelApi::ResolveOptional(std::atomic<FARPROC>& cache, const char* name) {
  // Pairs with the release store below, so that a thread seeing the pointer also sees what was
  // done before it was stored.
  FARPROC proc = cache.load(std::memory_order_acquire);
  if (proc) return proc;
  // Reached only with an empty cache: once a function has been found, no later call through any
  // object loads the library for it.
  HMODULE kernel32 = Kernel32();
  if (!kernel32) return nullptr;
  // Unqualified, so it runs the virtual member GetProcAddress and a derived class can steer the
  // lookup, whereas Kernel32() calls the global LoadLibraryW directly.
  proc = GetProcAddress(kernel32, name);
  if (proc) cache.store(proc, std::memory_order_release);
  return proc;
}

DWORD CKernelApi::GetProcessId(HANDLE Process) {
  // The name is narrow text and must match the exported spelling, case included.
  FARPROC proc = ResolveOptional(s_pfnGetProcessId, "GetProcessId");
  if (!proc) return NotImplemented<DWORD>();
  // FARPROC carries no parameter types, so the compiler cannot check the alias: PFN_GetProcessId
  // must be kept in step with the real function by hand.
  return zu::ProcAs<PFN_GetProcessId>(proc)(Process);
}

BOOL CKernelApi::GetProductInfo(DWORD dwOSMajorVersion, DWORD dwOSMinorVersion, DWORD dwSpMajorVersion,
                                DWORD dwSpMinorVersion, PDWORD pdwReturnedProductType) {
  FARPROC proc = ResolveOptional(s_pfnGetProductInfo, "GetProductInfo");
  // On this path *pdwReturnedProductType is left unwritten.
  if (!proc) return NotImplemented<BOOL>();
  return zu::ProcAs<PFN_GetProductInfo>(proc)(dwOSMajorVersion, dwOSMinorVersion, dwSpMajorVersion, dwSpMinorVersion,
                                              pdwReturnedProductType);
}

GEOID CKernelApi::GetUserGeoID(GEOCLASS GeoClass) {
  FARPROC proc = ResolveOptional(s_pfnGetUserGeoID, "GetUserGeoID");
  // The 0 returned here is distinct from GEOID_NOT_AVAILABLE (-1); the last error tells that the
  // function was missing.
  if (!proc) return NotImplemented<GEOID>();
  return zu::ProcAs<PFN_GetUserGeoID>(proc)(GeoClass);
}

std::uintptr_t CKernelApi::BeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type startAddress,
                                         void* argList, unsigned initFlag, unsigned* threadId) {
  // Unlike CreateThread it prepares the C runtime's per-thread state, and it reports the cause of
  // a failure through errno.
  return ::_beginthreadex(security, stackSize, startAddress, argList, initFlag, threadId);
}

// Ends the calling thread on the spot, so destructors of objects still on its stack do not run;
// the thread's handle stays open until its owner closes it.
void CKernelApi::EndThreadEx(unsigned exitCode) {
  ::_endthreadex(exitCode);
}

void* CKernelApi::CopyMemory(void* destination, const void* source, size_t length) {
  // memcpy needs ranges that do not overlap; length counts bytes.
  return std::memcpy(destination, source, length);
}

// Modules and processes.
HMODULE CKernelApi::LoadLibraryW(LPCWSTR lpLibFileName) {
  // Adds one reference on the module per successful call, each to be given back by one
  // FreeLibrary.
  return ::LoadLibraryW(lpLibFileName);
}
BOOL CKernelApi::FreeLibrary(HMODULE hLibModule) {
  return ::FreeLibrary(hLibModule);
}
FARPROC CKernelApi::GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  return ::GetProcAddress(hModule, lpProcName);
}
DWORD CKernelApi::GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  // nSize counts characters. A result equal to nSize means that the path was cut: with nSize 260,
  // a result of 260 is a truncated path, 259 or less a whole one.
  return ::GetModuleFileNameW(hModule, lpFilename, nSize);
}
DWORD CKernelApi::GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  return ::GetModuleFileNameExW(hProcess, hModule, lpFilename, nSize);
}
BOOL CKernelApi::CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                                BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                                LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                                LPPROCESS_INFORMATION lpProcessInformation) {
  // lpCommandLine is not const because the wide function may write to it, so a string literal must
  // not be passed. On success the caller owns two handles, hProcess and hThread, and closes both.
  return ::CreateProcessW(lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes, bInheritHandles,
                          dwCreationFlags, lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation);
}
BOOL CKernelApi::GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  return ::GetExitCodeProcess(hProcess, lpExitCode);
}
HANDLE CKernelApi::GetCurrentProcess() {
  return ::GetCurrentProcess();
}
DWORD CKernelApi::WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds) {
  return ::WaitForInputIdle(hProcess, dwMilliseconds);
}
LPWSTR CKernelApi::GetCommandLineW() {
  return ::GetCommandLineW();
}
BOOL CKernelApi::EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
  // cb and *lpcbNeeded are bytes: 4096 bytes hold 1024 DWORD identifiers. *lpcbNeeded does not go
  // above cb, so equality is the sign that the array may have been too short.
  return ::EnumProcesses(lpidProcess, cb, lpcbNeeded);
}
BOOL CKernelApi::EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  return ::EnumProcessModules(hProcess, lphModule, cb, lpcbNeeded);
}
DWORD CKernelApi::GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) {
  return ::GetModuleBaseNameW(hProcess, hModule, lpBaseName, nSize);
}
HANDLE CKernelApi::OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  return ::OpenProcess(dwDesiredAccess, bInheritHandle, dwProcessId);
}
BOOL CKernelApi::OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  return ::OpenProcessToken(ProcessHandle, DesiredAccess, TokenHandle);
}
BOOL CKernelApi::CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  // The return value tells only whether the check ran; the answer is in *IsMember.
  return ::CheckTokenMembership(TokenHandle, SidToCheck, IsMember);
}
void CKernelApi::GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) {
  ::GetStartupInfoW(lpStartupInfo);
}
BOOL CKernelApi::ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId) {
  return ::ProcessIdToSessionId(dwProcessId, pSessionId);
}
DWORD CKernelApi::GetCurrentProcessId() {
  return ::GetCurrentProcessId();
}

// System information.
BOOL CKernelApi::GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  return ::GetVersionExW(lpVersionInformation);
}
BOOL CKernelApi::GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  return ::GlobalMemoryStatusEx(lpBuffer);
}
BOOL CKernelApi::VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                    DWORDLONG dwlConditionMask) {
  return ::VerifyVersionInfoW(lpVersionInformation, dwTypeMask, dwlConditionMask);
}
LCID CKernelApi::GetSystemDefaultLCID() {
  return ::GetSystemDefaultLCID();
}
LANGID CKernelApi::GetSystemDefaultUILanguage() {
  return ::GetSystemDefaultUILanguage();
}
LANGID CKernelApi::GetUserDefaultUILanguage() {
  return ::GetUserDefaultUILanguage();
}
LCID CKernelApi::GetUserDefaultLCID() {
  return ::GetUserDefaultLCID();
}
LANGID CKernelApi::GetUserDefaultLangID() {
  return ::GetUserDefaultLangID();
}
int CKernelApi::GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  return ::GetLocaleInfoW(Locale, LCType, lpLCData, cchData);
}
BOOL CKernelApi::GetComputerNameExW(COMPUTER_NAME_FORMAT NameType, LPWSTR lpBuffer, LPDWORD nSize) {
  return ::GetComputerNameExW(NameType, lpBuffer, nSize);
}
SHORT CKernelApi::GetAsyncKeyState(int vKey) {
  return ::GetAsyncKeyState(vKey);
}
int CKernelApi::MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                    LPWSTR lpWideCharStr, int cchWideChar) {
  // With cbMultiByte -1 the input is read up to its null and the count includes the terminator:
  // "abc" gives 4. With cbMultiByte 3 it gives 3, and the output has no terminator.
  return ::MultiByteToWideChar(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar);
}
int CKernelApi::WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                    LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                    LPBOOL lpUsedDefaultChar) {
  return ::WideCharToMultiByte(CodePage, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte,
                               lpDefaultChar, lpUsedDefaultChar);
}

// Threads and time.
DWORD CKernelApi::GetCurrentThreadId() {
  return ::GetCurrentThreadId();
}
HANDLE CKernelApi::CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                                LPDWORD lpThreadId) {
  return ::CreateThread(lpThreadAttributes, dwStackSize, lpStartAddress, lpParameter, dwCreationFlags, lpThreadId);
}
BOOL CKernelApi::GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  return ::GetExitCodeThread(hThread, lpExitCode);
}
BOOL CKernelApi::TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  // The thread gets no chance to clean up: locks it holds stay held and its stack objects are not
  // destroyed.
  return ::TerminateThread(hThread, dwExitCode);
}
DWORD CKernelApi::GetTickCount() {
  // The count wraps to 0 after about 49.7 days, so elapsed time is taken by unsigned subtraction:
  // from 0xFFFFFFF0 to 0x10 is 0x20, that is 32 ms.
  return ::GetTickCount();
}
void CKernelApi::GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  ::GetLocalTime(lpSystemTime);
}
void CKernelApi::GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  ::GetSystemTime(lpSystemTime);
}
void CKernelApi::Sleep(DWORD dwMilliseconds) {
  ::Sleep(dwMilliseconds);
}

// Kernel objects and waits.
BOOL CKernelApi::CloseHandle(HANDLE hObject) {
  // Search handles from FindFirstFileW are closed with FindClose instead, and modules are released
  // with FreeLibrary.
  return ::CloseHandle(hObject);
}
HANDLE CKernelApi::CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                LPCWSTR lpName) {
  // When a named event already exists, its handle is returned with ERROR_ALREADY_EXISTS as the
  // last error, and bManualReset and bInitialState have no effect.
  return ::CreateEventW(lpEventAttributes, bManualReset, bInitialState, lpName);
}
HANDLE CKernelApi::OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return ::OpenEventW(dwDesiredAccess, bInheritHandle, lpName);
}
BOOL CKernelApi::ResetEvent(HANDLE hEvent) {
  return ::ResetEvent(hEvent);
}
BOOL CKernelApi::SetEvent(HANDLE hEvent) {
  return ::SetEvent(hEvent);
}
HANDLE CKernelApi::CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  return ::CreateMutexW(lpMutexAttributes, bInitialOwner, lpName);
}
HANDLE CKernelApi::OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return ::OpenMutexW(dwDesiredAccess, bInheritHandle, lpName);
}
BOOL CKernelApi::ReleaseMutex(HANDLE hMutex) {
  // Must come from the thread that owns the mutex, once for each time it acquired it.
  return ::ReleaseMutex(hMutex);
}
DWORD CKernelApi::WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // WAIT_ABANDONED also gives the caller the mutex, but its former owner ended without releasing
  // it, so the protected data may be half changed.
  return ::WaitForSingleObject(hHandle, dwMilliseconds);
}
DWORD CKernelApi::WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return ::WaitForMultipleObjects(nCount, lpHandles, bWaitAll, dwMilliseconds);
}
DWORD CKernelApi::MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                              DWORD dwWakeMask, DWORD dwFlags) {
  // Input is reported as WAIT_OBJECT_0 + nCount: with two handles, 0 and 1 are the handles and 2
  // is input in the queue.
  return ::MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, dwFlags);
}
void CKernelApi::InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  ::InitializeCriticalSection(lpCriticalSection);
}
void CKernelApi::DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  ::DeleteCriticalSection(lpCriticalSection);
}
void CKernelApi::EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  ::EnterCriticalSection(lpCriticalSection);
}
void CKernelApi::LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  ::LeaveCriticalSection(lpCriticalSection);
}
BOOL CKernelApi::TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  return ::TryEnterCriticalSection(lpCriticalSection);
}

// Mappings and memory.
HANDLE CKernelApi::OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return ::OpenFileMappingW(dwDesiredAccess, bInheritHandle, lpName);
}
HANDLE CKernelApi::CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                      DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  // The size is split in two halves: 5 GiB is high 1 and low 0x40000000. Both 0 stand for the
  // current size of hFile, so a real size is needed with INVALID_HANDLE_VALUE, which asks for
  // memory backed by the paging file.
  return ::CreateFileMappingW(hFile, lpFileMappingAttributes, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow, lpName);
}
LPVOID CKernelApi::MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                 DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  // The offset must be a multiple of the system's allocation granularity; 0 bytes to map means up
  // to the end of the mapping.
  return ::MapViewOfFile(hFileMappingObject, dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow,
                         dwNumberOfBytesToMap);
}
BOOL CKernelApi::FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  return ::FlushViewOfFile(lpBaseAddress, dwNumberOfBytesToFlush);
}
BOOL CKernelApi::UnmapViewOfFile(LPCVOID lpBaseAddress) {
  return ::UnmapViewOfFile(lpBaseAddress);
}
HLOCAL CKernelApi::LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  return ::LocalAlloc(uFlags, uBytes);
}
HLOCAL CKernelApi::LocalFree(HLOCAL hMem) {
  return ::LocalFree(hMem);
}
HGLOBAL CKernelApi::GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  return ::GlobalAlloc(uFlags, dwBytes);
}
LPVOID CKernelApi::GlobalLock(HGLOBAL hMem) {
  return ::GlobalLock(hMem);
}
BOOL CKernelApi::GlobalUnlock(HGLOBAL hMem) {
  return ::GlobalUnlock(hMem);
}
HGLOBAL CKernelApi::GlobalFree(HGLOBAL hMem) {
  return ::GlobalFree(hMem);
}

// Files, folders, pipes, devices.
DWORD CKernelApi::GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  // Takes the length before the buffer, the reverse of GetSystemDirectoryW. A result above
  // nBufferLength is the size needed, and the buffer then holds no usable path.
  return ::GetTempPathW(nBufferLength, lpBuffer);
}
BOOL CKernelApi::GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                     PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  return ::GetDiskFreeSpaceExW(lpDirectoryName, lpFreeBytesAvailableToCaller, lpTotalNumberOfBytes,
                               lpTotalNumberOfFreeBytes);
}
DWORD CKernelApi::GetFileAttributesW(LPCWSTR lpFileName) {
  return ::GetFileAttributesW(lpFileName);
}
BOOL CKernelApi::GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                      LPVOID lpFileInformation) {
  return ::GetFileAttributesExW(lpFileName, fInfoLevelId, lpFileInformation);
}
BOOL CKernelApi::SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  return ::SetFileAttributesW(lpFileName, dwFileAttributes);
}
BOOL CKernelApi::CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return ::CreateDirectoryW(lpPathName, lpSecurityAttributes);
}
DWORD CKernelApi::GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return ::GetShortPathNameW(lpszLongPath, lpszShortPath, cchBuffer);
}
BOOL CKernelApi::GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  return ::GetFileSizeEx(hFile, lpFileSize);
}
HANDLE CKernelApi::CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                               LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                               DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  // Failure is INVALID_HANDLE_VALUE, unlike the null of CreateEventW and CreateFileMappingW, so a
  // test for null does not catch it.
  return ::CreateFileW(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
}
BOOL CKernelApi::WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                           LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  return ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}
BOOL CKernelApi::GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                             LPFILETIME lpLastWriteTime) {
  return ::GetFileTime(hFile, lpCreationTime, lpLastAccessTime, lpLastWriteTime);
}
HANDLE CKernelApi::FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  return ::FindFirstFileW(lpFileName, lpFindFileData);
}
BOOL CKernelApi::FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  // FALSE with ERROR_NO_MORE_FILES is the normal end of a search.
  return ::FindNextFileW(hFindFile, lpFindFileData);
}
BOOL CKernelApi::FindClose(HANDLE hFindFile) {
  return ::FindClose(hFindFile);
}
BOOL CKernelApi::DeleteFileW(LPCWSTR lpFileName) {
  return ::DeleteFileW(lpFileName);
}
UINT CKernelApi::GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  // With uUnique 0 the function creates an empty file to reserve the name, and the caller has to
  // delete it. lpTempFileName needs room for MAX_PATH characters.
  return ::GetTempFileNameW(lpPathName, lpPrefixString, uUnique, lpTempFileName);
}
DWORD CKernelApi::GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return ::GetCurrentDirectoryW(nBufferLength, lpBuffer);
}
BOOL CKernelApi::SetCurrentDirectoryW(LPCWSTR lpPathName) {
  return ::SetCurrentDirectoryW(lpPathName);
}
UINT CKernelApi::GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return ::GetSystemDirectoryW(lpBuffer, uSize);
}
BOOL CKernelApi::MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return ::MoveFileExW(lpExistingFileName, lpNewFileName, dwFlags);
}
BOOL CKernelApi::CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return ::CopyFileW(lpExistingFileName, lpNewFileName, bFailIfExists);
}
DWORD CKernelApi::GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  return ::GetEnvironmentVariableW(lpName, lpBuffer, nSize);
}
HANDLE CKernelApi::CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                    DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return ::CreateNamedPipeW(lpName, dwOpenMode, dwPipeMode, nMaxInstances, nOutBufferSize, nInBufferSize,
                            nDefaultTimeOut, lpSecurityAttributes);
}
BOOL CKernelApi::ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  // FALSE with ERROR_PIPE_CONNECTED means that a client came in between creation and this call,
  // and the pipe is ready for use.
  return ::ConnectNamedPipe(hNamedPipe, lpOverlapped);
}
BOOL CKernelApi::DisconnectNamedPipe(HANDLE hNamedPipe) {
  return ::DisconnectNamedPipe(hNamedPipe);
}
BOOL CKernelApi::WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  return ::WaitNamedPipeW(lpNamedPipeName, nTimeOut);
}
BOOL CKernelApi::PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                               LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) {
  return ::PeekNamedPipe(hNamedPipe, lpBuffer, nBufferSize, lpBytesRead, lpTotalBytesAvail, lpBytesLeftThisMessage);
}
BOOL CKernelApi::CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                            DWORD nSize) {
  return ::CreatePipe(hReadPipe, hWritePipe, lpPipeAttributes, nSize);
}
BOOL CKernelApi::DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                 LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                 LPOVERLAPPED lpOverlapped) {
  return ::DeviceIoControl(hDevice, dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize,
                           lpBytesReturned, lpOverlapped);
}

}  // namespace ZuWinApi
