#pragma once
// The configuration that the log modules of one image share in a process: the settings read from the registry
// (per module and per source file) and the records of the log files they write.
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/logging/SharedMemBlock.h"
#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

namespace ZuLogging {

// One log file of the process. Modules that name the same file share the record.
class CLogFileInfo {
 public:
  bool m_bPrepare = true;
  // The configured name (expanded) until the file is prepared, then the resolved path.
  std::u16string m_wsFileName;
  DWORD m_dwBytesWritten = 0;
  std::u16string m_wsIndentation;
  // Roll-over: the file reached its limit and the next line starts a new one.
  bool m_bRollOverDue = false;
  // Roll-over: the header block is being written (it is never cut), and the size where it ended, from which
  // the limit counts.
  bool m_bWritingHeader = false;
  DWORD m_dwHeaderEnd = 0;
  // The configured name the record was made for (expanded, lower case): it finds the record again after
  // m_wsFileName has changed.
  std::u16string m_wsConfiguredName;
};

class CLogSettings {
 public:
  FILETIME m_ftLastWrite{};
  DWORD m_dwDetailLevel = 0;
  DWORD m_dwCategories = 0;
  DWORD m_dwOptions = 0;
  CLogFileInfo* m_pLogFile = nullptr;
  bool m_bPrepare = true;

  // The log file's flag, or the record's own without a log file.
  bool NeedsPreparation() const { return m_pLogFile ? m_pLogFile->m_bPrepare : m_bPrepare; }
  void ClearPreparation() { (m_pLogFile ? m_pLogFile->m_bPrepare : m_bPrepare) = false; }
};

class CLogRegValues : public CSharedMemBlockBase {
 public:
  // The record of that exact lower-case source-file name when there is one, else the module's settings.
  CLogSettings* FindSettings(const std::u16string* pSourceFile, CLogSettings* pModuleSettings);
  // The record of a configured name (made on first use); null for an empty name.
  CLogFileInfo* FindLogFile(const std::u16string& wsName);
  // Reads the key's values over the settings; without a "LogFileName" the parent's log file applies.
  void ReadKeyValues(HKEY hKey, CLogSettings* pParent, CLogSettings* pSettings);
  // Reads the source-file keys below the module key that are new or changed since they were read.
  void ReadSourceFileKeys(const std::u16string& wsModuleKeyPath, HKEY hModuleKey, CLogSettings* pModuleSettings);

  std::u16string m_wsDefaultIndentation;
  DWORD m_dwLastRead = 0;
  // Counts the registry reads of every module (bumped as a read begins): a filter answer kept without the
  // block's mutex (CLogQuickFilter) holds only while it is unchanged.
  std::atomic<DWORD> m_dwReadCount{0};
  std::map<std::u16string, std::unique_ptr<CLogSettings>> m_SourceFileSettings;
  std::list<std::unique_ptr<CLogFileInfo>> m_LogFiles;
  // Log-file records and indentations are written by whichever module traces; this keeps those writers apart
  // (the block's mutex is held only for the lookup of the settings).
  std::recursive_mutex m_OutputLock;
};

// The registry key of the log configuration below HKEY_CURRENT_USER.
inline constexpr const WCHAR* kLogRootKey = u"Software\\Corvo\\Zu\\Logging";

}  // namespace ZuLogging
