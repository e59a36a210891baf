// Filtering a line, building its prefix and writing it: the path every trace call takes.
#include <vector>

#include "foundation/logging/ExtMonitorSettings.h"
#include "foundation/logging/LogFunction.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/logging/LogModule.h"
#include "foundation/logging/LogSettings.h"
#include "foundation/logging/LogSourceFile.h"
#include "foundation/logging/LogTime.h"
#include "foundation/winapi/Win32Exception.h"
#include "platform/base/WideText.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging {
namespace {

// Whatever the tracing itself calls (paths, file versions, the external monitor) may trace: such a line,
// made on a thread that is already writing one, is dropped instead of recursing into the tracing.
thread_local int t_nTraceDepth = 0;
// The traced code's last error when the outermost trace call began: the tracing's own file and kernel calls
// change the thread's value before an exit's error text is formatted.
thread_local DWORD t_dwCallerLastError = 0;

// Every construction deepens the count, a dropped nested one too, so the destructor can lower it
// unconditionally. Only the outermost call saves the last error; a nested one could store a value
// the tracing itself had already changed.
class CReentryGuard {
 public:
  CReentryGuard() : m_bOutermost(t_nTraceDepth++ == 0) {
    if (m_bOutermost) t_dwCallerLastError = GetLastError();
  }
  ~CReentryGuard() { --t_nTraceDepth; }
  CReentryGuard(const CReentryGuard&) = delete;
  CReentryGuard& operator=(const CReentryGuard&) = delete;
  bool Outermost() const { return m_bOutermost; }

