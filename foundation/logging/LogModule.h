#pragma once
// The log module of one library: it filters trace lines by the registry's settings, builds their prefix and
// writes them to the debugger and the log file. Every trace call goes through a module; while it is not fully
// constructed (or already destroyed) it ignores them.
#include <atomic>
#include <cstdarg>
#include <deque>
#include <memory>
#include <string>

#include "foundation/logging/LogQuickFilter.h"
#include "foundation/logging/SharedMemBlock.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuLogging {

class CLogFunction;
class CLogSettings;
class CLogRegValues;
class CExtMonitorSettings;

// Saves the thread's last error and puts it back when it goes out of scope: tracing never changes it.
class CLastErrorRestore {
 public:
  CLastErrorRestore();
  virtual ~CLastErrorRestore();
  CLastErrorRestore(const CLastErrorRestore&) = delete;
  CLastErrorRestore& operator=(const CLastErrorRestore&) = delete;

  DWORD GetSaved() const { return m_dwLastError; }

 private:
  DWORD m_dwLastError;
};

class CLogModule {
 public:
  // The name is the module's registry key below the process key and stands in the size-limit message.
  // Poll seconds 0 means 30.
  CLogModule(LPCWSTR pszModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime, DWORD dwPollSeconds);
  // The narrow name is read as the ANSI code page.
  CLogModule(LPCSTR pszModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime, DWORD dwPollSeconds);
  virtual ~CLogModule();
  CLogModule(const CLogModule&) = delete;
  CLogModule& operator=(const CLogModule&) = delete;

  // Sets the module's own settings to 0 (the preparation flag stays).
  virtual void ResetSettings();

  // One line of the given kinds; with a function object the line belongs to that function (its source file
  // decides the settings, its pending text leads the line). With bEmit false the text stays pending.
  void Trace(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszText, bool bEmit);
  void TraceFormatV(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszFormat, va_list args);
  void TraceFormat(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszFormat, ...);

  // "[Err: 0x%08X] " with the system's text for the code, then the thread's last error with its text when that
  // differs from the code and has one.
  static void FormatErrorText(CLogModule* pModule, DWORD dwCode, std::u16string& wsText);

  const std::u16string& GetModuleName() const { return m_wsModuleName; }
  const std::u16string& GetProcessImageName() const { return m_wsProcessImageName; }
  const std::u16string& GetBuildStamp() const { return m_wsBuildStamp; }
  const std::u16string& GetProcessIdText() const { return m_wsProcessIdText; }
  DWORD GetPollInterval() const { return m_dwPollInterval; }
  bool IsInitialized() const { return m_bInitialized; }

  // Whether a line of these kinds from this source file (null: none) passes, and the settings that apply.
  // Reads the registry when the settings are due.
  bool IsEnabled(const std::u16string* pSourceFile, DWORD dwKinds, CLogSettings** ppSettings);

 private:
  friend class CLogFunction;

  void Construct(std::u16string wsModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime, DWORD dwPollSeconds);

  // Filtering and emitting (LogEmit.cpp).
  void InternalLogSimpleString(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszText,
                               bool bEmit);
  void InternalLogFormattedString(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds,
                                  LPCWSTR pszFormat, va_list args);
  void LogLine(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszText, bool bEmit);
  void EmitLine(CLogSettings* pSettings, DWORD dwKinds, DWORD dwLine, const std::u16string& wsText);
  std::u16string BuildPrefix(DWORD dwOptions, DWORD dwKinds, DWORD dwLine);
  std::u16string& Indentation();
  void NotifyMonitor(int nKind, CLogFunction* pFunction, bool bClass);
  // The function object's entry and exit lines: the name is split only when the line passes the filter.
  void TraceFunctionName(CLogFunction* pFunction, DWORD dwKinds, bool bEmit);
  void TraceEntryParameters(CLogFunction* pFunction, LPCWSTR pszFormat, va_list args);
  // The prologue every trace entry shares: tracing on, the last error kept, no re-entry, the block's lock held,
  // and the function's source file let through for these kinds; then emit(settings) writes the line.
  template <class Emit>
  void TraceIfEnabled(CLogFunction* pFunction, DWORD dwKinds, Emit&& emit);

  // Configuration (LogConfig.cpp).
  void ReadSettings(CLogRegValues& values);
  bool SettingsDue(const CLogRegValues& values) const;
  // Without any lock: whether the kept answer refuses a line of these kinds (tracing off).
  bool SurelyRefused(DWORD dwKinds);
  // Under the block's mutex, after a lookup: keeps the answer for the lines that no settings let through.
  void KeepQuickAnswer(CLogRegValues& values);

  // Log file (LogFile.cpp).
  void PrepareLogFile(CLogSettings* pSettings);
  void WriteHeader(CLogSettings* pSettings);
  void WriteLogFileLine(CLogSettings* pSettings, const std::u16string& wsPrefix, const std::u16string& wsText);
  DWORD FlushQueuedLines(HANDLE hFile);
  void QueueLine(std::u16string wsLine);

  std::u16string m_wsModuleName;
  std::u16string m_wsProcessImageName;
  std::u16string m_wsBuildStamp;
  DWORD m_dwPollInterval = 30000;
  std::u16string m_wsProcessIdText;
  std::unique_ptr<CLogSettings> m_pSettings;
  LONGLONG m_llPreviousLine = 0;
  // Set by the first read of the registry: from then on the module's own preparation flag no longer makes a
  // read due (a log file's flag still does).
  bool m_bSettingsRead = false;
  CLogQuickFilter m_QuickFilter;
  DWORD m_dwQuickReads = 0;  // the block's read count when the quick answer was last worked out
  bool m_bQuickKept = false;
  CSharedMemBlock m_RegValues;
  CSharedMemBlock m_ExtMonitor;
  CRITICAL_SECTION m_cs{};
  WCHAR m_szScratch[MAX_PATH] = {};
  std::deque<std::u16string> m_Queue;
  DWORD m_dwDroppedLines = 0;
  std::atomic<bool> m_bInitialized{false};
};

}  // namespace ZuLogging
