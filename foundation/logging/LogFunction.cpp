/*
 * Traces one call of a function: the constructors record the caller's data and the start time and
 * send the entry line, and the destructor sends the exit line. Filtering and writing are left to
 * the module, which receives this object with each trace call; with a null module nothing is
 * written. The qualified name is kept as a pointer and split into class and method when first
 * asked for.
 */
#include "foundation/logging/LogFunction.h"

#include <cstdarg>
#include <vector>

#include "foundation/logging/LogKinds.h"
#include "foundation/logging/LogModule.h"
#include "foundation/logging/LogTime.h"
#include "foundation/winapi/Win32Exception.h"
#include "platform/base/WideText.h"

namespace ZuLogging {
namespace {

constexpr size_t kMaxQualifiedName = 255;

}  // namespace

CLogFunction::CLogFunction(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName,
                           DWORD dwLine) {
  // The fields have to be set before the first trace call, because that call hands this object to
  // the module.
  Enter(pModule, pSourceFile, pszQualifiedName, dwLine);
  if (m_pModule != nullptr) m_pModule->TraceFunctionName(this, kLogEntry, true);
}

CLogFunction::CLogFunction(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName,
                           DWORD dwLine, LPCWSTR pszFormat, ...) {
  Enter(pModule, pSourceFile, pszQualifiedName, dwLine);
  if (m_pModule == nullptr) return;
  // Without a format there are no parameters to show, so the entry line is the same as the other
  // constructor's.
  if (pszFormat == nullptr || *pszFormat == 0) {
    m_pModule->TraceFunctionName(this, kLogEntry, true);
    return;
  }
  va_list args;
  va_start(args, pszFormat);
  m_pModule->TraceEntryParameters(this, pszFormat, args);
  va_end(args);
}

CLogFunction::~CLogFunction() {
  if (m_pModule == nullptr) return;
  // Replaces the line number left by the last Log or TraceText call, which does not belong to the
  // exit.
  m_dwLine = 0;
  if (ZuUtils::CWin32Exception::GetLiveCount() >= 1) {
    // With bEmit false the name stays pending, so the marker sent next joins it on one line.
    m_pModule->TraceFunctionName(this, kLogExit, false);
    m_pModule->Trace(this, kLogExit, u"   *** UNHANDLED EXCEPTION PENDING ***", true);
  } else {
    m_pModule->TraceFunctionName(this, kLogExit, true);
  }
}

void CLogFunction::Enter(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine) {
  m_pModule = pModule;
  m_pSourceFile = pSourceFile;
  m_pszQualifiedName = pszQualifiedName;
  m_dwLine = dwLine;
  m_dwErrorCode = 0;
  // Taken before the entry line is sent, so the duration includes the time spent on that line.
  m_llStart = CLogTime::Counter();
}

void CLogFunction::Log(DWORD dwKinds, DWORD dwLine, LPCWSTR pszFormat, ...) {
  // Declared first, so the last error is saved before formatting or writing can change it.
  CLastErrorRestore restore;
  m_dwLine = dwLine;
  if (m_pModule == nullptr) return;
  va_list args;
  va_start(args, pszFormat);
  m_pModule->TraceFormatV(this, dwKinds, pszFormat, args);
  va_end(args);
}

void CLogFunction::TraceText(DWORD dwKinds, DWORD dwLine, LPCWSTR pszText, bool bEmit) {
  CLastErrorRestore restore;
  m_dwLine = dwLine;
  if (m_pModule != nullptr) m_pModule->Trace(this, dwKinds, pszText, bEmit);
}

void CLogFunction::LogReturn(CLogFunction* pFunction, bool bResult) {
  if (pFunction == nullptr) return;
  pFunction->Log(kLogResult, 0, u"Return: %s", bResult ? u"TRUE" : u"FALSE");
  // Replaces a code kept by SetResult. The destructor of CLogFunctionT<bool> calls this before the
  // base destructor runs, so a FALSE result leaves 1 in place for the exit.
  pFunction->m_dwErrorCode = bResult ? 0 : 1;
}

void CLogFunction::FormatExitSuffix(DWORD dwOptions, std::u16string& wsText) const {
  if (!(dwOptions & kLogOptDuration)) return;
  wsText += zu::FormatW(u" (Dur: %I64d us) ", CLogTime::Microseconds(CLogTime::Counter() - m_llStart));
}

void CLogFunction::EnsureSplit() {
  if (m_bNameSplit) return;
  m_bNameSplit = true;
  SplitQualifiedName(m_pszQualifiedName, m_wsClassName, m_wsDisplayName);
  // A name that yields no segment, such as "<lambda>", is shown in full.
  if (m_wsDisplayName.empty() && m_pszQualifiedName != nullptr) m_wsDisplayName = m_pszQualifiedName;
}

const std::u16string& CLogFunction::GetDisplayName() {
  EnsureSplit();
  return m_wsDisplayName;
}

const std::u16string& CLogFunction::GetClassName() {
  EnsureSplit();
  return m_wsClassName;
}

void CLogFunction::SplitQualifiedName(LPCWSTR pszQualifiedName, std::u16string& wsClass, std::u16string& wsDisplay) {
  wsClass.clear();
  wsDisplay.clear();
  if (pszQualifiedName == nullptr) return;
  std::u16string name;
  int nDepth = 0;
  for (size_t i = 0; i < kMaxQualifiedName && pszQualifiedName[i] != 0; ++i) {
    WCHAR c = pszQualifiedName[i];
    // Template arguments go with their brackets, nested ones included: "A::B<C<int>>::D" becomes
    // "A::B::D". A '>' with no open bracket is kept, as in "operator>".
    if (c == u'<') {
      ++nDepth;
    } else if (c == u'>' && nDepth > 0) {
      --nDepth;
    } else if (nDepth == 0) {
      name.push_back(c);
    }
  }
  std::vector<size_t> starts;
  if (!name.empty() && name[0] != u':') starts.push_back(0);
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == u':' && name[i + 1] == u':') {
      starts.push_back(i + 2);
      ++i;
    }
  }
  if (starts.empty()) return;
  // For "A::B::D" the starts are 0, 3 and 6: from is 3, the class is the 6 - 2 - 3 = 1 character
  // "B", and the display name is "B::D". A single segment leaves the class empty.
  size_t from = starts.size() >= 2 ? starts[starts.size() - 2] : starts[0];
  if (starts.size() >= 2) wsClass = name.substr(from, starts.back() - 2 - from);
  wsDisplay = name.substr(from);
}

}  // namespace ZuLogging
