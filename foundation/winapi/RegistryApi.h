#pragma once
// The registry wrapper. Several operations take a shortened argument list and pass fixed values for the rest:
// class names, security attributes and last-write times never travel through it.
#include "platform/registry/Registry.h"

namespace ZuWinApi {

class IRegistryApi {
 public:
  // Options 0.
  virtual LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) = 0;
  virtual LSTATUS RegCloseKey(HKEY hKey) = 0;
  // Reserved 0, no class, no security attributes.
  virtual LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult,
                                  LPDWORD lpdwDisposition) = 0;
  virtual LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) = 0;
  // Reserved null.
  virtual LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpType, LPBYTE lpData,
                                   LPDWORD lpcbData) = 0;
  // Reserved 0.
  virtual LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) = 0;
  virtual LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) = 0;
  // Reserved, class, class length and last-write time null.
  virtual LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName) = 0;
  // Reserved null.
  virtual LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) = 0;
  // Class, class length, reserved, longest class, security-descriptor size and last-write time null.
  virtual LSTATUS RegQueryInfoKeyW(HKEY hKey, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcValues,
                                   LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen) = 0;
  virtual ~IRegistryApi() = default;
};

// Forwards every operation to the layer with the fixed arguments above.
class CRegistryApi : public IRegistryApi {
 public:
  constexpr CRegistryApi() = default;

  LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) override;
  LSTATUS RegCloseKey(HKEY hKey) override;
  LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult,
                          LPDWORD lpdwDisposition) override;
  LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) override;
  LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) override;
  LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) override;
  LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) override;
  LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName) override;
  LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpType,
                        LPBYTE lpData, LPDWORD lpcbData) override;
  LSTATUS RegQueryInfoKeyW(HKEY hKey, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcValues,
                           LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen) override;
};

extern IRegistryApi* g_pRegistryApi;

}  // namespace ZuWinApi
