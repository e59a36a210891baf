// The sender's cover-page entries and the scan-notice choice, kept between runs in two INI files of the per-user
// data directory's Fax folder.
//
// Values are raw UTF-8 bytes in the file, as the narrow profile functions would store them. They are read and
// written through the wide functions at the file's wide path, each byte carried as its code-page-1252 character:
// the narrow path would keep only the low byte of each unit and name another file for a user whose folder holds
// characters above U+00FF.
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/base/WideParse.h"
#include "senddialog/state/DovecastDialogState.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

struct CoverPageKey {
  DWORD nFieldID;
  const char* pszKey;
};

// The order a file is written in; reading goes by the field ids' order.
constexpr CoverPageKey kWriteOrder[] = {
    {kCPF_SenderFrom, "ZU_CPF_Sender_From"},         {kCPF_SenderFax, "ZU_CPF_Sender_Fax"},
    {kCPF_SenderPhone, "ZU_CPF_Sender_Phone"},       {kCPF_CompanyName, "ZU_CPF_Company_Name"},
    {kCPF_CompanyAddress, "ZU_CPF_Company_Address"}, {kCPF_City, "ZU_CPF_City"},
    {kCPF_StateZip, "ZU_CPF_State_Zip"},             {kCPF_CompanyEmail, "ZU_CPF_Company_Email"},
    {kCPF_CompanyWebsite, "ZU_CPF_Company_Website"}, {kCPF_SenderRefNum, "ZU_CPF_Sender_Ref_Num"},
    {kCPF_YourRefNum, "ZU_CPF_Your_Ref_Num"},
};
constexpr CoverPageKey kReadOrder[] = {
    {kCPF_SenderFrom, "ZU_CPF_Sender_From"},         {kCPF_SenderFax, "ZU_CPF_Sender_Fax"},
    {kCPF_SenderPhone, "ZU_CPF_Sender_Phone"},       {kCPF_CompanyName, "ZU_CPF_Company_Name"},
    {kCPF_City, "ZU_CPF_City"},                      {kCPF_StateZip, "ZU_CPF_State_Zip"},
    {kCPF_CompanyAddress, "ZU_CPF_Company_Address"}, {kCPF_CompanyEmail, "ZU_CPF_Company_Email"},
    {kCPF_CompanyWebsite, "ZU_CPF_Company_Website"}, {kCPF_SenderRefNum, "ZU_CPF_Sender_Ref_Num"},
    {kCPF_YourRefNum, "ZU_CPF_Your_Ref_Num"},
};
constexpr const char* kLogoKey = "ZU_CPF_Logo_FileName";
constexpr const WCHAR* kCoverPageSection = u"coverpage";
constexpr const WCHAR* kScanSection = u"scansettings";
constexpr const WCHAR* kScanNoticeKey = u"ZU_Scan_Show_Notice";

std::u16string SettingsFilePath(const WCHAR* pszName) {
  return ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false),
                                          std::u16string(u"Fax\\") + pszName);
}

ZuUtils::CIniFile OpenIni(const std::u16string& wsPath) {
  ZuUtils::CIniFile file;
  if (!file.SetFileName(wsPath)) ZU_LOG_MODULE(ZuLogging::kLogError, u"No settings file path.");
  return file;
}

std::u16string Widen(const char* psz) { return zu::Cp1252ToUtf16(psz); }

// The value's bytes as the narrow read gives them, decoded from UTF-8 (missing or empty: empty).
std::u16string ReadUtf8(ZuUtils::CIniFile& file, const WCHAR* pszSection, const char* pszKey) {
  std::u16string wsBytes;
  file.ReadString(pszSection, Widen(pszKey).c_str(), wsBytes);
  return zu::ToUtf16(zu::Utf16ToCp1252(wsBytes));
}

}  // namespace

std::u16string CDovecastDialogState::GetCoverPageFieldValue(DWORD nFieldID) {
  for (const auto& [nID, wsValue] : m_vCoverPageFieldValues)
    if (nID == nFieldID) return wsValue;
  return {};
}

