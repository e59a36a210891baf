// Reading the log configuration from the registry into the module's and the source files' settings.
#include <algorithm>
#include <vector>

#include "foundation/logging/ExtMonitorSettings.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/logging/LogModule.h"
#include "foundation/logging/LogSettings.h"
#include "foundation/logging/SpoolerProcess.h"
#include "platform/base/WideText.h"
#include "platform/file/Environment.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging {
namespace {

constexpr DWORD kMaxStringChars = 0x8000;

std::u16string Lower(std::u16string text) {
  for (WCHAR& c : text) c = towlower(c);
  return text;
}

// Only a REG_DWORD of four bytes counts; otherwise the value read earlier stays.
void ReadDword(HKEY hKey, LPCWSTR pszName, DWORD& dwValue) {
  DWORD dwType = 0, dwData = 0, cb = sizeof dwData;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwData), &cb) == ERROR_SUCCESS &&
      dwType == REG_DWORD && cb == sizeof dwData) {
    dwValue = dwData;
  }
}

// Only a REG_SZ counts; the stored terminator (if any) is dropped.
void ReadString(HKEY hKey, LPCWSTR pszName, std::u16string& wsValue) {
  DWORD dwType = 0, cb = 0;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS || dwType != REG_SZ ||
      cb / sizeof(WCHAR) > kMaxStringChars) {
    return;
  }
  std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 1, 0);
  cb = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(buffer.data()), &cb) !=
          ERROR_SUCCESS ||
      dwType != REG_SZ) {
    return;
  }
  wsValue.assign(buffer.data(), std::min<size_t>(cb / sizeof(WCHAR), buffer.size()));
  while (!wsValue.empty() && wsValue.back() == 0) wsValue.pop_back();
  size_t zero = wsValue.find(u'\0');
  if (zero != std::u16string::npos) wsValue.resize(zero);
}

// The executable's name without its extension.
std::u16string WithoutExtension(const std::u16string& wsName) {
  size_t dot = wsName.find_last_of(u'.');
  return dot == std::u16string::npos ? wsName : wsName.substr(0, dot);
}

// Closes the key on every way out of a scope. Use Out for one open call per object, since a second
// would overwrite the first handle unclosed. Get is null until an open call has filled it in.
class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  HKEY* Out() { return &m_hKey; }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey = nullptr;
};

}  // namespace

// A source file's own record wins over the module's. The name is looked up as passed, while
// ReadSourceFileKeys stores its keys in lower case. The map keeps ownership of the record.
CLogSettings* CLogRegValues::FindSettings(const std::u16string* pSourceFile, CLogSettings* pModuleSettings) {
  if (pSourceFile != nullptr) {
    auto it = m_SourceFileSettings.find(*pSourceFile);
    if (it != m_SourceFileSettings.end()) return it->second.get();
  }
  return pModuleSettings;
}

