#pragma once
// Threads: CreateThread and the C runtime's _beginthreadex, exit codes, thread and process identifiers.
// A thread handle is signalled when the thread ends; its exit code is STILL_ACTIVE until then. A thread that
// ends abandons the mutexes it still owns.
#include <cstdint>

#include "platform/base/Export.h"
#include "platform/kernel/Handle.h"

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID lpThreadParameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

// CREATE_SUSPENDED holds the new thread until ResumeThread; other flags are ignored.
ZU_WINAPI HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                              LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                              LPDWORD lpThreadId);
// Ends the calling thread (unwinding its stack) with the given exit code.
[[noreturn]] ZU_WINAPI void ExitThread(DWORD dwExitCode);
ZU_WINAPI BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Only the suspension of CREATE_SUSPENDED can be lifted; SuspendThread fails with ERROR_CALL_NOT_IMPLEMENTED.
ZU_WINAPI DWORD ResumeThread(HANDLE hThread);
ZU_WINAPI DWORD SuspendThread(HANDLE hThread);
// A thread cannot be killed safely on this layer: fails with ERROR_CALL_NOT_IMPLEMENTED.
ZU_WINAPI BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
ZU_WINAPI DWORD GetThreadId(HANDLE Thread);
ZU_WINAPI DWORD GetCurrentThreadId();
ZU_WINAPI DWORD GetCurrentProcessId();

// The C runtime's thread start and end. Returns the thread handle as an integer, 0 on failure (errno set).
using _beginthreadex_proc_type = unsigned(WINAPI*)(void*);
ZU_API std::uintptr_t _beginthreadex(void* security, unsigned stack_size, _beginthreadex_proc_type start_address,
                                     void* arglist, unsigned initflag, unsigned* thrdaddr);
[[noreturn]] ZU_API void _endthreadex(unsigned retval);

namespace zu::kernel {

// Called on every ending thread (of the layer or not) before its handle is signalled, so that what the thread
// owned in other families (its message queue and windows) is gone when a waiter sees it end. One hook per
// process; set once, before threads end.
using ThreadExitHook = void (*)();
void SetThreadExitHook(ThreadExitHook hook);

}  // namespace zu::kernel
