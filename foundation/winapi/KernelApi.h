/*
 * Forms the seam between the program and the operating system: callers hold an IKernelApi pointer,
 * by default g_pKernelApi, and a virtual call on it lands in CKernelApi. Signatures, return values
 * and error reporting follow the Win32 and C runtime functions, so a caller checks results as it
 * would after a direct call. The private part serves the run-time resolved functions: Kernel32()
 * loads the library once per object, guarded by m_kernel32Loaded, and ResolveOptional fills caches
 * that live outside the object. The forwarding methods use no member state, so threads can share
 * one object as far as the underlying functions allow.
 */
#pragma once
// The kernel wrapper: kernel32 and the functions of user32, advapi32 and psapi that the system reaches with it.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/advapi/Security.h"
#include "platform/base/CodePage.h"
#include "platform/file/ComputerName.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Find.h"
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/SystemVersion.h"
#include "platform/kernel/Thread.h"
#include "platform/module/Process.h"

namespace ZuWinApi {

// The order of the virtual functions fixes the vtable layout, so callers and implementations have
// to be built from the same declaration. A new pure virtual here obliges every implementation to
// define it.
class IKernelApi {
 public:
  // Virtual, so an implementation can be destroyed through the interface.
  virtual ~IKernelApi() = default;
  virtual HMODULE LoadLibraryW(LPCWSTR lpLibFileName) = 0;
  virtual BOOL FreeLibrary(HMODULE hLibModule) = 0;
  // lpProcName may also be an ordinal placed in the low word of the pointer, so an implementation
  // must not assume that it can be read as text.
  virtual FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) = 0;
  virtual DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) = 0;
  virtual DWORD GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) = 0;
  // The caller sets dwOSVersionInfoSize first; the call fails when the size is not one it knows.
  virtual BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) = 0;
  virtual DWORD GetCurrentThreadId() = 0;
  virtual BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                              LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                              BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                              LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                              LPPROCESS_INFORMATION lpProcessInformation) = 0;
  virtual BOOL CloseHandle(HANDLE hObject) = 0;
  virtual DWORD GetTickCount() = 0;
  virtual DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) = 0;
  // The bytes available to the caller can be fewer than the total free bytes when quotas apply.
  virtual BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                   PULARGE_INTEGER lpTotalNumberOfBytes,
                                   PULARGE_INTEGER lpTotalNumberOfFreeBytes) = 0;
  // The returned handle belongs to the caller; closing it does not stop the thread.
  virtual HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                              LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                              LPDWORD lpThreadId) = 0;
  // The C runtime's _beginthreadex: the new thread's handle as an integer, 0 on failure.
  virtual std::uintptr_t BeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type startAddress,
                                       void* argList, unsigned initFlag, unsigned* threadId) = 0;
  // The C runtime's _endthreadex.
  [[noreturn]] virtual void EndThreadEx(unsigned exitCode) = 0;
  // *lpExitCode is STILL_ACTIVE (259) while the thread runs, so a thread that itself exits with
  // 259 looks alive; waiting on the handle settles it.
  virtual BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) = 0;
  virtual BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) = 0;
  // A pseudo handle that needs no closing and means the calling process wherever it is used, so it
  // cannot simply be handed to another process.
  virtual HANDLE GetCurrentProcess() = 0;
  virtual BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) = 0;
  virtual HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                              LPCWSTR lpName) = 0;
  // Null when no event of that name exists; unlike CreateEventW it does not make one.
  virtual HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) = 0;
  virtual BOOL ResetEvent(HANDLE hEvent) = 0;
  // An auto-reset event lets one waiter through and resets itself; a manual-reset event stays set
  // until ResetEvent.
  virtual BOOL SetEvent(HANDLE hEvent) = 0;
  virtual DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) = 0;
  virtual DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                            DWORD dwWakeMask, DWORD dwFlags) = 0;
  // Returns 0 once the process waits for input, otherwise WAIT_TIMEOUT or WAIT_FAILED.
  virtual DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds) = 0;
  // Local time can jump when daylight saving starts or ends; GetSystemTime gives UTC, which suits
  // comparisons better.
  virtual void GetLocalTime(LPSYSTEMTIME lpSystemTime) = 0;
  virtual void GetSystemTime(LPSYSTEMTIME lpSystemTime) = 0;
  // Resolved at run time from "Kernel32.dll".
  virtual DWORD GetProcessId(HANDLE Process) = 0;
  // INVALID_FILE_ATTRIBUTES marks failure. It has all bits set, so it must be ruled out before
  // single flags are tested, or a missing file looks like a directory.
  virtual DWORD GetFileAttributesW(LPCWSTR lpFileName) = 0;
  virtual BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                    LPVOID lpFileInformation) = 0;
  // bInitialOwner counts only when this call creates the mutex; with ERROR_ALREADY_EXISTS the
  // caller has a handle but still has to wait for ownership.
  virtual HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) = 0;
  virtual HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) = 0;
  virtual BOOL ReleaseMutex(HANDLE hMutex) = 0;
  // Creates the last folder of the path only; a missing parent gives ERROR_PATH_NOT_FOUND. An
  // existing folder is also a failure, with ERROR_ALREADY_EXISTS.
  virtual BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) = 0;
  // Points to the process's own command line, which the caller does not free.
  virtual LPWSTR GetCommandLineW() = 0;
  // Returns 0 on failure, the length without terminator when the buffer was large enough, and
  // otherwise the size needed with the terminator.
  virtual DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) = 0;
  // Gives the size as one 64-bit number, so files above 4 GiB need no joining of halves.
  virtual BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) = 0;
  virtual HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                             LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                             DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) = 0;
  virtual BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) = 0;
  // *lpcbNeeded can exceed cb, and then gives the bytes needed for the whole list; dividing by
  // sizeof(HMODULE) gives the count.
  virtual BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) = 0;
  virtual DWORD GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) = 0;
  // Null on failure. The system can reuse an identifier after its process is gone, so hold on to
  // the handle to stay with the same process.
  virtual HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) = 0;
  // The token handle is the caller's to close with CloseHandle.
  virtual BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) = 0;
  // Failure is INVALID_HANDLE_VALUE, as for CreateFileW.
  virtual HANDLE CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                  DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes) = 0;
  virtual BOOL ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) = 0;
  // Throws away data that the client has not read yet, and frees the instance for another
  // ConnectNamedPipe.
  virtual BOOL DisconnectNamedPipe(HANDLE hNamedPipe) = 0;
  // Success does not reserve an instance: another client can take it before CreateFileW runs, so
  // the open can still fail and needs a retry.
  virtual BOOL WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) = 0;
  // Copies data without removing it, so a later read gets the same bytes, and returns at once when
  // the pipe is empty.
  virtual BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                             LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) = 0;
  // 0 can mean a missing variable, with ERROR_ENVVAR_NOT_FOUND, or one whose value is empty.
  virtual DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) = 0;
  // Must run before any other call on the section. DeleteCriticalSection ends its use and must not
  // run while a thread owns it.
  virtual void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) = 0;
  virtual void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) = 0;
  // The owning thread may enter again without blocking, and must leave as many times as it
  // entered.
  virtual void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) = 0;
  virtual void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) = 0;
  // Does not block: 0 means that another thread holds the section, and LeaveCriticalSection must
  // then not be called.
  virtual BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) = 0;
  // Takes at most MAXIMUM_WAIT_OBJECTS (64) handles. With bWaitAll FALSE, the result minus
  // WAIT_OBJECT_0 is the lowest index that was signalled.
  virtual DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                       DWORD dwMilliseconds) = 0;
  virtual BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) = 0;
  // memcpy: returns the destination.
  virtual void* CopyMemory(void* destination, const void* source, size_t length) = 0;
  // lpPipeAttributes decides whether a child process can inherit the two ends; null makes them
  // non-inheritable.
  virtual BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                          DWORD nSize) = 0;
  virtual void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) = 0;
  // The caller sets dwLength before the call, or it fails.
  virtual BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) = 0;
  virtual HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) = 0;
  virtual HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                    DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) = 0;
  virtual LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                               DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) = 0;
  // 0 bytes covers the range from the given address to the end of the view.
  virtual BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) = 0;
  // Needs the exact address that MapViewOfFile returned, not one inside the view. The view keeps
  // the mapping alive even after the mapping's handle is closed.
  virtual BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) = 0;
  // Resolved at run time from "Kernel32.dll".
  virtual BOOL GetProductInfo(DWORD dwOSMajorVersion, DWORD dwOSMinorVersion, DWORD dwSpMajorVersion,
                              DWORD dwSpMinorVersion, PDWORD pdwReturnedProductType) = 0;
  virtual LCID GetSystemDefaultLCID() = 0;
  virtual LANGID GetSystemDefaultUILanguage() = 0;
  virtual LANGID GetUserDefaultUILanguage() = 0;
  virtual LCID GetUserDefaultLCID() = 0;
  // cchData 0 asks for the size: the result is the number of characters needed, terminator
  // included, and nothing is written.
  virtual int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) = 0;
  // The first match is already in lpFindFileData on return, so a loop handles it before calling
  // FindNextFileW. Failure is INVALID_HANDLE_VALUE.
  virtual HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) = 0;
  virtual BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) = 0;
  virtual BOOL FindClose(HANDLE hFindFile) = 0;
  // The top bit says that the key is down now, so as a SHORT the result is then negative: 0x8000
  // is -32768.
  virtual SHORT GetAsyncKeyState(int vKey) = 0;
  virtual BOOL DeleteFileW(LPCWSTR lpFileName) = 0;
  virtual UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) = 0;
  virtual int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                  LPWSTR lpWideCharStr, int cchWideChar) = 0;
  // For CP_UTF8 both lpDefaultChar and lpUsedDefaultChar must be null, or the call fails with
  // ERROR_INVALID_PARAMETER.
  virtual int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                  LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                  LPBOOL lpUsedDefaultChar) = 0;
  virtual BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                         LPOVERLAPPED lpOverlapped) = 0;
  // *nSize counts characters; on ERROR_MORE_DATA it receives the size needed, terminator included.
  virtual BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT NameType, LPWSTR lpBuffer, LPDWORD nSize) = 0;
  virtual DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) = 0;
  // Changes the directory for the whole process, so relative paths used by other threads move with
  // it.
  virtual BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) = 0;
  virtual LANGID GetUserDefaultLangID() = 0;
  // Resolved at run time from "Kernel32.dll".
  virtual GEOID GetUserGeoID(GEOCLASS GeoClass) = 0;
  // 0 gives up the rest of the time slice; INFINITE does not return.
  virtual void Sleep(DWORD dwMilliseconds) = 0;
  virtual HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) = 0;
  // Null is the success result; a failure gives hMem back. GlobalFree follows the same rule.
  virtual HLOCAL LocalFree(HLOCAL hMem) = 0;
  virtual HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) = 0;
  // Pins a movable block and counts the locks, so each call needs its own GlobalUnlock before the
  // block can move again.
  virtual LPVOID GlobalLock(HGLOBAL hMem) = 0;
  // FALSE is also the normal result when the lock count reaches 0; the last error is then
  // NO_ERROR.
  virtual BOOL GlobalUnlock(HGLOBAL hMem) = 0;
  virtual HGLOBAL GlobalFree(HGLOBAL hMem) = 0;
  virtual BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId) = 0;
  virtual DWORD GetCurrentProcessId() = 0;
  virtual HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) = 0;
  // Takes the type before the name, the other way round from FindResourceW; both are LPCWSTR, so
  // the compiler accepts a swap.
  virtual HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) = 0;
  // Despite its type the result is not GlobalAlloc memory: it goes to LockResource and must not be
  // passed to GlobalFree.
  virtual HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) = 0;
  // The address stays valid while the module is loaded, and there is nothing to unlock.
  virtual LPVOID LockResource(HGLOBAL hResData) = 0;
  // LockResource gives no length, so the bound of the data comes from here; 0 means failure.
  virtual DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) = 0;
  // A time pointer may be null when that time is not wanted.
  virtual BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                           LPFILETIME lpLastWriteTime) = 0;
  // lpBytesReturned may be null only when lpOverlapped is not.
  virtual BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                               LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                               LPOVERLAPPED lpOverlapped) = 0;
  virtual UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) = 0;
  // An existing target makes the move fail unless dwFlags has MOVEFILE_REPLACE_EXISTING.
  virtual BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) = 0;
  virtual BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) = 0;
  // Replaces the whole set of attributes, so to change one flag, read the others first with
  // GetFileAttributesW.
  virtual BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) = 0;
  // FALSE with ERROR_OLD_WIN_VERSION means that the system did not meet the conditions; other
  // errors mean that the check itself failed.
  virtual BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                  DWORDLONG dwlConditionMask) = 0;
};

