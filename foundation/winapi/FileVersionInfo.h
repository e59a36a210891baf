#pragma once
// The version resource of a module or executable: the standard strings of its string tables. Traces nothing,
// so that the tracing itself can use it.
#include <memory>

#include "platform/base/WinTypes.h"
#include "platform/file/Version.h"

namespace ZuUtils {

class AFileVersionInfo {
 public:
  virtual ~AFileVersionInfo() = default;
  // The value of the name in the string tables (the last translation that has it wins), pointing into the
  // object; null for a null name or a file without version information.
  virtual LPCWSTR GetStringValue(LPCWSTR pszName) = 0;
  virtual LPCWSTR GetCompanyName() = 0;
  virtual LPCWSTR GetFileDescription() = 0;
  virtual LPCWSTR GetFileVersion() = 0;
  virtual LPCWSTR GetProductName() = 0;
  virtual LPCWSTR GetProductVersion() = 0;
};

class CFileVersionInfo : public AFileVersionInfo {
 public:
  // A null path, or a file without version information, gives an object whose getters answer null.
  explicit CFileVersionInfo(LPCWSTR pszModulePath);
  ~CFileVersionInfo() override = default;
  CFileVersionInfo(const CFileVersionInfo&) = delete;
  CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

  LPCWSTR GetStringValue(LPCWSTR pszName) override;
  LPCWSTR GetCompanyName() override;
  LPCWSTR GetFileDescription() override;
  LPCWSTR GetFileVersion() override;
  LPCWSTR GetProductName() override;
  LPCWSTR GetProductVersion() override;

  // The root block, or null.
  const VS_FIXEDFILEINFO* GetFixedInfo() const { return m_pFixedInfo; }
  DWORD GetTranslationCount() const { return m_dwTranslationCount; }

 private:
  VS_FIXEDFILEINFO* m_pFixedInfo = nullptr;
  DWORD m_dwTranslationCount = 0;
  std::unique_ptr<BYTE[]> m_pBuffer;
  WORD* m_pTranslations = nullptr;
};

}  // namespace ZuUtils
