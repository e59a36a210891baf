/*
 * Carries registry calls made through g_pRegistryApi to the Win32 functions of the same names,
 * filling in the arguments the interface leaves out. The object behind the pointer holds no data,
 * so callers keep the key handles they open and must close them. Status codes come back unchanged,
 * with zero (ERROR_SUCCESS) meaning success.
 */
#include "foundation/winapi/RegistryApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CRegistryApi> s_instance;

}  // namespace

// constinit rejects a run-time initializer, so the pointer is already set when other files'
// dynamic initializers run.
constinit IRegistryApi* g_pRegistryApi = &s_instance.object;

LSTATUS CRegistryApi::RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) {
  return ::RegOpenKeyExW(hKey, lpSubKey, 0, samDesired, phkResult);
}

LSTATUS CRegistryApi::RegCloseKey(HKEY hKey) {
  // Without the leading :: the name would resolve to this member and the call would recurse.
  return ::RegCloseKey(hKey);
}

LSTATUS CRegistryApi::RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwOptions, REGSAM samDesired,
                                      PHKEY phkResult, LPDWORD lpdwDisposition) {
  return ::RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, dwOptions, samDesired, nullptr, phkResult, lpdwDisposition);
}

LSTATUS CRegistryApi::RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return ::RegDeleteKeyW(hKey, lpSubKey);
}

LSTATUS CRegistryApi::RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpType, LPBYTE lpData,
                                       LPDWORD lpcbData) {
  return ::RegQueryValueExW(hKey, lpValueName, nullptr, lpType, lpData, lpcbData);
}

LSTATUS CRegistryApi::RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return ::RegSetValueExW(hKey, lpValueName, 0, dwType, lpData, cbData);
}

LSTATUS CRegistryApi::RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return ::RegDeleteValueW(hKey, lpValueName);
}

LSTATUS CRegistryApi::RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName) {
  // lpcchName goes in as the buffer size in characters, terminator included, and comes out as the
  // length without it, so set it again before each index.
  return ::RegEnumKeyExW(hKey, dwIndex, lpName, lpcchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS CRegistryApi::RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                    LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return ::RegEnumValueW(hKey, dwIndex, lpValueName, lpcchValueName, nullptr, lpType, lpData, lpcbData);
}

LSTATUS CRegistryApi::RegQueryInfoKeyW(HKEY hKey, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcValues,
                                       LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen) {
  // Both name lengths are in characters without the terminator, despite the cb prefix: a longest
  // name of 10 needs a buffer of 11. lpcbMaxValueLen is in bytes.
  return ::RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, lpcSubKeys, lpcbMaxSubKeyLen, nullptr, lpcValues,
                            lpcbMaxValueNameLen, lpcbMaxValueLen, nullptr, nullptr);
}

}  // namespace ZuWinApi
