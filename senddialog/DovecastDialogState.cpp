#include "senddialog/DovecastDialogState.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/RegistryApi.h"
#include "platform/registry/Registry.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

CDovecastDialogState::CDovecastDialogState()
    : m_mapPageInitialized{{kMainPageFlag, false}, {kRecipientsPageFlag, false}, {kCoverPageFlag, false}} {}

void CDovecastDialogState::Init(LANGID wLanguageID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::Init", u"language = %u", wLanguageID);
  m_wLanguageID = wLanguageID;
}

void CDovecastDialogState::LoadScanSettings() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::LoadScanSettings");
}

void CDovecastDialogState::SaveScanSettings() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::SaveScanSettings");
}

void CDovecastDialogState::CleanupJobFiles(std::u16string wsRenderDir) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::CleanupJobFiles", u"folder = %s",
                       wsRenderDir.c_str());
}

bool CDovecastDialogState::IsPageInitialized(INT nPage) const {
  const auto it = m_mapPageInitialized.find(nPage);
  return it != m_mapPageInitialized.end() && it->second;
}

bool CDovecastDialogState::IsMAPIImportSupported() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::IsMAPIImportSupported");
  if (!m_bCheckMAPIImport) return m_bMAPIImportSupported;
  m_bCheckMAPIImport = false;
  constexpr REGSAM kAccess = KEY_READ | KEY_WOW64_64KEY;
  const std::u16string wsMailKey = u"Software\\Clients\\Mail";
  HKEY hMail = nullptr;
  if (ZuWinApi::g_pRegistryApi->RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsMailKey.c_str(), kAccess, &hMail) != 0)
    return m_bMAPIImportSupported;
  for (DWORD dwIndex = 0;; ++dwIndex) {
    WCHAR name[256] = {};
    DWORD cchName = 256;
    if (ZuWinApi::g_pRegistryApi->RegEnumKeyExW(hMail, dwIndex, name, &cchName) != 0) break;
    HKEY hClient = nullptr;
    const std::u16string wsClientKey = wsMailKey + u"\\" + name;
    if (ZuWinApi::g_pRegistryApi->RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsClientKey.c_str(), kAccess, &hClient) != 0)
      continue;
    DWORD cbData = 0;
    if (ZuWinApi::g_pRegistryApi->RegQueryValueExW(hClient, u"DLLPathEx", nullptr, nullptr, &cbData) == 0) {
      if (cbData % 2) ++cbData;
      std::vector<BYTE> data(cbData ? cbData : 2);
      DWORD cbRead = static_cast<DWORD>(data.size());
      if (ZuWinApi::g_pRegistryApi->RegQueryValueExW(hClient, u"DLLPathEx", nullptr, data.data(), &cbRead) ==
          0)
        m_bMAPIImportSupported = true;
    }
    ZuWinApi::g_pRegistryApi->RegCloseKey(hClient);
  }
  ZuWinApi::g_pRegistryApi->RegCloseKey(hMail);
  return m_bMAPIImportSupported;
}

}  // namespace ZuDovecastBusinessLogicLib