// One record per configured name: settings that name the same file get the same pointer and so
// share its byte count, indentation and preparation flag. m_LogFiles owns the records, each in its
// own allocation, so the pointers stay good when the list grows.
CLogFileInfo* CLogRegValues::FindLogFile(const std::u16string& wsName) {
  if (wsName.empty()) return nullptr;
  WCHAR szExpanded[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(wsName.c_str(), szExpanded, MAX_PATH);
  // The returned count includes the terminator, so MAX_PATH itself still fits; a larger count
  // means the buffer was too small, and the name is used unexpanded.
  std::u16string wsExpanded = n != 0 && n <= MAX_PATH ? std::u16string(szExpanded) : wsName;
  std::u16string wsKey = Lower(wsExpanded);
  for (auto& pFile : m_LogFiles) {
    if (pFile->m_wsConfiguredName == wsKey) return pFile.get();
  }
  auto pFile = std::make_unique<CLogFileInfo>();
  pFile->m_wsConfiguredName = wsKey;
  // The lower-case form only identifies the record: below the root, names are exact, so the file keeps the
  // letter case it was configured with.
  pFile->m_wsFileName = IsSpoolerProcess() ? ConfinedLogFileName(wsExpanded) : wsExpanded;
  m_LogFiles.push_back(std::move(pFile));
  return m_LogFiles.back().get();
}

// Lays one key's values over pSettings: a value that is absent keeps what an outer key set.
// ReadSettings calls it for the root, process and module keys in turn on the same object. pParent
// only supplies the log file when no name is found.
void CLogRegValues::ReadKeyValues(HKEY hKey, CLogSettings* pParent, CLogSettings* pSettings) {
  if (hKey == nullptr || pSettings == nullptr) return;
  ReadDword(hKey, u"LogInfoDetailLevel", pSettings->m_dwDetailLevel);
  ReadDword(hKey, u"LogCategories", pSettings->m_dwCategories);
  ReadDword(hKey, u"LogOptions", pSettings->m_dwOptions);
  // The level bits are always on, so a line's level survives the mask in LogLine and can be
  // printed in its tag; FailsDetailCheck does the limiting by level.
  pSettings->m_dwCategories |= kLogLevelMask;
  // Start from the configured name, not the resolved path: the same name must find the same record.
  std::u16string wsName = pSettings->m_pLogFile != nullptr ? pSettings->m_pLogFile->m_wsConfiguredName : u"";
  ReadString(hKey, u"LogFileName", wsName);
  CLogFileInfo* pFile = FindLogFile(wsName);
  pSettings->m_pLogFile = pFile != nullptr ? pFile : (pParent != nullptr ? pParent->m_pLogFile : nullptr);
}

void CLogRegValues::ReadSourceFileKeys(const std::u16string& wsModuleKeyPath, HKEY hModuleKey,
                                       CLogSettings* pModuleSettings) {
  for (DWORD i = 0;; ++i) {
    WCHAR szName[MAX_PATH + 1] = {};
    DWORD cch = MAX_PATH + 1;
    FILETIME ftWrite{};
    if (RegEnumKeyExW(hModuleKey, i, szName, &cch, nullptr, nullptr, nullptr, &ftWrite) != ERROR_SUCCESS) break;
    std::u16string wsKey = Lower(szName);
    auto it = m_SourceFileSettings.find(wsKey);
    if (it != m_SourceFileSettings.end() && CompareFileTime(&ftWrite, &it->second->m_ftLastWrite) <= 0) continue;
    std::unique_ptr<CLogSettings> pNew;
    CLogSettings* pRecord = it != m_SourceFileSettings.end() ? it->second.get() : nullptr;
    if (pRecord == nullptr) {
      pNew = std::make_unique<CLogSettings>(*pModuleSettings);
      pRecord = pNew.get();
    }
    CRegKey key;
    std::u16string wsPath = wsModuleKeyPath + u"\\" + szName;
    // When the open fails, a new record is dropped with pNew and a known one keeps its old write
    // time, so the next read tries the subkey again.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wsPath.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) continue;
    ReadKeyValues(key.Get(), pModuleSettings, pRecord);
    // The time comes from the enumeration, before the values were read: a write in between is
    // newer and is picked up by the next read.
    pRecord->m_ftLastWrite = ftWrite;
    if (pNew) m_SourceFileSettings.emplace(wsKey, std::move(pNew));
  }
}

// Clears the last read's values so that a value deleted from the registry does not live on. The
// log file records stay in CLogRegValues; only the pointer goes.
void CLogModule::ResetSettings() {
  m_pSettings->m_ftLastWrite = FILETIME{};
  m_pSettings->m_dwDetailLevel = 0;
  m_pSettings->m_dwCategories = 0;
  m_pSettings->m_dwOptions = 0;
  m_pSettings->m_pLogFile = nullptr;
}

bool CLogModule::SettingsDue(const CLogRegValues& values) const {
  // Without a log file the module's own preparation flag stays set while nothing passes (no line prepares
  // anything): it stands for "never read", or tracing that is off would read the registry on every call
  // instead of once per poll interval.
  const bool bPrepare = m_pSettings->m_pLogFile != nullptr ? m_pSettings->m_pLogFile->m_bPrepare : !m_bSettingsRead;
  // Unsigned subtraction survives the tick counter's wrap: a last read at 0xFFFFFF00 and a present
  // 0x100 give 0x200, which is 512 ms.
  return bPrepare || GetTickCount() - values.m_dwLastRead > m_dwPollInterval;
}

void CLogModule::ReadSettings(CLogRegValues& values) {
  values.m_dwReadCount.fetch_add(1, std::memory_order_release);
  values.m_dwLastRead = GetTickCount();
  ResetSettings();
  m_bSettingsRead = true;
  CRegKey root;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kLogRootKey, 0, KEY_READ, root.Out()) != ERROR_SUCCESS) return;
  DWORD dwPoll = 0xFFFFFFFFu;
  ReadDword(root.Get(), u"LogParmsPollTime", dwPoll);
  if (dwPoll != 0xFFFFFFFFu) {
    // Widened before the multiplication: 5,000,000 seconds make 5,000,000,000 ms, which is capped
    // at 0xFFFFFFFE rather than wrapping. Zero means 30 seconds.
    ULONGLONG ms = static_cast<ULONGLONG>(dwPoll == 0 ? 30 : dwPoll) * 1000;
    m_dwPollInterval = static_cast<DWORD>(std::min<ULONGLONG>(ms, 0xFFFFFFFEu));
  }
  values.ReadKeyValues(root.Get(), nullptr, m_pSettings.get());

  std::u16string wsProcessPath = std::u16string(kLogRootKey) + u"\\" + m_wsProcessImageName;
  // A module named like the executable uses the process key itself: in app.exe the module app
  // reads "app.exe" and a module lib reads "app.exe\lib".
  std::u16string wsModulePath = m_wsModuleName == WithoutExtension(m_wsProcessImageName)
                                    ? wsProcessPath
                                    : wsProcessPath + u"\\" + m_wsModuleName;
  CRegKey module;
  // Only the root key has been read at this point, so it alone decides whether keys are created.
  // Creating the module key also makes the process key above it, which is why this precedes the
  // open below.
  if (m_pSettings->m_dwCategories & kLogCreateKeys) {
    RegCreateKeyExW(HKEY_CURRENT_USER, wsModulePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                    module.Out(), nullptr);
  } else {
    RegOpenKeyExW(HKEY_CURRENT_USER, wsModulePath.c_str(), 0, KEY_READ, module.Out());
  }
  CRegKey process;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, wsProcessPath.c_str(), 0, KEY_READ, process.Out()) == ERROR_SUCCESS) {
    values.ReadKeyValues(process.Get(), nullptr, m_pSettings.get());
    if (auto* pMonitor = static_cast<CExtMonitorSettings*>(m_ExtMonitor.Contents())) {
      pMonitor->Configure(process.Get(), m_wsProcessImageName);
    }
    if (module.Get() != nullptr) {
      values.ReadKeyValues(module.Get(), nullptr, m_pSettings.get());
      values.ReadSourceFileKeys(wsModulePath, module.Get(), m_pSettings.get());
    }
  }
  values.m_dwLastRead = GetTickCount();
}