 private:
  bool m_bOutermost;
};

// Critical sections can be entered again by their own thread; the trace path relies on it, since
// TraceIfEnabled holds m_cs when the InternalLog methods enter it again.
class CCriticalSectionScope {
 public:
  explicit CCriticalSectionScope(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~CCriticalSectionScope() { LeaveCriticalSection(&m_cs); }
  CCriticalSectionScope(const CCriticalSectionScope&) = delete;
  CCriticalSectionScope& operator=(const CCriticalSectionScope&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};

// Only information lines have a level: with a detail level of 3, level 3 passes and level 4 is
// dropped. Other kinds are never dropped here.
bool FailsDetailCheck(const CLogSettings* pSettings, DWORD dwKinds) {
  return (dwKinds & kLogInfo) != 0 && (dwKinds & kLogLevelMask) > pSettings->m_dwDetailLevel;
}

void ReportException(LPCWSTR pszWhere, LPCWSTR pszDescription) {
  std::u16string text = u"Exception Exit: ";
  text += pszWhere;
  text += u" (";
  text += pszDescription != nullptr ? pszDescription : u"";
  text += u")\r\n";
  OutputDebugStringW(text.c_str());
}

struct Tag {
  DWORD dwBit;
  LPCWSTR pszText;
};

// In the fixed order of the prefix; the information tag carries the level and is written apart.
constexpr Tag kTagsBeforeInfo[] = {{kLogException, u"(EX) "}, {kLogError, u"(##) "}, {kLogWarning, u"(WN) "},
                                   {kLogHeader, u"(++) "}};
constexpr Tag kTagsAfterInfo[] = {{kLogDebug, u"(DB) "},     {kLogEntry, u"(->) "},      {kLogExit, u"(<-) "},
                                  {kLogErrorText, u"(**) "}, {kLogParameters, u"(IP) "}};

std::u16string StripLineBreak(std::u16string text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

// The system's text for a code; empty when it has none.
std::u16string SystemMessage(DWORD dwCode) {
  LPWSTR pszMessage = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, dwCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPWSTR>(&pszMessage), 0, nullptr);
  std::u16string text;
  if (n != 0 && pszMessage != nullptr) text.assign(pszMessage, n);
  if (pszMessage != nullptr) LocalFree(pszMessage);
  return StripLineBreak(std::move(text));
}

std::u16string g_wsNoIndentation;

}  // namespace

CLastErrorRestore::CLastErrorRestore() : m_dwLastError(GetLastError()) {}
CLastErrorRestore::~CLastErrorRestore() { SetLastError(m_dwLastError); }

// The gate of the trace calls, cheapest test first: the kept answer can refuse without a lock.
// After that the caller's last error is saved before the lock and registry calls can change it,
// nested calls are dropped, and IsEnabled picks the settings for the function's source file. emit
// runs with m_cs held and gets settings that are not null.
template <class Emit>
void CLogModule::TraceIfEnabled(CLogFunction* pFunction, DWORD dwKinds, Emit&& emit) {
  if (!m_bInitialized || SurelyRefused(dwKinds)) return;
  CLastErrorRestore restore;
  CReentryGuard guard;
  if (!guard.Outermost()) return;
  CCriticalSectionScope lock(m_cs);
  const std::u16string* pSource = pFunction != nullptr && pFunction->m_pSourceFile != nullptr
                                      ? &pFunction->m_pSourceFile->GetName()
                                      : nullptr;
  CLogSettings* pSettings = nullptr;
  if (IsEnabled(pSource, dwKinds, &pSettings)) emit(pSettings);
}

void CLogModule::Trace(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszText, bool bEmit) {
  TraceIfEnabled(pFunction, dwKinds, [&](CLogSettings* pSettings) {
    InternalLogSimpleString(pSettings, pFunction, dwKinds, pszText, bEmit);
  });
}

void CLogModule::TraceFormatV(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszFormat, va_list args) {
  TraceIfEnabled(pFunction, dwKinds, [&](CLogSettings* pSettings) {
    InternalLogFormattedString(pSettings, pFunction, dwKinds, pszFormat, args);
  });
}

void CLogModule::TraceFormat(CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  TraceFormatV(pFunction, dwKinds, pszFormat, args);
  va_end(args);
}

// pFunction must not be null here, unlike in Trace, because its display name is the text.
void CLogModule::TraceFunctionName(CLogFunction* pFunction, DWORD dwKinds, bool bEmit) {
  // The name is split only for a line that passes the filter.
  TraceIfEnabled(pFunction, dwKinds, [&](CLogSettings* pSettings) {
    InternalLogSimpleString(pSettings, pFunction, dwKinds, pFunction->GetDisplayName().c_str(), bEmit);
  });
}

void CLogModule::TraceEntryParameters(CLogFunction* pFunction, LPCWSTR pszFormat, va_list args) {
  // When the entry line is filtered out the name is not left pending, so it never leads a later line.
  TraceIfEnabled(pFunction, kLogParameters | kLogEntry, [&](CLogSettings* pSettings) {
    // LogLine appends the formatted text to this: "CJob::Run" with "id=7" comes out as "CJob::Run,
    // id=7". Text still pending from before is replaced.
    pFunction->m_wsPending = pFunction->GetDisplayName() + u", ";
    InternalLogFormattedString(pSettings, pFunction, kLogParameters | kLogEntry, pszFormat, args);
  });
}

void CLogModule::InternalLogSimpleString(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds,
                                         LPCWSTR pszText, bool bEmit) {
  if (FailsDetailCheck(pSettings, dwKinds)) return;
  CCriticalSectionScope lock(m_cs);
  // With the translator in place a structured exception arrives as CWin32Exception and is reported
  // to the debugger; anything else is swallowed, so a failing trace does not unwind the traced
  // code.
  ZuUtils::CSehTranslatorScope translator;
  try {
    LogLine(pSettings, pFunction, dwKinds, pszText, bEmit);
  } catch (const ZuUtils::CWin32Exception& e) {
    ReportException(u"InternalLogSimpleString", e.GetDescription());
  } catch (...) {
  }
}

void CLogModule::InternalLogFormattedString(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds,
                                            LPCWSTR pszFormat, va_list args) {
  if (FailsDetailCheck(pSettings, dwKinds)) return;
  CCriticalSectionScope lock(m_cs);
  ZuUtils::CSehTranslatorScope translator;
  try {
    std::u16string text;
    if (pszFormat != nullptr) {
      va_list measure;
      va_copy(measure, args);
      // Measures first, then formats, each on its own copy, because a va_list cannot be read
      // twice. The count leaves out the terminator: 5 characters need a buffer of 6. A null format
      // or a failed one still logs an empty text.
      int n = _vscwprintf(pszFormat, measure);
      va_end(measure);
      if (n > 0) {
        std::vector<WCHAR> buffer(static_cast<size_t>(n) + 1, 0);
        va_list format;
        va_copy(format, args);
        int written = vswprintf_s(buffer.data(), buffer.size(), pszFormat, format);
        va_end(format);
        if (written > 0) text.assign(buffer.data(), static_cast<size_t>(written));
      }
    }
    InternalLogSimpleString(pSettings, pFunction, dwKinds, text.c_str(), true);
  } catch (const ZuUtils::CWin32Exception& e) {
    ReportException(u"InternalLogFormattedString", e.GetDescription());
  } catch (...) {
  }
}

// The indentation belongs to the module's log file, even for a source file with its own settings;
// without a log file it is in the shared values. The reference lets LogLine change it in place.
std::u16string& CLogModule::Indentation() {
  if (m_pSettings->m_pLogFile != nullptr) return m_pSettings->m_pLogFile->m_wsIndentation;
  auto* pValues = static_cast<CLogRegValues*>(m_RegValues.Contents());
  return pValues != nullptr ? pValues->m_wsDefaultIndentation : g_wsNoIndentation;
}

// Collects text in the function's m_wsPending until a call with bEmit writes it as one line. With
// the indent option an exit steps back before its line and an entry steps forward after, so both
// stand at one depth: an entry written at 2 spaces leaves 4, and the exit returns to 2 before it
// is written. m_OutputLock covers all of this; only the monitor calls come after it.
void CLogModule::LogLine(CLogSettings* pSettings, CLogFunction* pFunction, DWORD dwKinds, LPCWSTR pszText,
                         bool bEmit) {
  auto* pValues = static_cast<CLogRegValues*>(m_RegValues.Contents());
  if (pValues == nullptr) return;
  const DWORD dwCategories = pSettings->m_dwCategories;
  const DWORD dwOptions = pSettings->m_dwOptions;
  const DWORD dwShown = dwCategories & dwKinds;
  bool bNotifyEntry = false, bNotifyExit = false;
  {
    std::lock_guard<std::recursive_mutex> output(pValues->m_OutputLock);
    if (pFunction == nullptr) {
      EmitLine(pSettings, dwShown, 0, pszText != nullptr ? pszText : u"");
      return;
    }
    if (pszText != nullptr) pFunction->m_wsPending += pszText;
    // Done before bEmit is looked at, so a header gets into the file ahead of the function's own
    // line.
    if (pSettings->NeedsPreparation()) PrepareLogFile(pSettings);
    if (!bEmit) return;
    const bool bExit = (dwKinds & kLogExit) != 0;
    const bool bEntry = (dwKinds & kLogEntry) != 0;
    if (bExit) {
      pFunction->FormatExitSuffix(dwOptions, pFunction->m_wsPending);
      if (dwOptions & kLogOptIndent) {
        std::u16string& indentation = Indentation();
        // Stops at zero, for example for an exit whose entry was not traced because the settings
        // changed in between.
        indentation.resize(indentation.size() >= 2 ? indentation.size() - 2 : 0);
      }
    }
    EmitLine(pSettings, dwShown, pFunction->m_dwLine, pFunction->m_wsPending);
    pFunction->m_wsPending.clear();
    if (bEntry && (dwOptions & kLogOptIndent)) Indentation() += u"  ";
    if (bExit && pFunction->m_dwErrorCode != 0) {
      std::u16string wsError;
      // FormatErrorText compares the code with the thread's last error, which writing the line
      // above may have changed, so the caller's value is put back first.
      SetLastError(t_dwCallerLastError);
      FormatErrorText(this, pFunction->m_dwErrorCode, wsError);
      EmitLine(pSettings, dwCategories & kLogErrorText, 0, wsError);
    }
    bNotifyEntry = bEntry;
    bNotifyExit = bExit;
  }
  // Outside the output lock: the monitor is someone else's code.
  if (bNotifyEntry) {
    NotifyMonitor(CExtMonitorSettings::kClassEntered, pFunction, true);
    NotifyMonitor(CExtMonitorSettings::kFunctionEntered, pFunction, false);
  }
  if (bNotifyExit) NotifyMonitor(CExtMonitorSettings::kFunctionLeft, pFunction, false);
}

void CLogModule::NotifyMonitor(int nKind, CLogFunction* pFunction, bool bClass) {
  auto* pMonitor = static_cast<CExtMonitorSettings*>(m_ExtMonitor.Contents());
  // Asks first so that no names are fetched when no monitor runs. The monitor may still end right
  // after this test; Notify tests again under its lock.
  if (pMonitor == nullptr || !pMonitor->HasMonitor()) return;
  const std::u16string& text = bClass ? pFunction->GetClassName() : pFunction->GetDisplayName();
  pMonitor->Notify(nKind, text.c_str());
}

// Writes one finished line to the debugger, the log file or both. Header lines come through here
// too, by way of PrepareLogFile and WriteHeader, even from inside WriteLogFileLine; the prefix is
// a local string, so such a nested call leaves it alone.
void CLogModule::EmitLine(CLogSettings* pSettings, DWORD dwKinds, DWORD dwLine, const std::u16string& wsText) {
  const DWORD dwOptions = pSettings->m_dwOptions;
  std::u16string wsPrefix = BuildPrefix(dwOptions, dwKinds, dwLine);
  if (dwOptions & kLogOptDebugger) {
    OutputDebugStringW(wsPrefix.c_str());
    OutputDebugStringW(Indentation().c_str());
    OutputDebugStringW(wsText.c_str());
    OutputDebugStringW(u"\r\n");
  }
  if (pSettings->m_pLogFile != nullptr) WriteLogFileLine(pSettings, wsPrefix, wsText);
  // Taken after the writing, so the next line's milliseconds count from the end of this one.
  if (dwOptions & kLogOptMilliseconds) m_llPreviousLine = CLogTime::Counter();
}

// The order of the parts is fixed and each option adds its own. m_szScratch is a single buffer of
// the module, so calls depend on the trace path holding m_cs.
std::u16string CLogModule::BuildPrefix(DWORD dwOptions, DWORD dwKinds, DWORD dwLine) {
  std::u16string prefix;
  const bool bCompact = (dwOptions & kLogOptCompact) != 0;
  if (dwOptions & (kLogOptDate | kLogOptTime)) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    if (dwOptions & kLogOptDate) {
      swprintf_s(m_szScratch, bCompact ? u"%04u%02u%02u" : u"%04u/%02u/%02u ", st.wYear, st.wMonth, st.wDay);
      prefix += m_szScratch;
    }
    if (dwOptions & kLogOptTime) {
      swprintf_s(m_szScratch, bCompact ? u"%02u%02u%02u" : u"%02u:%02u:%02u ", st.wHour, st.wMinute, st.wSecond);
      prefix += m_szScratch;
    }
  }
  const LONGLONG llNow = CLogTime::Counter();
  if (dwOptions & kLogOptCounter) {
    // The compact date and time end without a space, so the colon sets the counter off, as in
    // "20240305140709:".
    if (bCompact) prefix += u":";
    // The remainder keeps the column at ten digits: 12345678901 microseconds are shown as
    // 2345678901.
    swprintf_s(m_szScratch, u"%10.10I64d ", CLogTime::Microseconds(llNow) % 10000000000LL);
    prefix += m_szScratch;
  }
  if (dwOptions & kLogOptMilliseconds) {
    // Whole milliseconds, cut and not rounded: 2500 microseconds are shown as "(000002 ms) ".
    swprintf_s(m_szScratch, u"(%6.6I64d ms) ", CLogTime::Microseconds(llNow - m_llPreviousLine) / 1000);
    prefix += m_szScratch;
  }
  if (dwOptions & kLogOptProcessId) prefix += m_wsProcessIdText;
  if (dwOptions & kLogOptThreadId) {
    swprintf_s(m_szScratch, u"{tid: 0x%04X} ", GetCurrentThreadId());
    prefix += m_szScratch;
  }
  if (dwOptions & kLogOptCounter) {
    if (dwLine != 0) {
      swprintf_s(m_szScratch, u"%04d: ", static_cast<int>(dwLine));
      prefix += m_szScratch;
    } else {
      // As wide as "0087: ", so lines with and without a number stay in column.
      prefix += u"      ";
    }
  }
  for (const Tag& tag : kTagsBeforeInfo) {
    if (dwKinds & tag.dwBit) prefix += tag.pszText;
  }
  if (dwKinds & kLogInfo) {
    swprintf_s(m_szScratch, u"(I%d) ", static_cast<int>(dwKinds & kLogLevelMask));
    prefix += m_szScratch;
  }
  for (const Tag& tag : kTagsAfterInfo) {
    if (dwKinds & tag.dwBit) prefix += tag.pszText;
  }
  return prefix;
}

void CLogModule::FormatErrorText(CLogModule*, DWORD dwCode, std::u16string& wsText) {
  // Read before FormatMessageW, which sets the last error of its own.
  const DWORD dwLastError = GetLastError();
  wsText = zu::FormatW(u"[Err: 0x%08X] ", dwCode);
  wsText += SystemMessage(dwCode);
  // Code 5 with a last error of 2 prints both, the second behind "GLE"; equal codes are printed
  // once, and a last error without system text is left out.
  if (dwLastError != dwCode) {
    std::u16string wsLast = SystemMessage(dwLastError);
    if (!wsLast.empty()) wsText += zu::FormatW(u", [GLE: 0x%08X] ", dwLastError) + wsLast;
  }
  SetLastError(dwLastError);
}

}  // namespace ZuLogging
