/*
 * Answers the installer calls without an installer: only the UI level is kept, and no package
 * handle is ever given out.
 */
#include "platform/msi/Msi.h"

#include <atomic>

namespace {

std::atomic<int> g_uiLevel{INSTALLUILEVEL_DEFAULT};

}  // namespace

INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL dwUILevel, HWND*) {
  // Reading must not store 0 as the level; the exchange below returns the old level and sets the
  // new one in one step.
  if (dwUILevel == INSTALLUILEVEL_NOCHANGE) return static_cast<INSTALLUILEVEL>(g_uiLevel.load());
  return static_cast<INSTALLUILEVEL>(g_uiLevel.exchange(dwUILevel));
}

UINT MsiOpenPackageW(LPCWSTR szPackagePath, MSIHANDLE* hProduct) {
  if (szPackagePath == nullptr || hProduct == nullptr) return ERROR_INVALID_PARAMETER;
  *hProduct = 0;
  return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
}

UINT MsiGetProductPropertyW(MSIHANDLE, LPCWSTR, LPWSTR, LPDWORD) {
  return ERROR_INVALID_HANDLE;
}

UINT MsiCloseHandle(MSIHANDLE hAny) {
  return hAny == 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
