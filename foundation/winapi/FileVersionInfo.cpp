/*
 * Loads a module's version resource into one heap buffer in the constructor and answers string
 * lookups from it afterwards. The translation list and the fixed block are pointers into that
 * buffer, so they are valid as long as the object lives. The named getters all go through
 * GetStringValue, which needs the translation list to build its query paths.
 */
#include "foundation/winapi/FileVersionInfo.h"

#include <new>

#include "platform/base/WideText.h"

namespace ZuUtils {

CFileVersionInfo::CFileVersionInfo(LPCWSTR pszModulePath) {
  if (pszModulePath == nullptr) return;
  DWORD dwHandle = 0;
  DWORD dwSize = GetFileVersionInfoSizeW(pszModulePath, &dwHandle);
  if (dwSize == 0) return;
  m_pBuffer.reset(new (std::nothrow) BYTE[dwSize]);
  if (!m_pBuffer) return;
  if (!GetFileVersionInfoW(pszModulePath, dwHandle, dwSize, m_pBuffer.get())) return;
  LPVOID pValue = nullptr;
  UINT uLength = 0;
  if (VerQueryValueW(m_pBuffer.get(), u"\\VarFileInfo\\Translation", &pValue, &uLength) && pValue != nullptr) {
    m_pTranslations = static_cast<WORD*>(pValue);
    // Each translation is two WORDs, language then code page, 4 bytes in all: uLength 8 gives 2.
    m_dwTranslationCount = uLength / 4;
  }
  pValue = nullptr;
  // The size check keeps GetFixedInfo from exposing a block shorter than its type.
  if (VerQueryValueW(m_pBuffer.get(), u"\\", &pValue, &uLength) && pValue != nullptr &&
      uLength >= sizeof(VS_FIXEDFILEINFO)) {
    m_pFixedInfo = static_cast<VS_FIXEDFILEINFO*>(pValue);
  }
}

LPCWSTR CFileVersionInfo::GetStringValue(LPCWSTR pszName) {
  if (pszName == nullptr || !m_pBuffer || m_pTranslations == nullptr || m_dwTranslationCount == 0) return nullptr;
  LPVOID pResult = nullptr;
  for (DWORD i = 0; i < m_dwTranslationCount; ++i) {
    WCHAR szSubBlock[MAX_PATH];
    // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\CompanyName. A path
    // that does not fit gives a negative result and is skipped.
    if (_snwprintf_s(szSubBlock, MAX_PATH, _TRUNCATE, u"\\StringFileInfo\\%04x%04x\\%s", m_pTranslations[2 * i],
                     m_pTranslations[2 * i + 1], pszName) < 0) {
      continue;
    }
    UINT uLength = 0;
    // A translation without the name leaves the result as it was: the last one that has it wins.
    VerQueryValueW(m_pBuffer.get(), szSubBlock, &pResult, &uLength);
  }
  return static_cast<LPCWSTR>(pResult);
}

LPCWSTR CFileVersionInfo::GetCompanyName() { return GetStringValue(u"CompanyName"); }
LPCWSTR CFileVersionInfo::GetFileDescription() { return GetStringValue(u"FileDescription"); }
LPCWSTR CFileVersionInfo::GetFileVersion() { return GetStringValue(u"FileVersion"); }
LPCWSTR CFileVersionInfo::GetProductName() { return GetStringValue(u"ProductName"); }
LPCWSTR CFileVersionInfo::GetProductVersion() { return GetStringValue(u"ProductVersion"); }

}  // namespace ZuUtils
