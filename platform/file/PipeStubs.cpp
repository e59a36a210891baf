// Pipes before the layer builds them: each call fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/file/Pipe.h"

using zu::trace::Channel;

BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES, DWORD) {
  // Both ends are cleared before failing, so a caller that ignores the result does not go on with
  // stale handles.
  if (hReadPipe) *hReadPipe = nullptr;
  if (hWritePipe) *hWritePipe = nullptr;
  return zu::NotBuilt(Channel::File, __func__, FALSE);
}
HANDLE CreateNamedPipeW(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
  // Callers compare this result with INVALID_HANDLE_VALUE, so a null handle would pass for
  // success.
  return zu::NotBuilt(Channel::File, __func__, INVALID_HANDLE_VALUE);
}
BOOL ConnectNamedPipe(HANDLE, LPOVERLAPPED) {
  return zu::NotBuilt(Channel::File, __func__, FALSE);
}
BOOL DisconnectNamedPipe(HANDLE) {
  return zu::NotBuilt(Channel::File, __func__, FALSE);
}
BOOL WaitNamedPipeW(LPCWSTR, DWORD) {
  return zu::NotBuilt(Channel::File, __func__, FALSE);
}
// The buffer and the counts are left untouched, so callers must check the result before reading
// them.
BOOL PeekNamedPipe(HANDLE, LPVOID, DWORD, LPDWORD, LPDWORD, LPDWORD) {
  return zu::NotBuilt(Channel::File, __func__, FALSE);
}
