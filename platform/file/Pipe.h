/*
 * Gives callers the pipe flags and entry points, so code that uses pipes compiles and links and
 * meets the failure at run time.
 */
#pragma once
// Anonymous and named pipes: CreatePipe, CreateNamedPipeW and the server's and client's calls on them.
//
// Not built yet: every function fails with ERROR_CALL_NOT_IMPLEMENTED (CreateNamedPipeW returns
// INVALID_HANDLE_VALUE, the others FALSE).
#include "platform/base/Export.h"
#include "platform/file/FileIo.h"

// Directions are seen from the server: inbound data flows from client to server. Duplex is both
// bits together, 1 | 2 = 3.
constexpr DWORD PIPE_ACCESS_INBOUND = 0x00000001;
constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x00000002;
constexpr DWORD PIPE_ACCESS_DUPLEX = 0x00000003;
constexpr DWORD FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;
// Type, read mode, waiting and remote access are separate bits of one dwPipeMode value: message
// type, message reads and no waiting give 4 | 2 | 1 = 7. The zero constants name defaults and
// cannot be tested with "&".
constexpr DWORD PIPE_TYPE_BYTE = 0x00000000;
constexpr DWORD PIPE_TYPE_MESSAGE = 0x00000004;
constexpr DWORD PIPE_READMODE_BYTE = 0x00000000;
constexpr DWORD PIPE_READMODE_MESSAGE = 0x00000002;
constexpr DWORD PIPE_WAIT = 0x00000000;
constexpr DWORD PIPE_NOWAIT = 0x00000001;
constexpr DWORD PIPE_ACCEPT_REMOTE_CLIENTS = 0x00000000;
constexpr DWORD PIPE_REJECT_REMOTE_CLIENTS = 0x00000008;
// A value for nMaxInstances, not a flag.
constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
// Special values for nTimeOut, which otherwise counts milliseconds; zero asks for the pipe's
// default, not for an immediate return.
constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x00000000;
constexpr DWORD NMPWAIT_NOWAIT = 0x00000001;
constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFFu;

ZU_WINAPI BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD nSize);
ZU_WINAPI HANDLE CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                  DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes);
ZU_WINAPI BOOL ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped);
ZU_WINAPI BOOL DisconnectNamedPipe(HANDLE hNamedPipe);
ZU_WINAPI BOOL WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut);
ZU_WINAPI BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                             LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);
