#pragma once
// Processes: CreateProcessW over posix_spawn (never a shell), process handles that a wait sees signalled at the
// exit, exit codes, and the process identity functions.
//
// The program: the application name, else the first token of the command line (".exe" assumed). A bare name or
// one in a system folder is first looked up among the stand-ins (platform/module/StandIn.h); a bare name is then
// looked for beside this process's executable only (never in the current directory or PATH). "X.exe" is the
// Linux executable X (or a file really named X.exe). The child gets the command line split by the C runtime's
// rules as its argv, and sees the exact command line through GetCommandLineW.
#include "platform/base/Export.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"  // STILL_ACTIVE, CREATE_SUSPENDED

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
static_assert(sizeof(STARTUPINFOW) == 104);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

// Creation flags. Accepted and without effect here: the console, window, priority, error-mode and job flags.
// CREATE_SUSPENDED and the debug flags are not supported: ERROR_CALL_NOT_IMPLEMENTED.
constexpr DWORD DEBUG_PROCESS = 0x00000001;
constexpr DWORD DEBUG_ONLY_THIS_PROCESS = 0x00000002;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;  // the child leads a process group of its own
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
constexpr DWORD CREATE_BREAKAWAY_FROM_JOB = 0x01000000;
constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;  // with bInheritHandles: handles with a descriptor become 0, 1, 2

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_CREATE_THREAD = 0x0002;
constexpr DWORD PROCESS_VM_OPERATION = 0x0008;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_VM_WRITE = 0x0020;
constexpr DWORD PROCESS_DUP_HANDLE = 0x0040;
constexpr DWORD PROCESS_CREATE_PROCESS = 0x0080;
constexpr DWORD PROCESS_SET_INFORMATION = 0x0200;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_SUSPEND_RESUME = 0x0800;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

// Errors: ERROR_FILE_NOT_FOUND (no program), ERROR_ACCESS_DENIED (not executable, a folder), ERROR_BAD_EXE_FORMAT,
// ERROR_DIRECTORY (lpCurrentDirectory is no folder), ERROR_INVALID_PARAMETER (no program named, a command line
// over 32767 characters, no PROCESS_INFORMATION). A given environment block keeps ZU_ROOT and the stand-ins of
// the parent when it lacks them: every process of the layer works on the same machine.
ZU_WINAPI BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                              LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                              BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                              LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                              LPPROCESS_INFORMATION lpProcessInformation);

// STILL_ACTIVE while the process runs. A child's code is its exit status (8 bits on Linux), the code given to
// TerminateProcess, or for a fatal signal the Windows status of the like fault (SIGSEGV 0xC0000005, SIGABRT 3 …).
// A process this one did not start reports 0 once it is gone: Linux tells its code only to its parent.
ZU_WINAPI BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// A process that already ended: FALSE with ERROR_ACCESS_DENIED, as on Windows.
ZU_WINAPI BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
// Any process that exists; ERROR_INVALID_PARAMETER for one that does not (or 0).
ZU_WINAPI HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
ZU_WINAPI DWORD GetProcessId(HANDLE Process);
// Every process is in session 1 (an interactive session).
ZU_WINAPI BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId);
// The start-up information this process was given: nothing but cb and a normal show-window setting.
ZU_WINAPI void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo);
