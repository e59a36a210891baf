#pragma once
// The installer's package functions. No installer database exists here: every package fails to open, as a file
// that is no installer package does on Windows.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using MSIHANDLE = DWORD;

enum INSTALLUILEVEL : int {
  INSTALLUILEVEL_NOCHANGE = 0,
  INSTALLUILEVEL_DEFAULT = 1,
  INSTALLUILEVEL_NONE = 2,
  INSTALLUILEVEL_BASIC = 3,
  INSTALLUILEVEL_REDUCED = 4,
  INSTALLUILEVEL_FULL = 5,
};

// Returns the level before the call; INSTALLUILEVEL_NOCHANGE only reads it.
ZU_WINAPI INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL dwUILevel, HWND* phWnd);
// ERROR_INVALID_PARAMETER for a null argument, else ERROR_INSTALL_PACKAGE_OPEN_FAILED with *hProduct 0.
ZU_WINAPI UINT MsiOpenPackageW(LPCWSTR szPackagePath, MSIHANDLE* hProduct);
// No handle is ever valid: ERROR_INVALID_HANDLE.
ZU_WINAPI UINT MsiGetProductPropertyW(MSIHANDLE hProduct, LPCWSTR szProperty, LPWSTR lpValueBuf,
                                      LPDWORD pcchValueBuf);
// 0 closes nothing and succeeds; any other handle is ERROR_INVALID_HANDLE.
ZU_WINAPI UINT MsiCloseHandle(MSIHANDLE hAny);
