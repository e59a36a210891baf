#pragma once
// ShellExecuteExW, ShellExecuteW and ExtractIconW.
//
// Not built yet: ShellExecuteExW returns FALSE, ShellExecuteW the instance value 0 (an error, as every value up to
// 32 is), ExtractIconW null; all with ERROR_CALL_NOT_IMPLEMENTED.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // on failure an SE_ERR_ value
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started process, for the caller to close
};
static_assert(sizeof(SHELLEXECUTEINFOW) == 112);
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
constexpr ULONG SEE_MASK_CLASSNAME = 0x00000001;
constexpr ULONG SEE_MASK_CLASSKEY = 0x00000003;
constexpr ULONG SEE_MASK_IDLIST = 0x00000004;
constexpr ULONG SEE_MASK_INVOKEIDLIST = 0x0000000C;
constexpr ULONG SEE_MASK_HOTKEY = 0x00000020;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_CONNECTNETDRV = 0x00000080;
constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = SEE_MASK_NOASYNC;
constexpr ULONG SEE_MASK_DOENVSUBST = 0x00000200;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
constexpr ULONG SEE_MASK_UNICODE = 0x00004000;
constexpr ULONG SEE_MASK_NO_CONSOLE = 0x00008000;
constexpr ULONG SEE_MASK_ASYNCOK = 0x00100000;
constexpr ULONG SEE_MASK_NOZONECHECKS = 0x00800000;
constexpr ULONG SEE_MASK_WAITFORINPUTIDLE = 0x02000000;
constexpr ULONG SEE_MASK_FLAG_LOG_USAGE = 0x04000000;

// Error values of hInstApp and of ShellExecuteW's result.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_OOM = 8;
constexpr INT_PTR SE_ERR_DLLNOTFOUND = 32;
constexpr INT_PTR SE_ERR_SHARE = 26;
constexpr INT_PTR SE_ERR_ASSOCINCOMPLETE = 27;
constexpr INT_PTR SE_ERR_DDETIMEOUT = 28;
constexpr INT_PTR SE_ERR_DDEFAIL = 29;
constexpr INT_PTR SE_ERR_DDEBUSY = 30;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

ZU_WINAPI BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo);
// Above 32 on success.
ZU_WINAPI HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                  LPCWSTR lpDirectory, INT nShowCmd);
// nIconIndex -1 (0xFFFFFFFF) asks for the number of icons; null when the file has none.
ZU_WINAPI HICON ExtractIconW(HINSTANCE hInst, LPCWSTR pszExeFileName, UINT nIconIndex);
