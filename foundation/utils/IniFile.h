#pragma once
// Reading and writing INI files through the Windows profile functions, with fixed texts for booleans, yes/no flags
// and numbers. Every read reports a missing key, an empty value and an unreadable file alike as false.
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

namespace ZuUtils {

class IIniFile {
 public:
  virtual ~IIniFile() = default;

  // An empty path is refused and the previous one kept.
  virtual bool SetFileName(const std::u16string& wsPath) = 0;
  virtual std::u16string GetFileName() = 0;

  // "true" in any letter case is true, every other text false; a missing key leaves the value untouched.
  virtual bool ReadBool(LPCWSTR pszSection, LPCWSTR pszKey, bool& bValue) = 0;
  // Decimal text as wcstol reads it; 0 counts only when the text is exactly "0" (the value is 0 either way).
  virtual bool ReadInt(LPCWSTR pszSection, LPCWSTR pszKey, INT& nValue) = 0;
  virtual bool ReadStringA(LPCSTR pszSection, LPCSTR pszKey, std::string& sValue) = 0;
  // The value is changed only when the key has a non-empty text, so it serves as the default.
  virtual bool ReadStringDefault(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) = 0;
  // The value becomes the text read, the empty string when there is none.
  virtual bool ReadString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) = 0;
  // "Yes" when the value is 1, else "No".
  virtual bool WriteYesNo(LPCWSTR pszSection, LPCWSTR pszKey, DWORD dwValue) = 0;
  // "true" when the value is true, else "false".
  virtual bool WriteBool(LPCWSTR pszSection, LPCWSTR pszKey, bool bValue) = 0;
  virtual bool WriteInt(LPCWSTR pszSection, LPCWSTR pszKey, INT nValue) = 0;
  virtual bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, const std::u16string& wsValue) = 0;
  // The second string-object form; the text must not hold a zero (the profile functions stop there).
  virtual bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string_view wsValue) = 0;
  virtual bool WriteStringA(LPCSTR pszSection, LPCSTR pszKey, const std::string& sValue) = 0;
  virtual bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) = 0;
  virtual bool DeleteValue(LPCWSTR pszSection, LPCWSTR pszKey) = 0;
};

class CIniFile : public IIniFile {
 public:
  CIniFile() = default;
  ~CIniFile() override = default;

  bool SetFileName(const std::u16string& wsPath) override;
  std::u16string GetFileName() override;

  bool ReadBool(LPCWSTR pszSection, LPCWSTR pszKey, bool& bValue) override;
  bool ReadInt(LPCWSTR pszSection, LPCWSTR pszKey, INT& nValue) override;
  bool ReadStringA(LPCSTR pszSection, LPCSTR pszKey, std::string& sValue) override;
  bool ReadStringDefault(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) override;
  bool ReadString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) override;
  bool WriteYesNo(LPCWSTR pszSection, LPCWSTR pszKey, DWORD dwValue) override;
  bool WriteBool(LPCWSTR pszSection, LPCWSTR pszKey, bool bValue) override;
  bool WriteInt(LPCWSTR pszSection, LPCWSTR pszKey, INT nValue) override;
  bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, const std::u16string& wsValue) override;
  bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string_view wsValue) override;
  bool WriteStringA(LPCSTR pszSection, LPCSTR pszKey, const std::string& sValue) override;
  // Does the writing for every string form (a C++ class cannot hold a second virtual of this signature).
  bool WriteString(LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) override;
  bool DeleteValue(LPCWSTR pszSection, LPCWSTR pszKey) override;

  // Six decimals ("%f"); false when the text does not fit 260 characters.
  virtual bool WriteDouble(LPCWSTR pszSection, LPCWSTR pszKey, double dValue);
  // "Yes" in any letter case gives 1, every other text 0; a missing key leaves the value untouched.
  virtual bool ReadYesNo(LPCWSTR pszSection, LPCWSTR pszKey, DWORD& dwValue);
  // Decimal text as wcstod reads it; 0.0 counts only when the text is exactly "0".
  virtual bool ReadDouble(LPCWSTR pszSection, LPCWSTR pszKey, double& dValue);

 private:
  // The path for the narrow profile functions: the low byte of each UTF-16 unit, exact below U+0100 only.
  std::string NarrowPath() const;

  std::u16string m_wsFileName;
};

}  // namespace ZuUtils