void CDovecastDialogState::SetCoverPageFieldValue(DWORD nFieldID, std::u16string wsValue) {
  for (auto& [nID, wsOld] : m_vCoverPageFieldValues) {
    if (nID == nFieldID) {
      wsOld = std::move(wsValue);
      return;
    }
  }
  m_vCoverPageFieldValues.emplace_back(nFieldID, std::move(wsValue));
}

void CDovecastDialogState::UpdateCoverPagePropertyFields(std::list<std::u16string> fields) {
  if (fields.empty()) return;
  // The first text is the grid's category count; a count past the list's length reads no row.
  const LONGLONG n = wcstoll(fields.front().c_str(), nullptr, 10);
  std::vector<std::u16string> texts(fields.begin(), fields.end());
  if (n >= 0 && n <= static_cast<LONGLONG>(texts.size())) {
    for (size_t i = static_cast<size_t>(2 * n + 1); i + 3 <= texts.size(); i += 3)
      SetCoverPageFieldValue(static_cast<DWORD>(wcstoul(texts[i + 2].c_str(), nullptr, 10)), texts[i + 1]);
  }
  SaveCoverPageFieldValuesToFile();
}

void CDovecastDialogState::GetCoverPageLogoFileName(std::u16string& wsPath) {
  wsPath = !m_wsLogoFile.empty() && ZuUtils::CFileUtils::FileExists(m_wsLogoFile) ? m_wsLogoFile : u"";
}

void CDovecastDialogState::SetCoverPageLogoFileName(std::u16string wsPath) {
  m_wsLogoFile = !wsPath.empty() && ZuUtils::CFileUtils::FileExists(wsPath) ? std::move(wsPath) : u"";
}

void CDovecastDialogState::LoadCoverPageFieldValuesFromFile() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::LoadCoverPageFieldValuesFromFile");
  const std::u16string wsPath = SettingsFilePath(u"CoverPageValues.ini");
  if (!ZuUtils::CFileUtils::FileExists(wsPath)) return;
  ZuUtils::CIniFile file = OpenIni(wsPath);
  for (const CoverPageKey& key : kReadOrder)
    SetCoverPageFieldValue(key.nFieldID, ReadUtf8(file, kCoverPageSection, key.pszKey));
  SetCoverPageLogoFileName(ReadUtf8(file, kCoverPageSection, kLogoKey));
}

void CDovecastDialogState::SaveCoverPageFieldValuesToFile() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::SaveCoverPageFieldValuesToFile");
  ZuUtils::CIniFile file = OpenIni(SettingsFilePath(u"CoverPageValues.ini"));
  for (const CoverPageKey& key : kWriteOrder)
    WriteSetting(file, key.pszKey, zu::ToUtf8(GetCoverPageFieldValue(key.nFieldID)));
  std::u16string wsLogo;
  GetCoverPageLogoFileName(wsLogo);
  WriteSetting(file, kLogoKey, zu::ToUtf8(wsLogo));
}

void CDovecastDialogState::WriteSetting(ZuUtils::CIniFile& file, const char* pszKey, const std::string& sValue) {
  if (!file.WriteString(kCoverPageSection, Widen(pszKey).c_str(), zu::Cp1252ToUtf16(sValue).c_str()))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Failed to write %S = %S", pszKey, sValue.c_str());
}

void CDovecastDialogState::LoadScanSettings() {
  m_bScanNoticeSuppressed = false;
  const std::u16string wsPath = SettingsFilePath(u"ScanSettings.ini");
  if (!ZuUtils::CFileUtils::FileExists(wsPath)) return;
  ZuUtils::CIniFile file = OpenIni(wsPath);
  m_bScanNoticeSuppressed = ReadUtf8(file, kScanSection, "ZU_Scan_Show_Notice") == u"true";
}

void CDovecastDialogState::SaveScanSettings() {
  ZuUtils::CIniFile file = OpenIni(SettingsFilePath(u"ScanSettings.ini"));
  if (!file.WriteString(kScanSection, kScanNoticeKey, m_bScanNoticeSuppressed ? u"true" : u"false"))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Failed to write the scan settings.");
}

}  // namespace ZuDovecastBusinessLogicLib