// Forwards every operation to the layer, except the three resolved at run time (GetProcessId, GetProductInfo,
// GetUserGeoID): they are looked up in "Kernel32.dll" through this object's GetProcAddress, cached process-wide
// on success, and otherwise fail with ERROR_CALL_NOT_IMPLEMENTED and are looked up again on the next call.
// "Kernel32.dll" is loaded on first need (the constructor runs at compile time and loads nothing).
class CKernelApi : public IKernelApi {
 public:
  // A member that needs run-time setup would break this constructor's use for the constinit object
  // in KernelApi.cpp.
  constexpr CKernelApi() = default;
  // Frees the "Kernel32.dll" handle when one is held.
  ~CKernelApi() override;
  // A copy would hold the same library handle, and both destructors would release it.
  CKernelApi(const CKernelApi&) = delete;
  CKernelApi& operator=(const CKernelApi&) = delete;

  HMODULE LoadLibraryW(LPCWSTR lpLibFileName) override;
  BOOL FreeLibrary(HMODULE hLibModule) override;
  FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) override;
  DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) override;
  DWORD GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) override;
  BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) override;
  DWORD GetCurrentThreadId() override;
  BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                      LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                      LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                      LPPROCESS_INFORMATION lpProcessInformation) override;
  BOOL CloseHandle(HANDLE hObject) override;
  DWORD GetTickCount() override;
  DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) override;
  BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                           PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) override;
  HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                      LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                      LPDWORD lpThreadId) override;
  std::uintptr_t BeginThreadEx(void* security, unsigned stackSize, _beginthreadex_proc_type startAddress,
                               void* argList, unsigned initFlag, unsigned* threadId) override;
  // The attribute is a promise to the compiler: an implementation that returns has undefined
  // behaviour.
  [[noreturn]] void EndThreadEx(unsigned exitCode) override;
  BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) override;
  BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) override;
  HANDLE GetCurrentProcess() override;
  BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) override;
  HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                      LPCWSTR lpName) override;
  HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) override;
  BOOL ResetEvent(HANDLE hEvent) override;
  BOOL SetEvent(HANDLE hEvent) override;
  DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) override;
  DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                    DWORD dwFlags) override;
  DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds) override;
  void GetLocalTime(LPSYSTEMTIME lpSystemTime) override;
  void GetSystemTime(LPSYSTEMTIME lpSystemTime) override;
  // Answers from the cache shared by all objects; only an empty cache makes it touch this object's
  // library handle.
  DWORD GetProcessId(HANDLE Process) override;
  DWORD GetFileAttributesW(LPCWSTR lpFileName) override;
  BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                            LPVOID lpFileInformation) override;
  HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) override;
  HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) override;
  BOOL ReleaseMutex(HANDLE hMutex) override;
  BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) override;
  LPWSTR GetCommandLineW() override;
  DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) override;
  BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) override;
  HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) override;
  BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) override;
  BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) override;
  DWORD GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) override;
  HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) override;
  BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) override;
  HANDLE CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                          DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes) override;
  BOOL ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) override;
  BOOL DisconnectNamedPipe(HANDLE hNamedPipe) override;
  BOOL WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) override;
  BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                     LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) override;
  DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) override;
  void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) override;
  void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) override;
  void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) override;
  void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) override;
  BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) override;
  DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) override;
  BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) override;
  void* CopyMemory(void* destination, const void* source, size_t length) override;
  BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                  DWORD nSize) override;
  void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) override;
  BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) override;
  HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) override;
  HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                            DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) override;
  LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) override;
  BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) override;
  BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) override;
  BOOL GetProductInfo(DWORD dwOSMajorVersion, DWORD dwOSMinorVersion, DWORD dwSpMajorVersion, DWORD dwSpMinorVersion,
                      PDWORD pdwReturnedProductType) override;
  LCID GetSystemDefaultLCID() override;
  LANGID GetSystemDefaultUILanguage() override;
  LANGID GetUserDefaultUILanguage() override;
  LCID GetUserDefaultLCID() override;
  int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) override;
  HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) override;
  BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) override;
  BOOL FindClose(HANDLE hFindFile) override;
  SHORT GetAsyncKeyState(int vKey) override;
  BOOL DeleteFileW(LPCWSTR lpFileName) override;
  UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) override;
  int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                          int cchWideChar) override;
  int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                          int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) override;
  BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                 LPOVERLAPPED lpOverlapped) override;
  BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT NameType, LPWSTR lpBuffer, LPDWORD nSize) override;
  DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) override;
  BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) override;
  LANGID GetUserDefaultLangID() override;
  // Goes through ResolveOptional, unlike the neighbouring locale calls, so it can fail because the
  // function itself is missing.
  GEOID GetUserGeoID(GEOCLASS GeoClass) override;
  void Sleep(DWORD dwMilliseconds) override;
  HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) override;
  HLOCAL LocalFree(HLOCAL hMem) override;
  HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) override;
  LPVOID GlobalLock(HGLOBAL hMem) override;
  BOOL GlobalUnlock(HGLOBAL hMem) override;
  HGLOBAL GlobalFree(HGLOBAL hMem) override;
  BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId) override;
  DWORD GetCurrentProcessId() override;
  HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) override;
  HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) override;
  HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) override;
  LPVOID LockResource(HGLOBAL hResData) override;
  DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) override;
  BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                   LPFILETIME lpLastWriteTime) override;
  BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                       LPOVERLAPPED lpOverlapped) override;
  UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) override;
  BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) override;
  BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) override;
  BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) override;
  BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                          DWORDLONG dwlConditionMask) override;

 private:
  // The "Kernel32.dll" handle, loaded on the first call that needs it; null when loading failed.
  HMODULE Kernel32();
  // The cached entry point of an optional function, resolved now when the cache is empty; null when missing.
  FARPROC ResolveOptional(std::atomic<FARPROC>& cache, const char* name);

  // Marks the one load attempt as made, whether or not it succeeded. Its constexpr constructor is
  // what lets the class keep a constexpr one.
  std::once_flag m_kernel32Loaded;
  // Written inside the call_once of Kernel32() and cleared by the destructor. Read it through
  // Kernel32(), since a direct read may come before the load or race with it.
  HMODULE m_hKernel32 = nullptr;
};

// Not const, so another IKernelApi can be put in its place; do that before other threads use it,
// because the pointer is not atomic.
extern IKernelApi* g_pKernelApi;

}  // namespace ZuWinApi
