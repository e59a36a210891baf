// The shell's start and icon functions before a stand-in exists: each fails as an unbuilt entry does.
#include "platform/shell/ShellExecute.h"

namespace {

template <class T>
T NotBuilt(T failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW*) {
  return NotBuilt<BOOL>(FALSE);
}
HINSTANCE ShellExecuteW(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) {
  return NotBuilt<HINSTANCE>(nullptr);
}
HICON ExtractIconW(HINSTANCE, LPCWSTR, UINT) {
  return NotBuilt<HICON>(nullptr);
}
