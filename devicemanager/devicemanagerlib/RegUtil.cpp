/*
 * Reads single registry values below HKEY_LOCAL_MACHINE, checks their type and turns registry
 * errors into device manager codes. Each GetValue opens its key through a CKeyReader, whose
 * destructor closes it on every way out. The two text overloads share ReadUnits, which asks for
 * the size and then the data, while the DWORD overload reads straight into a local. Results are
 * handed over only after all checks, so a failed read leaves the caller's value alone, except that
 * the list is emptied when memory runs out.
 */
#include "devicemanager/devicemanagerlib/RegUtil.h"

#include <new>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/winapi/RegistryApi.h"

namespace ZuDeviceManager {
namespace {

HRESULT MapQueryError(LSTATUS status) {
  switch (status) {
    case ERROR_INVALID_HANDLE:
      return ZU_E_DM_INVALID_ARG;
    case ERROR_ACCESS_DENIED:
      return ZU_E_DM_ACCESS_DENIED;
    case ERROR_FILE_NOT_FOUND:
      return ZU_E_DM_VALUE_NOT_FOUND;
    default:
      return ZU_E_DM_FAILURE;
  }
}

// Opens the sub-key for reading and closes it again; HKLM itself for a null path.
class CKeyReader {
 public:
  explicit CKeyReader(const WCHAR* pszSubKey) {
    if (pszSubKey == nullptr) {
      m_hKey = HKEY_LOCAL_MACHINE;
      m_bOpen = true;
      return;
    }
    m_bOwned =
        ZuWinApi::g_pRegistryApi->RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0x20019, &m_hKey) == ERROR_SUCCESS;
    m_bOpen = m_bOwned;
  }
  ~CKeyReader() {
    if (m_bOwned) ZuWinApi::g_pRegistryApi->RegCloseKey(m_hKey);
  }
  CKeyReader(const CKeyReader&) = delete;
  CKeyReader& operator=(const CKeyReader&) = delete;
  bool IsOpen() const { return m_bOpen; }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey = nullptr;
  bool m_bOpen = false;
  // Set only for a key opened here; the predefined HKLM handle is usable but is not this object's
  // to close.
  bool m_bOwned = false;
};

// The value's data as UTF-16 units after a size query; 0 or a code.
HRESULT ReadUnits(HKEY hKey, const WCHAR* pszValueName, DWORD dwWantType, std::u16string& wsData) {
  DWORD dwType = 0;
  DWORD cb = 0;
  LSTATUS status = ZuWinApi::g_pRegistryApi->RegQueryValueExW(hKey, pszValueName, &dwType, nullptr, &cb);
  if (status != ERROR_SUCCESS) return MapQueryError(status);
  if (dwType != dwWantType) return ZU_E_DM_WRONG_TYPE;
  if (cb == 0) {
    wsData.clear();
    return S_OK;
  }
  // The extra unit makes room for an odd byte count: 7 bytes give 3 + 1 units, or 8 bytes. The
  // resize below then cuts the text to the 3 whole units read.
  std::u16string ws(cb / sizeof(WCHAR) + 1, u'\0');
  DWORD cbRead = cb;
  status = ZuWinApi::g_pRegistryApi->RegQueryValueExW(hKey, pszValueName, &dwType, reinterpret_cast<BYTE*>(ws.data()),
                                                      &cbRead);
  // The value can change between the two queries. One that has grown no longer fits and ends as
  // ZU_E_DM_FAILURE; there is no second try.
  if (status != ERROR_SUCCESS || dwType != dwWantType || cbRead > cb) return ZU_E_DM_FAILURE;
  ws.resize(cbRead / sizeof(WCHAR));
  wsData = std::move(ws);
  return S_OK;
}

}  // namespace

std::vector<std::u16string> SplitMultiString(const WCHAR* pData, size_t cch) {
  std::vector<std::u16string> list;
  size_t n = 0;
  // For the 6 units "A", 0, "BC", 0, 0 this yields "A" and "BC" and stops at the empty string.
  // After an unterminated last string n is cch + 1, so the bound is tested before pData is read.
  while (n < cch && pData[n] != u'\0') {
    size_t nEnd = n;
    while (nEnd < cch && pData[nEnd] != u'\0') ++nEnd;
    list.emplace_back(pData + n, nEnd - n);
    n = nEnd + 1;
  }
  return list;
}

HRESULT CRegUtil::GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, std::u16string& wsValue) {
  try {
    CKeyReader key(pszSubKey);
    if (!key.IsOpen()) return ZU_E_DM_INVALID_ARG;
    std::u16string wsData;
    const HRESULT hr = ReadUnits(key.Get(), pszValueName, REG_SZ, wsData);
    if (FAILED(hr)) return hr;
    // Registry text may be stored with or without its terminator, so one is removed only if
    // present.
    if (!wsData.empty() && wsData.back() == u'\0') wsData.pop_back();
    wsValue = std::move(wsData);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return ZU_E_DM_OUTOFMEMORY;
  }
}

HRESULT CRegUtil::GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, std::vector<std::u16string>& values) {
  try {
    CKeyReader key(pszSubKey);
    if (!key.IsOpen()) return ZU_E_DM_INVALID_ARG;
    std::u16string wsData;
    const HRESULT hr = ReadUnits(key.Get(), pszValueName, REG_MULTI_SZ, wsData);
    if (FAILED(hr)) return hr;
    values = SplitMultiString(wsData.data(), wsData.size());
    return S_OK;
  } catch (const std::bad_alloc&) {
    values.clear();
    return ZU_E_DM_OUTOFMEMORY;
  }
}

HRESULT CRegUtil::GetValue(const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD& dwValue) {
  CKeyReader key(pszSubKey);
  if (!key.IsOpen()) return ZU_E_DM_INVALID_ARG;
  DWORD dwType = 0;
  DWORD dw = 0;
  DWORD cb = sizeof dw;
  const LSTATUS status =
      ZuWinApi::g_pRegistryApi->RegQueryValueExW(key.Get(), pszValueName, &dwType, reinterpret_cast<BYTE*>(&dw), &cb);
  if (status != ERROR_SUCCESS) return MapQueryError(status);
  if (dwType != REG_DWORD) return ZU_E_DM_WRONG_TYPE;
  // A value can be marked REG_DWORD and still hold fewer than 4 bytes; such a partial number is
  // refused.
  if (cb != sizeof dw) return ZU_E_DM_FAILURE;
  dwValue = dw;
  return S_OK;
}

}  // namespace ZuDeviceManager
