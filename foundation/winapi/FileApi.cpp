/*
 * Passes file operations straight to the global Win32 functions of the same names, through one
 * statically allocated object that g_pFileApi points to from compile time on.
 */
#include "foundation/winapi/FileApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CFileApi> s_instance;

}  // namespace

constinit IFileApi* g_pFileApi = &s_instance.object;

BOOL CFileApi::ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                        LPOVERLAPPED lpOverlapped) {
  // The leading :: selects the Win32 function; without it the method would call itself.
  return ::ReadFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}
BOOL CFileApi::WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                         LPOVERLAPPED lpOverlapped) {
  return ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}
BOOL CFileApi::SetEndOfFile(HANDLE hFile) {
  return ::SetEndOfFile(hFile);
}
DWORD CFileApi::SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  // INVALID_SET_FILE_POINTER can also be a valid low half, so a caller using the high half checks
  // the last error too.
  return ::SetFilePointer(hFile, lDistanceToMove, lpDistanceToMoveHigh, dwMoveMethod);
}
BOOL CFileApi::CloseHandle(HANDLE hObject) {
  return ::CloseHandle(hObject);
}

}  // namespace ZuWinApi
