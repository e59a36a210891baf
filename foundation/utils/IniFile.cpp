/*
 * Reads and writes single INI values through the Windows profile functions, addressed by section,
 * key and the path kept in m_wsFileName. SetFileName therefore comes before any other call. The
 * typed reads go through ReadString and then convert its text; the typed writes format a text and
 * end in the pointer form of WriteString. The narrow pair calls the narrow profile functions
 * directly, with the path from NarrowPath.
 */
#include "foundation/utils/IniFile.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WideText.h"
#include "platform/file/Profile.h"

#include <vector>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr DWORD kReadChunk = 512;

// Reads with a buffer that grows by one chunk while the text may have been cut (the profile functions return
// the buffer size less 1 then).
template <typename Char, typename Read>
std::basic_string<Char> ReadGrowing(Read read) {
  std::vector<Char> buffer;
  DWORD length = 0;
  do {
    // For a value of 600 characters the first pass returns 511 of 512, which may mean a cut, so
    // the buffer grows to 1024; the second returns 600 and ends the loop. A value of exactly 511
    // characters also takes a second pass, as it looks the same as a cut one.
    buffer.assign(buffer.size() + kReadChunk, Char());
    length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
  } while (length >= buffer.size() - 1);
  return std::basic_string<Char>(buffer.data(), length);
}

// True when the text is a number, or the number 0 written exactly as "0".
bool AcceptNumber(bool bNonZero, const std::u16string& wsText) { return bNonZero || wsText == u"0"; }

}  // namespace

bool CIniFile::SetFileName(const std::u16string& wsPath) {
  if (wsPath.empty()) return false;
  m_wsFileName = wsPath;
  return true;
}

std::u16string CIniFile::GetFileName() { return m_wsFileName; }

std::string CIniFile::NarrowPath() const {
  std::string sPath;
  sPath.reserve(m_wsFileName.size());
  for (char16_t c : m_wsFileName) sPath += static_cast<char>(c & 0xFF);
  return sPath;
}

bool CIniFile::ReadString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) {
  wsValue = ReadGrowing<WCHAR>([&](LPWSTR pBuffer, DWORD dwSize) {
    // The empty default makes a missing key look like an empty value, and both end in false.
    return GetPrivateProfileStringW(pszSection, pszKey, u"", pBuffer, dwSize, m_wsFileName.c_str());
  });
  return !wsValue.empty();
}

bool CIniFile::ReadStringDefault(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string& wsValue) {
  // ReadString overwrites its target even when it finds nothing, so a local takes the text and the
  // caller's default survives.
  std::u16string wsRead;
  if (!ReadString(pszSection, pszKey, wsRead)) return false;
  wsValue = wsRead;
  return true;
}

bool CIniFile::ReadStringA(LPCSTR pszSection, LPCSTR pszKey, std::string& sValue) {
  const std::string sPath = NarrowPath();
  sValue = ReadGrowing<char>([&](LPSTR pBuffer, DWORD dwSize) {
    return GetPrivateProfileStringA(pszSection, pszKey, "", pBuffer, dwSize, sPath.c_str());
  });
  return !sValue.empty();
}

bool CIniFile::ReadBool(LPCWSTR pszSection, LPCWSTR pszKey, bool& bValue) {
  std::u16string wsText;
  if (!ReadString(pszSection, pszKey, wsText)) return false;
  bValue = _wcsicmp(wsText.c_str(), u"true") == 0;
  return true;
}

bool CIniFile::ReadYesNo(LPCWSTR pszSection, LPCWSTR pszKey, DWORD& dwValue) {
  std::u16string wsText;
  if (!ReadString(pszSection, pszKey, wsText)) return false;
  dwValue = _wcsicmp(wsText.c_str(), u"Yes") == 0 ? 1 : 0;
  return true;
}

bool CIniFile::ReadInt(LPCWSTR pszSection, LPCWSTR pszKey, INT& nValue) {
  std::u16string wsText;
  if (!ReadString(pszSection, pszKey, wsText)) return false;
  // Stored before the check, so unlike with a missing key, a refused text has already set the
  // caller's value to 0.
  nValue = static_cast<INT>(wcstol(wsText.c_str(), nullptr, 10));
  return AcceptNumber(nValue != 0, wsText);
}

bool CIniFile::ReadDouble(LPCWSTR pszSection, LPCWSTR pszKey, double& dValue) {
  std::u16string wsText;
  if (!ReadString(pszSection, pszKey, wsText)) return false;
  dValue = wcstod(wsText.c_str(), nullptr);
  return AcceptNumber(dValue != 0.0, wsText);
}

bool CIniFile::WriteString(LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) {
  return WritePrivateProfileStringW(pszSection, pszKey, pszValue, m_wsFileName.c_str()) != FALSE;
}

bool CIniFile::WriteString(LPCWSTR pszSection, LPCWSTR pszKey, const std::u16string& wsValue) {
  // c_str() selects the pointer overload; passing the string itself would call this function again
  // without end.
  return WriteString(pszSection, pszKey, wsValue.c_str());
}

bool CIniFile::WriteString(LPCWSTR pszSection, LPCWSTR pszKey, std::u16string_view wsValue) {
  // A view need not end in a zero, which the profile function relies on, so the text is copied
  // into a string first.
  return WriteString(pszSection, pszKey, std::u16string(wsValue).c_str());
}

bool CIniFile::WriteStringA(LPCSTR pszSection, LPCSTR pszKey, const std::string& sValue) {
  return WritePrivateProfileStringA(pszSection, pszKey, sValue.c_str(), NarrowPath().c_str()) != FALSE;
}

bool CIniFile::WriteBool(LPCWSTR pszSection, LPCWSTR pszKey, bool bValue) {
  return WriteString(pszSection, pszKey, bValue ? u"true" : u"false");
}

bool CIniFile::WriteYesNo(LPCWSTR pszSection, LPCWSTR pszKey, DWORD dwValue) {
  return WriteString(pszSection, pszKey, dwValue == 1 ? u"Yes" : u"No");
}

bool CIniFile::WriteInt(LPCWSTR pszSection, LPCWSTR pszKey, INT nValue) {
  // The longest INT text, "-2147483648", takes 11 characters and a terminator.
  WCHAR szText[32];
  if (swprintf_s(szText, u"%d", nValue) <= 0) return false;
  return WriteString(pszSection, pszKey, static_cast<LPCWSTR>(szText));
}

bool CIniFile::WriteDouble(LPCWSTR pszSection, LPCWSTR pszKey, double dValue) {
  WCHAR szText[260];
  if (swprintf_s(szText, u"%f", dValue) <= 0) return false;
  return WriteString(pszSection, pszKey, static_cast<LPCWSTR>(szText));
}

bool CIniFile::DeleteValue(LPCWSTR pszSection, LPCWSTR pszKey) {
  // A null key would make the profile function drop the whole section.
  if (pszSection == nullptr || pszKey == nullptr) return false;
  // A null value tells the profile function to remove the key.
  return WritePrivateProfileStringW(pszSection, pszKey, nullptr, m_wsFileName.c_str()) != FALSE;
}

}  // namespace ZuUtils
