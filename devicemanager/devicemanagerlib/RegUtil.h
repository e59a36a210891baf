#pragma once
// Readers of registry values below HKEY_LOCAL_MACHINE with the device manager's codes: 0, ZU_E_DM_INVALID_ARG (key
// cannot be opened, bad handle), ZU_E_DM_ACCESS_DENIED, ZU_E_DM_VALUE_NOT_FOUND, ZU_E_DM_WRONG_TYPE (any other
// type, REG_EXPAND_SZ included), ZU_E_DM_OUTOFMEMORY, else ZU_E_DM_FAILURE. A null sub-key reads HKLM itself.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

class CRegUtil {
 public:
  CRegUtil() = delete;
  static HRESULT GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, std::u16string& wsValue);
  static HRESULT GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, std::vector<std::u16string>& values);
  static HRESULT GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD& dwValue);
};

// The zero-terminated strings of REG_MULTI_SZ data in order, up to an empty one or the end (a last string
// without a terminator is taken whole).
std::vector<std::u16string> SplitMultiString(const WCHAR* pData, size_t cch);

}  // namespace ZuDeviceManager
