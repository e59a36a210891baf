// The shell's start and icon functions before a stand-in exists: each fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/shell/ShellExecute.h"

using zu::trace::Channel;

BOOL ShellExecuteExW(SHELLEXECUTEINFOW*) {
  return zu::NotBuilt<BOOL>(Channel::Shell, __func__, FALSE);
}
HINSTANCE ShellExecuteW(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) {
  return zu::NotBuilt<HINSTANCE>(Channel::Shell, __func__, nullptr);
}
HICON ExtractIconW(HINSTANCE, LPCWSTR, UINT) {
  return zu::NotBuilt<HICON>(Channel::Shell, __func__, nullptr);
}
