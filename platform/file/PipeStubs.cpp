// Pipes before the layer builds them: each call fails as an unbuilt entry does.
#include "platform/file/Pipe.h"

namespace {

BOOL NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

}  // namespace

BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES, DWORD) {
  if (hReadPipe) *hReadPipe = nullptr;
  if (hWritePipe) *hWritePipe = nullptr;
  return NotBuilt();
}
HANDLE CreateNamedPipeW(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
  NotBuilt();
  return INVALID_HANDLE_VALUE;
}
BOOL ConnectNamedPipe(HANDLE, LPOVERLAPPED) {
  return NotBuilt();
}
BOOL DisconnectNamedPipe(HANDLE) {
  return NotBuilt();
}
BOOL WaitNamedPipeW(LPCWSTR, DWORD) {
  return NotBuilt();
}
BOOL PeekNamedPipe(HANDLE, LPVOID, DWORD, LPDWORD, LPDWORD, LPDWORD) {
  return NotBuilt();
}