void CLogModule::KeepQuickAnswer(CLogRegValues& values) {
  const DWORD dwReads = values.m_dwReadCount.load(std::memory_order_relaxed);
  if (m_bQuickKept && m_dwQuickReads == dwReads) return;
  // A log file's preparation flag can be set by another module's roll-over without a read: no answer is kept
  // then. Otherwise only a read changes what passes, and each read bumps the count.
  DWORD dwOpen = 0xFFFFFFFFu;
  if (m_bSettingsRead && m_pSettings->m_pLogFile == nullptr) {
    dwOpen = m_pSettings->m_dwCategories;
    // SurelyRefused does not know the source file, so a kind that passes for a single one has to
    // be open in the common mask.
    for (const auto& entry : values.m_SourceFileSettings) dwOpen |= entry.second->m_dwCategories;
  }
  m_QuickFilter.Store(dwOpen, dwReads, values.m_dwLastRead, m_dwPollInterval);
  m_dwQuickReads = dwReads;
  m_bQuickKept = true;
}

// Answers without taking the lock. True is final; false only means undecided, and IsEnabled then
// looks under the lock. The acquire load pairs with the release in ReadSettings.
bool CLogModule::SurelyRefused(DWORD dwKinds) {
  auto* pValues = static_cast<CLogRegValues*>(m_RegValues.Contents());
  return pValues != nullptr &&
         m_QuickFilter.Refuses(dwKinds, pValues->m_dwReadCount.load(std::memory_order_acquire), GetTickCount());
}

bool CLogModule::IsEnabled(const std::u16string* pSourceFile, DWORD dwKinds, CLogSettings** ppSettings) {
  *ppSettings = nullptr;
  if (SurelyRefused(dwKinds)) return false;
  auto* pValues = static_cast<CLogRegValues*>(m_RegValues.Lock());
  if (pValues == nullptr) return false;
  CLogSettings* pSettings = nullptr;
  // Standard exceptions stop here because Unlock below is a plain call that must still be reached.
  // After one, the line is refused.
  try {
    if (SettingsDue(*pValues)) ReadSettings(*pValues);
    pSettings = pValues->FindSettings(pSourceFile, m_pSettings.get());
    KeepQuickAnswer(*pValues);
  } catch (const std::exception&) {
    pSettings = nullptr;
  }
  m_RegValues.Unlock();
  *ppSettings = pSettings;
  return pSettings != nullptr && (pSettings->m_dwCategories & dwKinds) != 0;
}

}  // namespace ZuLogging
