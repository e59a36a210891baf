/*
 * Connects the shell interface to Windows: g_pShellApi starts out pointing at a
 * constant-initialized CShellApi, whose methods pass arguments and results through unchanged.
 */
#include "foundation/winapi/ShellApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/shell/Shell.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CShellApi> s_instance;

}  // namespace

constinit IShellApi* g_pShellApi = &s_instance.object;

BOOL CShellApi::ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo) {
  return ::ShellExecuteExW(pExecInfo);
}
HINSTANCE CShellApi::ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                   LPCWSTR lpDirectory, INT nShowCmd) {
  // The HINSTANCE is really a status number kept for compatibility: above 32 means success, so 42
  // succeeded while 2 means the file was not found. It is not a module handle and must not be
  // freed.
  return ::ShellExecuteW(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}
HRESULT CShellApi::SHGetFolderPathW(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  return ::SHGetFolderPathW(hwndOwner, nFolder, hToken, dwFlags, pszPath);
}
BOOL CShellApi::SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate) {
  return ::SHGetSpecialFolderPathW(hwndOwner, lpszPath, csidl, fCreate);
}
HICON CShellApi::ExtractIconW(HINSTANCE hInst, LPCWSTR pszExeFileName, UINT nIconIndex) {
  return ::ExtractIconW(hInst, pszExeFileName, nIconIndex);
}

}  // namespace ZuWinApi
