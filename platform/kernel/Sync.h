#pragma once
// Events, mutexes and semaphores, named or not. Named objects are shared by every process below one ZU_ROOT and
// by nobody else. Bare names and "Local\" names are one namespace, "Global\" names another; events, mutexes,
// semaphores and file mappings share it: a name that another kind holds gives ERROR_INVALID_HANDLE. Create* of an
// existing name returns a handle to it with last error ERROR_ALREADY_EXISTS (the initial state arguments are then
// ignored) and last error 0 otherwise; Open* of a missing name gives ERROR_FILE_NOT_FOUND. Names are
// case-sensitive, at most MAX_PATH characters (ERROR_FILENAME_EXCED_RANGE); a backslash after the prefix gives
// ERROR_PATH_NOT_FOUND. Access masks are accepted and not enforced.
// A root holds at most 16384 named objects at once, and 65536 holds (one per object and process that has it
// open): one object can be held by every process of the root. Past either, a create or open fails with
// ERROR_NOT_ENOUGH_MEMORY and the "kernel" trace channel (platform/base/Trace.h) names the full table; see
// kMaxNamedObjects and kMaxHolders in platform/kernel/RootSegment.h.
#include "platform/base/Export.h"
#include "platform/kernel/Handle.h"

constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x1F0003;
constexpr DWORD CREATE_EVENT_MANUAL_RESET = 0x00000001;
constexpr DWORD CREATE_EVENT_INITIAL_SET = 0x00000002;
constexpr DWORD CREATE_MUTEX_INITIAL_OWNER = 0x00000001;

ZU_WINAPI HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                              LPCWSTR lpName);
ZU_WINAPI HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCWSTR lpName, DWORD dwFlags,
                                DWORD dwDesiredAccess);
ZU_WINAPI HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
ZU_WINAPI BOOL SetEvent(HANDLE hEvent);
ZU_WINAPI BOOL ResetEvent(HANDLE hEvent);

// Recursive; a mutex whose owning thread (or process) ends is abandoned: the next wait takes it and returns
// WAIT_ABANDONED_0 + index.
ZU_WINAPI HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
ZU_WINAPI HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags,
                                DWORD dwDesiredAccess);
ZU_WINAPI HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
ZU_WINAPI BOOL ReleaseMutex(HANDLE hMutex);

// 0 <= initial <= maximum, maximum > 0, else ERROR_INVALID_PARAMETER.
ZU_WINAPI HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                                  LPCWSTR lpName);
ZU_WINAPI HANDLE OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// A release beyond the maximum fails with ERROR_TOO_MANY_POSTS and leaves the count as it was.
ZU_WINAPI BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
