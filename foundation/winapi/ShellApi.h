/*
 * Lets callers reach a few shell functions through an interface pointer, with a stateless class
 * that forwards to Windows as the implementation.
 */
#pragma once
// The shell wrapper: starting by verb, special folders, icons of files.
#include "platform/shell/ShellExecute.h"

namespace ZuWinApi {

class IShellApi {
 public:
  virtual BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo) = 0;
  virtual HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                  LPCWSTR lpDirectory, INT nShowCmd) = 0;
  // pszPath has no length parameter, so it must have room for MAX_PATH characters. Success is
  // judged from the HRESULT.
  virtual HRESULT SHGetFolderPathW(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) = 0;
  virtual BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate) = 0;
  // An index of -1, passed as UINT, asks for the number of icons instead of an icon. A real icon
  // belongs to the caller, who releases it with DestroyIcon.
  virtual HICON ExtractIconW(HINSTANCE hInst, LPCWSTR pszExeFileName, UINT nIconIndex) = 0;
  virtual ~IShellApi() = default;
};

// Forwards every operation to the layer.
class CShellApi : public IShellApi {
 public:
  constexpr CShellApi() = default;

  BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo) override;
  HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                          INT nShowCmd) override;
  HRESULT SHGetFolderPathW(HWND hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) override;
  BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate) override;
  HICON ExtractIconW(HINSTANCE hInst, LPCWSTR pszExeFileName, UINT nIconIndex) override;
};

extern IShellApi* g_pShellApi;

}  // namespace ZuWinApi
